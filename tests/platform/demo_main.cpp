/*
 * Runs DemoProgram as an executable of its own through RunMain.
 */
#include "core/entry.h"
#include "tests/platform/demo_program.h"

int main() { return kp::RunMain<kp::test::DemoProgram>(); }
