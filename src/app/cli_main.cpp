/*
 * Installs the interrupt handler, then lets RunCli provide the exit code.
 */
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/interrupt.h"

int main(int argc, char** argv) {
  kl::InstallInterruptHandler();
  return kl::RunCli(argc, argv, std::cout, std::cerr);
}
