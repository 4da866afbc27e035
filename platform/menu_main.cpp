/*
 * Runs MenuProgram through RunMain and returns its result as exit status.
 */
#include "core/entry.h"
#include "platform/menu_program.h"

int main() { return kp::RunMain<kp::platform::MenuProgram>(); }
