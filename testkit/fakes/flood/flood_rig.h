#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/flood/flood_stream.h"

namespace krv::flood {

// One de-duplication cache after the run: its largest size and the age its pruning keeps.
struct CacheFigure {
    std::string name;
    std::size_t peak = 0;
    double window_s = 0.0;
    std::size_t prune_above = 0;
    double keep_age_s = 0.0;
};

struct FloodFigures {
    std::size_t frames = 0;
    std::size_t skipped_frames = 0;  // frames the relay decoder refused
    long long counted_gifts = 0;     // the aggregation's confirmed totals, summed
    long long gift_log_gifts = 0;    // the "x{delta}" of the gift log's count lines, summed
    std::size_t gift_log_lines = 0;
    std::size_t triggered_lines = 0;  // "Tetiklendi" lines: action runs queued
    std::size_t unmatched_lines = 0;  // "Eslesme yok" lines
    long long key_downs = 0;
    long long key_ups = 0;
    std::size_t viewer_gift_mismatches = 0;  // pairs whose counted total differs from what was sent
    std::size_t pending_gifts_left = 0;
    std::size_t peak_pending_gifts = 0;
    std::size_t peak_ui_tasks = 0;
    std::size_t follow_lines = 0, share_lines = 0, sub_lines = 0, like_lines = 0;
    bool worker_finished = false;
    std::vector<CacheFigure> caches;
    std::size_t gift_event_cache = 0;      // never pruned: viewer-and-gift keys
    std::size_t gift_last_processed = 0;   // never pruned: viewer-and-gift keys without a total
    std::size_t confirmed_total_keys = 0;  // the aggregation's baseline, one per viewer and gift
    double simulated_seconds = 0.0;
};

// The program's live intake without its widgets: relay frames decoded as the relay client
// decodes them, the gift, like, follow, share and subscription handlers, gift aggregation and
// like accumulation on the manual clock, the UI task queue drained every 25 ms of that clock,
// and the action worker pressing keys on a counting keyboard (no pauses, no sounds).
class FloodRig {
public:
    explicit FloodRig(const std::filesystem::path& gift_images);
    ~FloodRig();
    FloodRig(const FloodRig&) = delete;
    FloodRig& operator=(const FloodRig&) = delete;

    // The gifts the stream's viewers send, with the keys each mapped action presses.
    const std::vector<FloodGift>& gifts() const;
    // Pushes every frame through, lets every quiet time run out and waits for the action
    // worker to finish; `progress` is called every 100,000 frames.
    FloodFigures run(FloodStream& stream, const std::function<void(std::size_t)>& progress = {});

private:
    struct Deps;
    std::unique_ptr<Deps> _p;
};

// Resident memory of this process now and at its peak, in KiB (Linux /proc/self/status).
long long resident_kib();
long long peak_resident_kib();

}  // namespace krv::flood
