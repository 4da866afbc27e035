/*
 * Hands Ledytd to RunMain and returns its result as exit code.
 */
#include "core/entry.h"
#include "programs/ledytd/ledytd.h"

int main() { return kp::RunMain<kp::Ledytd>(); }
