// Round-trip times of one benchmark: collected with steady_clock around each
// round trip, into storage reserved before the first, and reported as one
// line of JSON that bench/table.py reads.
#ifndef WUK_BENCH_LATENCY_H
#define WUK_BENCH_LATENCY_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace bench {

// Round trips made before timing starts, so that the first timed one finds
// the connections, caches and branch predictors as the rest do.
constexpr long WARM_UP_ROUND_TRIPS = 1000;
constexpr long DEFAULT_ROUND_TRIPS = 20000;
constexpr double MEDIAN = 0.5;
constexpr double PERCENTILE_99 = 0.99;
constexpr double NS_PER_US = 1000.0;

class Latencies {
public:
    explicit Latencies(long count) { samples_.reserve(static_cast<std::size_t>(count)); }

    void add(std::chrono::steady_clock::duration elapsed) { samples_.push_back(elapsed); }

    // {"round_trips": N, "warm_up": W, "median_us": M, "p99_us": P} on stdout.
    void report() {
        std::sort(samples_.begin(), samples_.end());
        std::printf("{\"round_trips\": %zu, \"warm_up\": %ld, \"median_us\": %.2f, \"p99_us\": %.2f}\n",
                    samples_.size(), WARM_UP_ROUND_TRIPS, microseconds(at(MEDIAN)),
                    microseconds(at(PERCENTILE_99)));
    }

private:
    std::chrono::steady_clock::duration at(double fraction) const {
        const auto last = samples_.size() - 1;
        return samples_[static_cast<std::size_t>(fraction * static_cast<double>(last))];
    }
    static double microseconds(std::chrono::steady_clock::duration d) {
        return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) /
               NS_PER_US;
    }

    std::vector<std::chrono::steady_clock::duration> samples_;
};

// Makes the warm-up round trips, then `count` timed ones, and reports them.
// False, with nothing reported, as soon as one fails.
template <typename Round_Trip>
bool time_round_trips(Round_Trip round_trip, long count) {
    for (long i = 0; i < WARM_UP_ROUND_TRIPS; ++i)
        if (!round_trip()) return false;
    Latencies latencies(count);
    for (long i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = round_trip();
        latencies.add(std::chrono::steady_clock::now() - start);
        if (!ok) return false;
    }
    latencies.report();
    return true;
}

}  // namespace bench

#endif
