#pragma once
// What a child run shares on every platform: its deadline, the reasons to end it early, and
// the kept tail of its output.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/child_process.h"

namespace krv::platform {

class ChildLimits {
public:
    explicit ChildLimits(const ChildProcessRequest& request)
        : _request(request),
          _deadline(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                       request.time_limit_s > 0 ? request.time_limit_s : 0.0))) {}

    // cancelled or timed_out when the run must end now (a cancel goes first).
    std::optional<ChildProcessResult::Ending> reason_to_end() const {
        if (_request.cancel && _request.cancel->load()) return ChildProcessResult::Ending::cancelled;
        if (Clock::now() >= _deadline) return ChildProcessResult::Ending::timed_out;
        return std::nullopt;
    }

    // Appends output, keeping only its last max_output_bytes (the end carries the verdict).
    void keep_output(std::string& raw, const char* data, std::size_t size) const {
        raw.append(data, size);
        if (raw.size() > _request.max_output_bytes) raw.erase(0, raw.size() - _request.max_output_bytes);
    }

private:
    using Clock = std::chrono::steady_clock;
    const ChildProcessRequest& _request;
    Clock::time_point _deadline;
};

}  // namespace krv::platform
