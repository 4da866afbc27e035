/*
 * Starts the program by handing Finrpt to RunMain, whose result becomes the exit code.
 */
#include "core/entry.h"
#include "programs/finrpt/finrpt.h"

int main() { return kp::RunMain<kp::Finrpt>(); }
