/*
 * Runs the program on standard input and output with the threads variable's value.
 */
#include <cstdlib>
#include <iostream>

#include "main/program.h"

int main() { return lunvo::run_program(std::cin, std::cout, 0, std::getenv(lunvo::kThreadsVariable)); }
