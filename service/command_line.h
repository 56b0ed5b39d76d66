#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "service/config.h"

namespace krv::service {

inline constexpr const char* USAGE =
    "usage:\n"
    "  krv-service serve [--db PATH] [--host HOST] [--port N] [--cert FILE --key FILE]\n"
    "                    [--session-idle SECONDS] [--session-max SECONDS]\n"
    "  krv-service user add EMAIL [--db PATH] [--hash-strength interactive|minimum]\n"
    "                    (password: first line of standard input; minimum: test accounts only)\n"
    "  krv-service user delete EMAIL [--db PATH]\n"
    "  krv-service user list [--db PATH]\n"
    "  krv-service voxora keygen --signing-key FILE            (prints the public key)\n"
    "  krv-service voxora publish --file LIBRARY --version X --signing-key FILE [--components DIR]\n"
    "                    [--valid-days N]   (the manifest is accepted for N days; default 90)\n";

// Words of the command line with the options taken out; `error` is set when they do not parse.
struct CommandLine {
    std::vector<std::string> words;  // e.g. {"user", "add", "a@b.c"} or {"serve"}
    ServiceConfig config;
    std::string error;
};

CommandLine parse_command_line(const std::vector<std::string>& args);

// Runs `user add|delete|list`. Returns the process exit status; messages go to out / err.
int run_user_command(const CommandLine& command, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace krv::service
