#pragma once
// Figures of a series of runs, printed as one tab-separated line each.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace krv::bench {

enum class Goal { none, p99_max, median_and_worst_max };

// The value at fraction q of the sorted runs (nearest rank).
inline double quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// name, goal, median, p99, worst, unit, runs, the statistic the goal applies to.
inline void print(const std::string& name, double goal, const char* unit, const std::vector<double>& runs,
                  Goal kind = Goal::none) {
    const char* applies = kind == Goal::p99_max ? "p99" : kind == Goal::median_and_worst_max ? "median" : "-";
    std::printf("FIGURE\t%s\t%g\t%.2f\t%.2f\t%.2f\t%s\t%zu\t%s\n", name.c_str(), kind == Goal::none ? 0.0 : goal,
                quantile(runs, 0.5), quantile(runs, 0.99), quantile(runs, 1.0), unit, runs.size(), applies);
    if (std::getenv("KRV_BENCH_SERIES")) {
        std::printf("# %s:", name.c_str());
        for (double r : runs) std::printf(" %.1f", r);
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace krv::bench
