#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace krv::tools {

struct UpdateToolOptions {
    std::string service_url;
    std::filesystem::path dest;
    std::string public_key;
    std::string installed;  // the version the program has loaded; may be empty
    std::string minimum = "7.2.8";
    std::string ca_bundle;
};

inline constexpr const char* UPDATE_TOOL_USAGE =
    "usage: krv-voxora-update --service URL --dest FOLDER --public-key BASE64\n"
    "                         [--installed VERSION] [--minimum VERSION] [--ca-bundle FILE]\n";

// Parses the command line; the reason in `error` when it does not parse.
UpdateToolOptions parse_update_tool_args(const std::vector<std::string>& args, std::string& error);

// Fetches, verifies and installs; progress and the verdict (the last line) go to `out`.
// Returns the exit status: 0 installed or already current, 1 refused or failed.
int run_update_tool(const UpdateToolOptions& options, std::ostream& out);

}  // namespace krv::tools
