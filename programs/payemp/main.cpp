/*
 * Hands the whole run to kp::RunMain, with Payemp as the program.
 */
#include "core/entry.h"
#include "programs/payemp/payemp.h"

int main() { return kp::RunMain<kp::payroll::Payemp>(); }
