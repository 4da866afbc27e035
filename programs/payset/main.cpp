/*
 * Runs the payroll setup program through the shared program entry.
 */
#include "core/entry.h"
#include "programs/payset/payset.h"

int main() { return kp::RunMain<kp::payroll::Payset>(); }
