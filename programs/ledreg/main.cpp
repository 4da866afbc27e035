/*
 * Starts the ledger registers program by handing kp::Ledreg to RunMain.
 */
#include "core/entry.h"
#include "programs/ledreg/ledreg.h"

int main() { return kp::RunMain<kp::Ledreg>(); }
