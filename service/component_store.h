#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "service/command_line.h"
#include "speech/component_manifest.h"

namespace krv::service {

// The voice component releases the service hands out: the signed manifest of the current
// release and the files by their SHA-256, in one folder.
class ComponentStore {
public:
    explicit ComponentStore(std::filesystem::path folder) : _folder(std::move(folder)) {}

    // Signs a manifest for `library` (the file name it will have on the user's system is
    // taken from `file_name`, default the library's own) with the secret key in
    // `secret_key_file`, stores the file and makes the release the current one. The
    // manifest expires `valid_days` days from now. Throws std::runtime_error.
    std::string publish(const std::filesystem::path& library, const std::string& version,
                        const std::filesystem::path& secret_key_file, const std::string& file_name = {},
                        int valid_days = speech::MANIFEST_DEFAULT_VALID_DAYS);

    // The served documents; nothing when not published or the name is not a SHA-256.
    std::optional<std::string> manifest() const;
    std::optional<std::string> file(const std::string& sha256) const;

private:
    std::filesystem::path _folder;
};

// `voxora keygen --signing-key FILE`: a new publisher key pair; the secret key goes to FILE
// (owner-only), the public key (the program's update key setting) to `out`.
// `voxora publish --file LIB --version X --signing-key FILE [--components DIR] [--valid-days N]`.
int run_component_command(const CommandLine& command, std::ostream& out, std::ostream& err);

}  // namespace krv::service
