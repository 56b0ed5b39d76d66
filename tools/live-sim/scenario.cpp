/*
 * Turns line-based scenario text into a list of timed frames. load_scenario_file opens the file
 * and hands the stream to parse_scenario, which passes each line that is neither blank nor a
 * comment to parse_line and then sorts the results by time. One malformed line ends the whole
 * parse with an exception, so a caller gets the complete list or nothing.
 */
#include "scenario.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "core/json_read.h"
#include "live/value_json.h"

namespace krv::livesim {

namespace {

TimedFrame parse_line(const std::string& line) {
    const auto parsed = parse_json_limited<live::WireJson>(line);
    if (!parsed || !parsed->is_object()) throw std::runtime_error("not a JSON object (or nested too deeply)");
    const live::WireJson& j = *parsed;
    auto at = j.find("at");
    if (at == j.end() || !at->is_number() || at->get<double>() < 0) throw std::runtime_error("needs \"at\" >= 0");
    TimedFrame frame;
    frame.at = at->get<double>();
    // The keys are tried in the order send, raw, drop: a line with both "send" and "raw" plays
    // only "send".
    if (auto send = j.find("send"); send != j.end()) {
        if (!send->is_object()) throw std::runtime_error("\"send\" must be a message object");
        frame.text = send->dump();
    } else if (auto raw = j.find("raw"); raw != j.end()) {
        if (!raw->is_string()) throw std::runtime_error("\"raw\" must be a text");
        frame.text = raw->get<std::string>();
    } else if (j.value("drop", false)) {
        frame.action = TimedFrame::Action::drop;
    } else {
        throw std::runtime_error("needs \"send\", \"raw\" or \"drop\"");
    }
    return frame;
}

}  // namespace

std::vector<TimedFrame> parse_scenario(std::istream& in) {
    std::vector<TimedFrame> frames;
    std::string line;
    // The number also counts skipped lines, so it matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        try {
            frames.push_back(parse_line(line));
        } catch (const std::exception& e) {
            throw std::runtime_error("scenario line " + std::to_string(number) + ": " + e.what());
        }
    }
    // A plain std::sort could swap frames that share a time.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const TimedFrame& a, const TimedFrame& b) { return a.at < b.at; });
    return frames;
}

std::vector<TimedFrame> load_scenario_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read scenario file " + path);
    return parse_scenario(in);
}

}  // namespace krv::livesim
