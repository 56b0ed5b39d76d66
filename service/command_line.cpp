/*
 * Turns the argument list into words and a filled configuration, and runs the account commands
 * from them. Parsing stops at the first problem and describes it in `error`, so a caller must look
 * there before using the rest. The account commands open the database themselves and answer with
 * an exit status: 0 for done, 1 when the account is missing or already there, 2 for wrong usage or
 * input.
 */
#include "service/command_line.h"

#include <charconv>
#include <istream>
#include <ostream>

#include "core/clock.h"
#include "service/accounts.h"

namespace krv::service {

namespace {

bool parse_number(const std::string& text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end check refuses trailing text: "10s" stops at the "s" and fails.
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse_whole(const std::string& text, int& out, int min, int max) {
    // `out` is written before the range is checked, so a refused "70000" for the port stays in the
    // configuration; only the false result marks it as bad.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

bool parse_hash_strength(const std::string& text, HashStrength& out) {
    if (text == "interactive") {
        out = HashStrength::interactive;
    } else if (text == "minimum") {
        out = HashStrength::minimum;
    } else {
        return false;
    }
    return true;
}

// The password is the first line of the input, without its line ending.
std::string read_password_line(std::istream& in) {
    std::string line;
    // On empty input the line stays empty, which add() later reports as empty_password.
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine result;
    ServiceConfig& c = result.config;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            result.words.push_back(arg);
            continue;
        }
        // Each option takes a value, so an option in last place is an error, even an unknown one.
        if (i + 1 >= args.size()) {
            result.error = arg + " needs a value";
            return result;
        }
        // The next argument is taken whatever it looks like, and the increment keeps it from being
        // read again as a word.
        const std::string& value = args[++i];
        bool ok = true;
        if (arg == "--db")
            c.db_path = value;
        else if (arg == "--host")
            c.host = value;
        else if (arg == "--port")
            ok = parse_whole(value, c.port, 0, 65535);
        else if (arg == "--cert")
            c.cert_path = value;
        else if (arg == "--key")
            c.key_path = value;
        else if (arg == "--session-idle")
            ok = parse_number(value, c.session_idle_s);
        else if (arg == "--session-max")
            ok = parse_number(value, c.session_max_s);
        else if (arg == "--components")
            c.components_dir = value;
        else if (arg == "--signing-key")
            c.signing_key_path = value;
        else if (arg == "--file")
            c.publish_file = value;
        else if (arg == "--version")
            c.publish_version = value;
        else if (arg == "--valid-days")
            ok = parse_whole(value, c.publish_valid_days, 0, 3650);
        else if (arg == "--hash-strength")
            ok = parse_hash_strength(value, c.hash_strength);
        else {
            result.error = "unknown option " + arg;
            return result;
        }
        if (!ok) {
            result.error = "bad value for " + arg + ": " + value;
            return result;
        }
    }
    // main() calls words.front() once `error` is empty, so an empty list must count as an error.
    if (result.words.empty()) result.error = "no command given";
    return result;
}

int run_user_command(const CommandLine& command, std::istream& in, std::ostream& out, std::ostream& err) {
    const auto& w = command.words;
    bool with_email = w.size() == 3 && (w[1] == "add" || w[1] == "delete");
    bool listing = w.size() == 2 && w[1] == "list";
    if (w.empty() || w[0] != "user" || !(with_email || listing)) {
        err << USAGE;
        return 2;
    }
    SystemClock clock;
    Database db(command.config.db_path);
    AccountStore accounts(db, clock);
    if (listing) {
        for (const auto& email : accounts.list()) out << email << '\n';
        return 0;
    }
    if (w[1] == "delete") {
        if (accounts.remove(w[2])) return 0;
        err << "no account " << w[2] << '\n';
        return 1;
    }
    // Standard input is read only for `add`; `list` and `delete` have returned by now.
    switch (accounts.add(w[2], read_password_line(in), command.config.hash_strength)) {
        case AddResult::added:
            return 0;
        case AddResult::exists:
            err << "an account " << w[2] << " already exists\n";
            return 1;
        case AddResult::bad_email:
            err << "not an e-mail address: " << w[2] << '\n';
            return 2;
        case AddResult::empty_password:
            err << "the password (first line of standard input) is empty\n";
            return 2;
    }
    return 1;
}

}  // namespace krv::service
