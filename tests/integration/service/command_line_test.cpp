/*
 * Runs the built program as a separate process against an account database in a temporary folder,
 * then opens that database through the service's own classes to see what was stored. Commands that
 * end by themselves go through a shell with their standard streams in files. The long-running
 * server goes through fork and exec instead, so that it can be queried and signalled while it
 * runs. Steps inside a test build on the accounts left by earlier steps, so their order matters.
 */
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "service_fixture.h"

namespace krv::service::testing {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the real program with `input` on its standard input.
Outcome run_cli(const TempDir& dir, const std::string& args, const std::string& input = "") {
    auto in = dir.path / "in", out = dir.path / "out", err = dir.path / "err";
    // The temporary stream is destroyed at the end of this statement, so the input is on disk
    // before the shell opens it.
    std::ofstream(in) << input;
    // The shell parses args as it stands, so callers must quote values that hold blanks, as db()
    // does for its path.
    std::string command = std::string(KRV_SERVICE_EXE) + " " + args + " <'" + in.string() + "' >'" + out.string() +
                          "' 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

class CommandLineTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string db() const { return "--db '" + (dir.path / "accounts.db").string() + "'"; }
};

TEST_F(CommandLineTest, UsersAreAddedListedAndDeletedWithThePasswordFromStandardInput) {
    EXPECT_EQ(run_cli(dir, "user add ' Bir@Example.com ' " + db(), "gizli sifre\n").status, 0);
    EXPECT_EQ(run_cli(dir, "user add iki@example.com " + db(), "s2\r\n").status, 0);
    struct stat info {};
    ASSERT_EQ(stat((dir.path / "accounts.db").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "password hashes are for the owner only";

    Outcome list = run_cli(dir, "user list " + db());
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "bir@example.com\niki@example.com\n");

    // Status 1 is for a well-formed command that the stored accounts rule out, such as this
    // duplicate after case folding or the second delete below. Status 2 is for refused input or a
    // wrong command line.
    Outcome duplicate = run_cli(dir, "user add BIR@example.com " + db(), "baska\n");
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_NE(duplicate.err.find("already exists"), std::string::npos);
    EXPECT_EQ(run_cli(dir, "user add uc@example.com " + db(), "").status, 2) << "an empty password is refused";
    EXPECT_EQ(run_cli(dir, "user add not-an-address " + db(), "pw\n").status, 2);

    EXPECT_EQ(run_cli(dir, "user delete bir@example.com " + db()).status, 0);
    EXPECT_EQ(run_cli(dir, "user delete bir@example.com " + db()).status, 1);
    EXPECT_EQ(run_cli(dir, "user list " + db()).out, "iki@example.com\n");
    EXPECT_EQ(run_cli(dir, "user rename x " + db()).status, 2);
    EXPECT_EQ(run_cli(dir, "user list --port").status, 2);

    // The password read from the pipe is the one that signs in (line ending dropped).
    ManualClock clock;
    std::ostringstream log;
    ServiceConfig config;
    config.db_path = (dir.path / "accounts.db").string();
    Database database(config.db_path);
    AccountStore accounts(database, clock);
    EXPECT_TRUE(accounts.authenticate("iki@example.com", "s2"));
    // The pipe carried s2, CR and LF; had only the LF been dropped, this password would match.
    EXPECT_FALSE(accounts.authenticate("iki@example.com", "s2\r"));
}

TEST_F(CommandLineTest, TestAccountsCanBeStoredWithTheMinimumHashAndStillSignIn) {
    ASSERT_EQ(run_cli(dir, "user add hizli@example.com --hash-strength minimum " + db(), "pw\n").status, 0);
    ASSERT_EQ(run_cli(dir, "user add olagan@example.com " + db(), "pw\n").status, 0);
    EXPECT_EQ(run_cli(dir, "user add zayif@example.com --hash-strength weak " + db(), "pw\n").status, 2);

    ManualClock clock;
    Database database((dir.path / "accounts.db").string());
    // Gives an empty string when no row matches, which is how the refused account is shown to be
    // absent below.
    auto stored_hash = [&](const char* email) {
        Statement query(database, "SELECT password_hash FROM accounts WHERE email = ?");
        query.bind(1, email);
        return query.step() ? query.column_text(0) : std::string();
    };
    // libsodium writes its limits into the hash: m in KiB, t passes.
    EXPECT_TRUE(stored_hash("hizli@example.com").starts_with("$argon2id$v=19$m=8,t=1,"))
        << stored_hash("hizli@example.com");
    EXPECT_TRUE(stored_hash("olagan@example.com").starts_with("$argon2id$v=19$m=65536,t=2,"))
        << stored_hash("olagan@example.com");
    EXPECT_EQ(stored_hash("zayif@example.com"), "");
    AccountStore accounts(database, clock);
    // The store is told no strength here: the Argon2 string carries its own limits, so a cheap
    // hash can still be verified.
    EXPECT_TRUE(accounts.authenticate("hizli@example.com", "pw"));
    EXPECT_FALSE(accounts.authenticate("hizli@example.com", "pw2"));
}

TEST_F(CommandLineTest, ServeAnswersOnLoopbackAndStopsCleanlyOnSigterm) {
    ASSERT_EQ(run_cli(dir, "user add yayinci@example.com " + db(), "pw\n").status, 0);
    EXPECT_EQ(run_cli(dir, "serve --host 0.0.0.0 --port 0 " + db()).status, 1) << "no plain HTTP off loopback";

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    std::string db_path = (dir.path / "accounts.db").string();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        execl(KRV_SERVICE_EXE, KRV_SERVICE_EXE, "serve", "--host", "127.0.0.1", "--port", "0", "--db", db_path.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit keeps the forked copy of the test runner from running
        // exit handlers, and the closed pipe makes the parent's first fgets return null.
        _exit(127);
    }
    // While the parent held its own write end, the pipe would never reach end of file and the last
    // read loop would hang.
    close(pipe_fds[1]);
    FILE* out = fdopen(pipe_fds[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, out), nullptr);
    std::cmatch match;
    // The port was 0, so the real one is known only from this line. The match points into the
    // buffer and must be used before the next fgets overwrites it.
    ASSERT_TRUE(std::regex_search(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) << line;
    httplib::Client client("127.0.0.1", std::stoi(match[1]));
    auto home = client.Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    auto signin =
        client.Post("/ajax/result.php", httplib::Params{{"email", "yayinci@example.com"}, {"password", "pw"}});
    ASSERT_TRUE(signin);
    EXPECT_NE(signin->body.find("olumlu"), std::string::npos);

    kill(pid, SIGTERM);
    int status = 0;
    // The pipe keeps what the child wrote after it has exited, so the rest can be read once its
    // status is known.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string rest;
    while (fgets(line, sizeof line, out)) rest += line;
    fclose(out);
    EXPECT_NE(rest.find("stopped"), std::string::npos);
    EXPECT_EQ(rest.find("pw"), std::string::npos);
}

}  // namespace
}  // namespace krv::service::testing
