// One million live events through the real intake, and the figures: exact counts against
// what the viewers sent, each de-duplication cache's peak against its keep age, the two
// never-pruned gift caches against viewers x gifts, and resident memory.
//   krv-bench-flood [events] [viewers] [frames per second]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes/flood/flood_rig.h"

// Builds the rig, then the stream from the rig's gifts, runs one through the other and prints what
// was counted beside what the stream says it sent. The exit status carries the verdict: 0 when
// every compared count agrees, 1 otherwise, so a script needs no parsing.
int main(int argc, char** argv) {
    using namespace krv::flood;
    FloodOptions options;
    // The arguments are positional: giving a rate means giving events and viewers too.
    options.events = argc > 1 ? std::stoull(argv[1]) : 1'000'000;
    options.viewers = argc > 2 ? std::stoi(argv[2]) : 10'000;
    options.rate = argc > 3 ? std::stod(argv[3]) : 250.0;

    // Read before the rig and stream exist, so the growth printed at the end includes building
    // them.
    const long long rss_start = resident_kib();
    FloodRig rig(KRV_GIFT_IMAGES);
    FloodStream stream(options, rig.gifts());
    const auto t0 = std::chrono::steady_clock::now();
    // Progress goes to stderr, which leaves stdout with the figures alone.
    const FloodFigures f = rig.run(stream, [](std::size_t n) { std::fprintf(stderr, "... %zu frames\n", n); });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const FloodTruth& t = stream.truth();

    std::printf("frames %zu at %.0f/s (%.0f s of room), %d viewers, %zu gifts (%zu mapped to keys)\n", f.frames,
                options.rate, f.simulated_seconds, options.viewers, rig.gifts().size(),
                static_cast<std::size_t>(std::count_if(rig.gifts().begin(), rig.gifts().end(),
                                                       [](const FloodGift& g) { return g.keys_per_run > 0; })));
    // The percentage is of all frames: 50,000 re-deliveries and 150,000 combo updates in 1,000,000
    // frames print as 20.0 %.
    std::printf("  originals %zu, re-deliveries %zu, combo updates %zu (%.1f %% extra), skipped %zu\n", t.originals,
                t.redeliveries, t.combo_updates,
                100.0 * static_cast<double>(t.redeliveries + t.combo_updates) / static_cast<double>(f.frames),
                f.skipped_frames);
    std::printf("gifts sent %lld in %zu sends; counted %lld; gift log %lld in %zu lines; viewer-gift mismatches %zu\n",
                t.gifts, t.gift_sends, f.counted_gifts, f.gift_log_gifts, f.gift_log_lines, f.viewer_gift_mismatches);
    std::printf("key presses expected %lld; pressed %lld down / %lld up; action runs queued %zu; worker %s\n",
                t.key_presses, f.key_downs, f.key_ups, f.triggered_lines, f.worker_finished ? "done" : "NOT DONE");
    std::printf("log lines: like %zu, follow %zu, share %zu, subscription %zu\n", f.like_lines, f.follow_lines,
                f.share_lines, f.sub_lines);
    std::printf("peak pending gifts %zu, peak UI tasks %zu\n", f.peak_pending_gifts, f.peak_ui_tasks);
    std::printf("%-26s %8s %8s %8s %8s\n", "cache", "peak", "window", "prune>", "keep");
    // Seven characters and the "s" fill the eight columns of the headings above.
    for (const auto& c : f.caches) {
        std::printf("%-26s %8zu %7.2fs %8zu %7.1fs\n", c.name.c_str(), c.peak, c.window_s, c.prune_above, c.keep_age_s);
    }
    // Multiplied as doubles, so large arguments cannot overflow an int; 10,000 viewers and 300
    // gifts give 3,000,000.
    const double pairs = static_cast<double>(options.viewers) * static_cast<double>(rig.gifts().size());
    std::printf("_gift_event_cache %zu, _gift_last_processed %zu, confirmed totals %zu; viewers x gifts %.0f\n",
                f.gift_event_cache, f.gift_last_processed, f.confirmed_total_keys, pairs);
    std::printf("resident memory: %lld KiB at start, %lld KiB now, %lld KiB peak; wall %.1f s\n", rss_start,
                resident_kib(), peak_resident_kib(), wall);
    // Equal totals are not enough: a gift credited to the wrong viewer leaves the sums unchanged,
    // hence the per-viewer mismatch count. Cache peaks, memory and the like, follow, share and
    // subscription lines are printed only and do not affect the verdict.
    const bool exact = f.counted_gifts == t.gifts && f.gift_log_gifts == t.gifts && f.viewer_gift_mismatches == 0 &&
                       f.key_downs == t.key_presses && f.key_ups == t.key_presses && f.worker_finished &&
                       f.skipped_frames == 0;
    std::printf("%s\n", exact ? "EXACT" : "MISMATCH");
    return exact ? 0 : 1;
}
