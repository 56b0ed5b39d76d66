// krv-bench-e2e: what a streamer feels, measured on the real program under a private Xvfb
// display, against the stand-ins (service, live room, voice service) on loopback. Prints one
// tab-separated line per figure: name, goal, median, p99, worst, unit, runs, goal statistic.
//
//   krv-bench-e2e [--starts N] [--gifts N] [--comments N] [--flood-rate R] [--flood-seconds S]
//                 [--only starts|gifts|comments|flood]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_fixture.h"
#include "fakes/voice/fake_voice_service.h"
#include "live/trigger_event_handlers.h"
#include "live_sim_server.h"
#include "rooms.h"
#include "stats.h"
#include "support/xvfb_display.h"  // last: Xlib's macros
#include "x_observer.h"

namespace {

using krv::bench::Clock;
using namespace std::chrono_literals;

// The result is signed: it is negative when b lies before a, which the gift pairing avoids by
// skipping presses older than the send.
double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A child running `program` with the extra environment; it never outlives this process.
class Child {
public:
    // Forks, then replaces the child's image with `program`. If fork fails, _pid stays -1, so
    // stop() returns at once and rss_mib() finds no process and gives 0.
    Child(const std::string& program, const std::map<std::string, std::string>& env) {
        std::fflush(nullptr);  // the child must not print this process's buffered lines again
        _pid = ::fork();
        if (_pid == 0) {
            // The kernel delivers SIGKILL to the child when the thread that forked it ends, and
            // the setting survives an ordinary exec. It has to be made here, between fork and
            // exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The last argument 1 overwrites inherited values, so a DISPLAY or APPDATA from the
            // caller's shell gives way to the bench's own.
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            // The child shares this process's stdout, where the figures go; its own output would
            // mix with those lines, so it is dropped unless asked for.
            if (!std::getenv("KRV_BENCH_VERBOSE")) {
                std::freopen("/dev/null", "w", stdout);
                std::freopen("/dev/null", "w", stderr);
            }
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Child() { stop(); }
    pid_t pid() const { return _pid; }

    // Ends the program the way a log-out does; forced after 10 s.
    void stop() {
        // Lets the destructor run after an explicit stop(): _pid is -1 once the child is reaped,
        // and kill(-1, ...) would signal every process the user may signal.
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        // 1000 polls of 10 ms make the 10 s. With WNOHANG, waitpid returns 0 while the child still
        // runs and its pid once it has been reaped.
        for (int i = 0; i < 1000; ++i) {
            if (::waitpid(_pid, nullptr, WNOHANG) == _pid) {
                _pid = -1;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    // Resident memory in MiB (0 when the process is gone).
    double rss_mib() const {
        std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // The kernel gives the value in kB after the six characters of the label: "VmRSS:
            // 204800 kB" is parsed up to the unit and yields 200 MiB.
            if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        }
        return 0.0;
    }

private:
    pid_t _pid = -1;
};

// The defaults decide how long a run takes: 200 gifts at 0.25 s are 50 s of sending, 40 comments
// at 0.8 s are 32 s, and the flood is 5000 x 30 = 150,000 events.
struct Options {
    int starts = 20;
    int gifts = 200;
    int comments = 40;
    double flood_rate = 5000;
    double flood_seconds = 30;
    std::string only;
};

class Bench {
public:
    explicit Bench(const Options& o) : _o(o) {}

    int run() {
        if (!krv::testing::xvfb_installed() || !_x.display) return fail("Xvfb could not be started");
        // Xlib's default handler ends the process on an error. The handler is process-wide, so it
        // also covers the connections opened by the observers.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows of ended programs
        _dir = fs::temp_directory_path() / ("krv-bench-e2e-" + std::to_string(::getpid()));
        // Process ids are reused, so a directory of the same name may be left from an earlier run;
        // its state must not leak into this one.
        fs::remove_all(_dir);
        fs::create_directories(_dir / "Korvane");
        _service = start_service_with_account(_dir, _port);
        if (!_service) return fail("the service stand-in did not start");
        // Has to follow the creation of the Korvane directory and precede the first program start.
        write_state();
        // The factory builds a fresh source that starts at frame 0, but hands it the shared log,
        // which is how gifts() can read the send times afterwards.
        _sim.add_room("hediye", [this] {
            return std::make_unique<krv::bench::MarkedSource>(
                krv::bench::gift_room(_o.gifts, GIFTS_FROM_S, GIFT_SPACING_S), _gift_sends);
        });
        _sim.add_room("sohbet", [this] {
            return std::make_unique<krv::bench::MarkedSource>(
                krv::bench::comment_room(_o.comments, COMMENTS_FROM_S, COMMENT_SPACING_S), _comment_sends);
        });
        _sim.add_room("sel", [this] {
            return std::make_unique<krv::bench::FloodSource>(_o.flood_rate, _o.flood_seconds, FLOOD_FROM_S,
                                                             _flood_sends);
        });
        _sim.start();
        // Common to the programs of all phases; with() adds what a single phase needs. SDL's disk
        // driver writes the sound to a file, so no audio device is needed.
        _env = {{"DISPLAY", _x.name},
                {"APPDATA", _dir.string()},
                {"KRV_RESOURCE_DIR", KRV_RESOURCE_DIR},
                {"KRV_SERVICE_URL", "http://127.0.0.1:" + std::to_string(_port)},
                {"KRV_LIVE_URL", _sim.base_url()},
                {"KRV_TIKTOK_PROBE_URL", "http://127.0.0.1:" + std::to_string(_sim.port()) + "/"},
                {"KRV_VOICE_URL", _voice.url()},
                {"SDL_AUDIODRIVER", "disk"},
                {"SDL_DISKAUDIOFILE", (_dir / "audio.raw").string()},
                {"QT_QPA_PLATFORM", "xcb"}};
        std::printf("# nproc %u\n", std::thread::hardware_concurrency());
        // A phase that cannot measure reports why and returns, and the next one still runs.
        if (want("starts")) starts();
        if (want("gifts")) gifts();
        if (want("comments")) comments();
        if (want("flood")) flood();
        _sim.stop();
        _service.reset();
        fs::remove_all(_dir);
        return 0;
    }

private:
    // The *_FROM_S values are the times of a room's first measured frame, and the spacings
    // separate the following ones: gift i is due at 3.0 + 0.25 * i, so the last of 200 at 52.75 s.
    static constexpr double GIFTS_FROM_S = 3.0;
    static constexpr double GIFT_SPACING_S = 0.25;  // one key run holds 0.1 s and rests 0.08 s
    static constexpr double COMMENTS_FROM_S = 5.0;
    static constexpr double COMMENT_SPACING_S = 0.8;
    static constexpr double FLOOD_FROM_S = 4.0;

    bool want(const char* phase) const { return _o.only.empty() || _o.only == phase; }
    // run() passes the 1 on as the exit code; the phases use the call for its message and drop the
    // value.
    static int fail(const std::string& why) {
        std::cerr << "krv-bench-e2e: " << why << "\n";
        return 1;
    }

    // The mapping must agree with two other places: its gift id and name with those gift_room()
    // sends, and its key "1" with the one KeyRecorder listens for in gifts(). The flood's gifts
    // carry another id and so do not match it.
    void write_state() {
        std::ofstream(_dir / "Korvane" / "launcher_config.json") << R"json({
  "actions": [{"id": "a1", "name": "Gül", "enabled": true, "keys": "1", "sound": "Ses Yok"}],
  "mappings": [{"id": "m1", "trigger_type": "Hediye", "gift_key": "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png",
                "gift_name": "Rose (1)", "action_id": "a1"}]
})json";
    }

    // Start to the first frame of the first window, and resident memory with the dashboard up.
    void starts() {
        // Opened before the first program starts. The X server queues window events on this
        // connection from then on, so a window created between the fork and wait() is not missed.
        krv::bench::FirstFrameWatch watch(_x.name);
        if (!watch.ok()) {
            fail("no DAMAGE extension: start times not measured");
            return;
        }
        std::vector<double> first_frame, mapped, rss;
        for (int i = 0; i < _o.starts; ++i) {
            // Taken before the fork, so process creation, exec and library loading count towards
            // the start time.
            const auto t0 = Clock::now();
            Child program(KRV_PROGRAM_BIN, _env);
            const auto seen = watch.wait(20s);
            if (!seen.complete) {
                // A failed start adds no sample, so the printed number of runs drops below the
                // number of starts. The child is stopped as it leaves scope.
                fail("start " + std::to_string(i + 1) + ": no window within 20 s");
                continue;
            }
            first_frame.push_back(ms_between(t0, seen.first_frame));
            mapped.push_back(ms_between(t0, seen.mapped));
            // Every fourth start is sampled, at i = 3, 7, 11 and so on: 20 starts give five
            // values. Fewer than four give none, and the statistics then print as nan.
            if (i % 4 == 3) {  // settled: the dashboard's first passes are done
                std::this_thread::sleep_for(1500ms);
                rss.push_back(program.rss_mib());
            }
        }
        krv::bench::print("start to first frame", 300, "ms", first_frame, krv::bench::Goal::median_and_worst_max);
        krv::bench::print("start to window mapped", 0, "ms", mapped);
        krv::bench::print("resident memory, dashboard up", 0, "MiB", rss);
    }

    // From the relay writing a gift's only frame to its key-down at the X server, less the quiet window.
    void gifts() {
        // Must be recording before the program starts, or early presses would be lost.
        krv::bench::KeyRecorder keys(_x.name, "1");
        if (!keys.ok()) {
            fail("no RECORD extension: gift to key not measured");
            return;
        }
        krv::testing::KeyReceiver focus(_x.display);  // the presses land in a window of ours
        Child program(KRV_BENCH_PROGRAM_BIN, with({{"KRV_BENCH_ROOM", "hediye"}}));
        // 30 s of slack on top of the room's own length: 3 + 30 + 0.25 * 200 = 83 s with the
        // defaults. It bounds the wait when presses go missing.
        const auto deadline =
            Clock::now() + std::chrono::duration<double>(GIFTS_FROM_S + 30.0 + GIFT_SPACING_S * _o.gifts);
        while (keys.presses().size() < static_cast<std::size_t>(_o.gifts) && Clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            focus.take();
        }
        // An extra press in this time shows up as a count mismatch below.
        std::this_thread::sleep_for(1500ms);  // nothing more may come
        program.stop();
        auto sends = _gift_sends->entries();
        auto presses = keys.presses();
        std::vector<double> beyond;
        std::size_t p = 0;
        // Pairs sends and presses in order, using a press at most once. Order matters because the
        // wait is longer than the spacing: the gifts sent at 0.25, 0.5 and 0.75 s are already out
        // when the press for the one at 0 s arrives. A press 912 ms after its send counts as 12
        // ms.
        for (const auto& [mark, sent] : sends) {
            while (p < presses.size() && presses[p] < sent) ++p;
            if (p == presses.size()) break;
            beyond.push_back(ms_between(sent, presses[p++]) - krv::live::GIFT_WAIT_S * 1000.0);
        }
        // Pairing by order relies on one press per gift, so a differing count is reported beside
        // the figure.
        if (presses.size() != sends.size())
            std::printf("# gifts: %zu sent, %zu key-downs\n", sends.size(), presses.size());
        krv::bench::print("gift to key-down beyond the 0.9 s wait", 30, "ms", beyond, krv::bench::Goal::p99_max);
    }

    // From the relay writing a readable comment to its request reaching the voice service.
    void comments() {
        Child program(KRV_BENCH_PROGRAM_BIN, with({{"KRV_BENCH_ROOM", "sohbet"}, {"KRV_BENCH_TTS", "1"}}));
        // With the defaults 5 + 30 + 0.8 * 40 = 67 s.
        const auto deadline =
            Clock::now() + std::chrono::duration<double>(COMMENTS_FROM_S + 30.0 + COMMENT_SPACING_S * _o.comments);
        while (_voice.requests().size() < static_cast<std::size_t>(_o.comments) + 1 && Clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        program.stop();
        // Keyed by the spoken text, the link between a request and its comment. emplace keeps the
        // first arrival if a text is requested again.
        std::map<std::string, Clock::time_point> arrived;
        for (const auto& r : _voice.requests()) arrived.emplace(r.text, r.arrived);
        std::vector<double> latency;
        // Needs distinct texts, which comment_text() gives for marks 0 to 127. Requests with other
        // texts are left out of the figure.
        for (const auto& [mark, sent] : _comment_sends->entries()) {
            if (auto it = arrived.find(krv::bench::comment_text(mark)); it != arrived.end())
                latency.push_back(ms_between(sent, it->second));
        }
        if (latency.size() != static_cast<std::size_t>(_o.comments))
            std::printf("# comments: %d sent, %zu requests matched\n", _o.comments, latency.size());
        krv::bench::print("comment to speech request", 20, "ms", latency, krv::bench::Goal::p99_max);
    }

    // The UI thread's lateness while the room floods, and resident memory around it.
    void flood() {
        const fs::path late_file = _dir / "lateness.txt";
        Child program(KRV_BENCH_PROGRAM_BIN,
                      with({{"KRV_BENCH_ROOM", "sel"}, {"KRV_BENCH_LATENESS_FILE", late_file.string()}}));
        std::vector<std::pair<Clock::time_point, double>> rss;
        // With the defaults 4 + 30 + 60 = 94 s; the 60 s leave room for a slow start and for a
        // flood that falls behind its schedule.
        const auto deadline = Clock::now() + std::chrono::duration<double>(FLOOD_FROM_S + _o.flood_seconds + 60.0);
        Clock::time_point ended{};
        while (Clock::now() < deadline) {
            rss.emplace_back(Clock::now(), program.rss_mib());
            const auto marks = _flood_sends->entries();
            // The second mark means the last event has been written. `ended` is when this loop
            // noticed it, and its zero value means not yet; sampling goes on for 3 s more.
            if (marks.size() >= 2 && ended == Clock::time_point{}) ended = Clock::now();
            if (ended != Clock::time_point{} && Clock::now() - ended > 3s) break;
            std::this_thread::sleep_for(250ms);
        }
        // Read before stop(), because afterwards there is no process left to read from.
        const double after_mib = program.rss_mib();
        // The program writes its lateness file as it quits, so the file can be read only after
        // this.
        program.stop();
        const auto marks = _flood_sends->entries();
        if (marks.size() < 2) {
            fail("the flood did not run to its end");
            return;
        }
        const auto from = marks[0].second, to = marks[1].second;
        std::vector<double> late;
        std::ifstream in(late_file);
        long long ns = 0;
        double ms = 0;
        while (in >> ns >> ms) {
            // The steady clock on Linux counts from one origin for the whole system, so the
            // program's timestamps can be compared with the send times taken here.
            const Clock::time_point at{Clock::duration(ns)};
            // Ticks outside the flood are dropped. A timer that fires after 9.7 ms was recorded as
            // -0.3 ms and counts as 0.
            if (at >= from && at <= to) late.push_back(std::max(0.0, ms));
        }
        double before_mib = 0, peak_mib = 0;
        for (const auto& [at, mib] : rss) {
            // Overwritten until the flood begins, so the last sample before it remains.
            if (at < from) before_mib = mib;
            if (at >= from && at <= to) peak_mib = std::max(peak_mib, mib);
        }
        // The rate really reached, from the planned number of events and the measured time:
        // 150,000 events that took 37.5 s give 4000 per second instead of 5000.
        const double sent_per_s = _o.flood_rate * _o.flood_seconds / std::chrono::duration<double>(to - from).count();
        std::printf("# flood: %.0f events/s sent for %.1f s, %zu timer ticks\n", sent_per_s,
                    std::chrono::duration<double>(to - from).count(), late.size());
        krv::bench::print("UI thread lateness under the flood", 16, "ms", late, krv::bench::Goal::p99_max);
        krv::bench::print("resident memory, connected before the flood", 0, "MiB", {before_mib});
        krv::bench::print("resident memory, peak during the flood", 0, "MiB", {peak_mib});
        krv::bench::print("resident memory, 3 s after the flood", 0, "MiB", {after_mib});
    }

    // insert() leaves existing keys alone, so a value in `extra` wins over the same key in _env.
    std::map<std::string, std::string> with(std::map<std::string, std::string> extra) const {
        extra.insert(_env.begin(), _env.end());
        return extra;
    }

    Options _o;
    krv::testing::XvfbDisplay _x;
    fs::path _dir;
    int _port = free_port();
    std::unique_ptr<ServiceProcess> _service;
    // Declared before _sim, which is constructed with it and destroyed first.
    std::ostringstream _sim_log;
    krv::livesim::LiveSimServer _sim{_sim_log};
    krv::fakes::FakeVoiceService _voice;
    std::map<std::string, std::string> _env;
    // Shared ownership lets a log outlive the source that fills it, so a phase can read it after
    // its program has gone.
    std::shared_ptr<krv::bench::SendLog> _gift_sends = std::make_shared<krv::bench::SendLog>();
    std::shared_ptr<krv::bench::SendLog> _comment_sends = std::make_shared<krv::bench::SendLog>();
    std::shared_ptr<krv::bench::SendLog> _flood_sends = std::make_shared<krv::bench::SendLog>();
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Arguments are taken in pairs of name and value. std::stoi and std::stod throw on text that
    // is not a number.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& a = args[i];
        const std::string& v = args[i + 1];
        if (a == "--starts")
            o.starts = std::stoi(v);
        else if (a == "--gifts")
            o.gifts = std::stoi(v);
        else if (a == "--comments")
            o.comments = std::stoi(v);
        else if (a == "--flood-rate")
            o.flood_rate = std::stod(v);
        else if (a == "--flood-seconds")
            o.flood_seconds = std::stod(v);
        else if (a == "--only")
            o.only = v;
        else {
            std::cerr << "krv-bench-e2e: unknown option " << a << "\n";
            // 2 marks a usage error, apart from the 1 for a failed set-up.
            return 2;
        }
    }
    return Bench(o).run();
}
