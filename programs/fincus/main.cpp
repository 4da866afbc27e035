/*
 * Runs the Fincus program through RunMain and returns its result.
 */
#include "core/entry.h"
#include "programs/fincus/fincus.h"

int main() { return kp::RunMain<kp::Fincus>(); }
