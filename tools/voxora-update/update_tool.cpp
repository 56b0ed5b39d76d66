/*
 * Gets a component manifest from the update service, decides whether the offered build may be
 * installed, then downloads and installs it. run_update_tool goes from the cheap checks to the
 * costly ones: address, manifest, file name, versions and install history come before the file
 * itself is fetched. The manifest's hash ties the steps together, as it names the download and
 * identifies builds that failed earlier. A refusal at any step is thrown as Refused and ends in
 * one catch block, so a new check only has to throw its verdict text.
 */
#include "update_tool.h"

#include <chrono>
#include <ostream>
#include <stdexcept>

#include "net/http_client.h"
#include "net/url_policy.h"
#include "speech/component_history.h"
#include "speech/component_install.h"
#include "speech/component_manifest.h"
#include "speech/component_version.h"
#include "speech/voxora_loader.h"

namespace krv::tools {

namespace {

using speech::_version_tuple;

// A failure that ends the run; its text is the verdict line the program shows.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Returns the body only for status 200 without a transport error; any other outcome, another 2xx
// status included, ends the run. `what` opens the message shown to the user, and the client passed
// in sets the size limit.
std::string fetch(net::HttpClient& http, const std::string& url, const char* what) {
    net::HttpRequest request;
    request.url = url;
    request.connect_timeout_s = 15.0;
    request.timeout_s = 120.0;
    const net::HttpResponse response = http.perform(request);
    if (!response.error.empty()) throw Refused(std::string(what) + " alınamadı: " + response.error);
    if (response.status != 200) {
        throw Refused(std::string(what) + " alınamadı (HTTP " + std::to_string(response.status) + ").");
    }
    return response.body;
}

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Every option takes a value, and a repeated option keeps its last one. `error` is written on
// failure but not cleared on success, so it must be empty on entry; when it is set, the returned
// options may be only partly filled.
UpdateToolOptions parse_update_tool_args(const std::vector<std::string>& args, std::string& error) {
    UpdateToolOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // This test comes before the name is looked at, so an unknown option in last place is also
        // reported as a missing value.
        if (i + 1 >= args.size()) {
            error = "missing value for " + name;
            return o;
        }
        // Steps over the value, so the loop's own increment lands on the next option name. The
        // value is taken as it stands, even if it begins with dashes.
        const std::string& value = args[++i];
        if (name == "--service")
            o.service_url = value;
        else if (name == "--dest")
            o.dest = value;
        else if (name == "--public-key")
            o.public_key = value;
        else if (name == "--installed")
            o.installed = value;
        else if (name == "--minimum")
            o.minimum = value;
        else if (name == "--ca-bundle")
            o.ca_bundle = value;
        else {
            error = "unknown option " + name;
            return o;
        }
    }
    if (o.service_url.empty() || o.dest.empty()) error = "--service and --dest are required";
    return o;
}

int run_update_tool(const UpdateToolOptions& o, std::ostream& out) {
    try {
        if (const std::string why = net::url_refusal(o.service_url); !why.empty()) {
            throw Refused("Güncelleme adresi kullanılamaz: " + why);
        }
        // The manifest and the file each get their own size limit: a manifest answer is
        // never read up to the size a file may have.
        net::HttpClient manifest_http(net::HttpClientOptions{
            .keep_cookies = false, .ca_bundle = o.ca_bundle, .max_body_bytes = speech::MANIFEST_MAX_DOCUMENT_BYTES});
        net::HttpClient file_http(net::HttpClientOptions{
            .keep_cookies = false, .ca_bundle = o.ca_bundle, .max_body_bytes = speech::MANIFEST_MAX_FILE_BYTES + 1});
        const std::string manifest_url = net::join_url(o.service_url, speech::MANIFEST_PATH);
        out << "Güncelleme bildirimi alınıyor: " << manifest_url << std::endl;
        const std::string document = fetch(manifest_http, manifest_url, "Güncelleme bildirimi");

        std::string error;
        // From here on the code uses the parsed manifest and not the raw document, so no field is
        // acted on before verification has succeeded.
        const auto manifest = speech::verify_manifest(document, o.public_key, error);
        if (!manifest) throw Refused(error);
        // An expired manifest may be an older release served again.
        if (speech::manifest_expired(*manifest, unix_now())) throw Refused(speech::MANIFEST_EXPIRED_ERROR);
        // Only the file name part of the path is compared, so the empty folder does not matter.
        const std::string expected_file = speech::voxora_library_path("").filename().string();
        if (manifest->file != expected_file) {
            throw Refused("Sunulan dosya (" + manifest->file + ") bu sistem için değil; beklenen: " + expected_file +
                          ".");
        }
        // Versions are compared through _version_tuple because as text "7.10.0" would sort before
        // "7.2.8". A version equal to the minimum is accepted.
        const auto offered = _version_tuple(manifest->version);
        if (offered < _version_tuple(o.minimum)) {
            throw Refused("Sunulan voxora sürümü (" + manifest->version + ") desteklenmiyor; en az " + o.minimum +
                          " gerekli.");
        }
        if (!o.installed.empty()) {
            const auto installed = _version_tuple(o.installed);
            if (offered < installed) {
                throw Refused("Sunulan voxora sürümü (" + manifest->version + ") kurulu sürümden (" + o.installed +
                              ") eski; sürüm düşürülmez.");
            }
            // With 7.3.0 installed and 7.3.0 offered the run ends here as a success, without
            // reading the history or downloading the file.
            if (offered == installed && installed >= _version_tuple(o.minimum)) {
                out << "voxora " << o.installed << " zaten güncel." << std::endl;
                return 0;
            }
        }
        // The folder remembers more than the loaded copy tells (there may be none loaded).
        const speech::ComponentHistory history = speech::read_component_history(o.dest);
        // With no installed version given and 7.4.0 in the history, an offered 7.3.0 is refused.
        // An equal version passes, so the highest one can be installed again.
        if (!history.highest_installed.empty() && offered < _version_tuple(history.highest_installed)) {
            throw Refused("Sunulan voxora sürümü (" + manifest->version + ") daha önce kurulan sürümden (" +
                          history.highest_installed + ") eski; sürüm düşürülmez.");
        }
        // Failures are looked up by hash and not by version, so a different build under the same
        // version number still gets its try.
        if (history.failed(manifest->sha256)) {
            throw Refused("Sunulan voxora sürümü (" + manifest->version +
                          ") bu bilgisayarda yüklenemedi; yeniden kurulmaz.");
        }

        const std::string file_url = net::join_url(o.service_url, speech::COMPONENT_FILES_PATH + manifest->sha256);
        out << "voxora " << manifest->version << " indiriliyor (" << manifest->size << " bayt)" << std::endl;
        const std::string bytes = fetch(file_http, file_url, "Bileşen dosyası");
        // This must stay ahead of install_component; otherwise bytes that differ from the manifest
        // could reach the destination folder.
        if (!speech::file_matches_manifest(bytes, *manifest, error)) throw Refused(error);

        speech::install_component(o.dest, bytes, manifest->version);
        out << "voxora " << manifest->version << " kuruldu." << std::endl;
        return 0;
    } catch (const std::exception& e) {
        // Catches more than Refused, so an exception from a library or from the installation also
        // ends as a verdict line and status 1.
        out << e.what() << std::endl;
        return 1;
    }
}

}  // namespace krv::tools
