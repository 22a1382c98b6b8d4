// Timing helpers shared by the meadow timing programs: wall-clock seconds of a
// piece of work, the median of a set of runs, and runs of two kinds of work
// interleaved so that a busy machine slows both alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

namespace bench {

// Wall-clock seconds taken by one call of WORK (steady clock).
template <class F>
double seconds_of(F&& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

// The median of V (the mean of the middle two for an even count); 0 if empty.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// RUNS runs of A and of B, alternately (A first), each giving one figure; the
// medians of A's figures and of B's.
template <class A, class B>
std::pair<double, double> interleaved_medians(int runs, A&& a, B&& b) {
    std::vector<double> as, bs;
    for (int r = 0; r < runs; ++r) {
        as.push_back(a());
        bs.push_back(b());
    }
    return {median(as), median(bs)};
}

// The count given as argument I (1-based), or FALLBACK when there is none.
inline int count_argument(int argc, char** argv, int i, int fallback) {
    return argc > i ? std::atoi(argv[i]) : fallback;
}

}  // namespace bench
