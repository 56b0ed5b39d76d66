/*
 * Hands the command line to krv::run_program and returns its exit code.
 */
#include "app/program_main.h"

int main(int argc, char** argv) {
    return krv::run_program(argc, argv);
}
