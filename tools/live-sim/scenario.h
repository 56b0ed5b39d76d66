#pragma once
#include <istream>
#include <string>
#include <vector>

#include "frame_source.h"

namespace krv::livesim {

// A scenario file holds one JSON object per line, each timed in seconds from the moment
// the connection is accepted:
//   {"at": 0.5, "send": {"type": "connect"}}        a protocol message
//   {"at": 1.0, "raw": "not json"}                  a text frame sent exactly as written
//   {"at": 9.0, "drop": true}                        the connection is cut without a close frame
// Blank lines and lines starting with "#" are skipped. Frames are played in time order
// (lines with the same time in file order); after the last one the room ends.
// Throws std::runtime_error naming the line of the first malformed entry.
std::vector<TimedFrame> parse_scenario(std::istream& in);
std::vector<TimedFrame> load_scenario_file(const std::string& path);

}  // namespace krv::livesim
