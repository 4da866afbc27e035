/*
 * Hands the arguments after the program name to clearkv::Main and returns its exit code.
 */
#include <iostream>

#include "programs/clearkv/clearkv.h"

int main(int argc, char** argv) {
  return kp::clearkv::Main({argv + (argc > 0 ? 1 : 0), argv + argc}, std::cout, std::cerr);
}
