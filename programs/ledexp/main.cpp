/*
 * Starts the ledger export program by handing Ledexp to RunMain.
 */
#include "core/entry.h"
#include "programs/ledexp/ledexp.h"

int main() { return kp::RunMain<kp::Ledexp>(); }
