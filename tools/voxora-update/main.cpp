/*
 * Hands the arguments after the program name to the parser; a parse error prints the usage and
 * exits with 2, otherwise run_update_tool's result is the exit status.
 */
#include <iostream>

#include "update_tool.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = krv::tools::parse_update_tool_args(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!error.empty()) {
        std::cout << krv::tools::UPDATE_TOOL_USAGE << "krv-voxora-update: " << error << std::endl;
        return 2;
    }
    return krv::tools::run_update_tool(options, std::cout);
}
