/*
 * Runs vrw with the command-line arguments and standard streams, exiting with its code.
 */
#include "tools/vrw/Vrw.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunVrw(args, std::cin, std::cout, std::cerr);
}
