#include <iostream>

#include "platform/session_store.h"
#include "programs/clearkv/clearkv.h"

int main() { return kp::clearkv::Run(kp::platform::DefaultSessionHome(), std::cout, std::cerr); }
