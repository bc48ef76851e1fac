#pragma once

// A main for Google Benchmark programs that compare our side with a
// reference doing the same work: every benchmark runs several times (five
// unless --benchmark_repetitions says otherwise), the usual table shows the
// aggregates, each benchmark's median and range (fastest to slowest run) is
// printed in wall time, CPU time and, where the machine counts them,
// instructions, and each declared pair's ratio is printed as the ratio of
// the two medians, never of one lucky or unlucky run.
//
// A benchmark counts its instructions with a CountInstructions made just
// before its loop. Where the machine has no counter, valgrind's callgrind
// counts them instead: run the program under
//   valgrind --tool=callgrind --collect-atstart=no <bench> --benchmark_repetitions=1 --benchmark_min_time=0.001
// and each counted stretch (one iteration each, the fixture left out) is
// dumped as a profile of its own, in the order the benchmarks ran.

#include "bench/support/instructions.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vorna::bench {

struct Pair {
    std::string ours;       // benchmark name of our side
    std::string reference;  // benchmark name of the reference doing the same work
    std::string label;      // what the line says
    double goal = 0;        // printed as "goal: within Nx" when above 0
};

inline constexpr char kInstructionsCounter[] = "instructions";

// Counts the instructions of a benchmark's loop, from here to the end of the
// scope, as its "instructions" counter (per iteration). Nothing where the
// machine has no counter.
class CountInstructions {
public:
    explicit CountInstructions(benchmark::State& state) : state_(state) {
        CALLGRIND_TOGGLE_COLLECT;
        counter_.start();
    }
    ~CountInstructions() { finish(); }
    // Ends the count before the end of the scope (clean-up that is no part
    // of the work).
    void finish() {
        if (finished_)
            return;
        finished_ = true;
        const double counted = static_cast<double>(counter_.stop());
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("counted stretch");
        if (counter_.available() && state_.iterations() > 0)
            state_.counters[kInstructionsCounter] = benchmark::Counter(counted, benchmark::Counter::kAvgIterations);
    }
    CountInstructions(const CountInstructions&) = delete;
    CountInstructions& operator=(const CountInstructions&) = delete;

private:
    benchmark::State& state_;
    InstructionCounter counter_;
    bool finished_ = false;
};

class MedianRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianRatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            // A single run has no aggregates to stand for it.
            if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1)
                shown.push_back(r);
            if (r.run_type == Run::RT_Aggregate || r.error_occurred)
                continue;
            Samples& s = samples_[r.run_name.str()];
            if (std::find(order_.begin(), order_.end(), r.run_name.str()) == order_.end())
                order_.push_back(r.run_name.str());
            s.unit = benchmark::GetTimeUnitString(r.time_unit);
            s.wall.push_back(r.GetAdjustedRealTime());
            s.cpu.push_back(r.GetAdjustedCPUTime());
            if (const auto c = r.counters.find(kInstructionsCounter); c != r.counters.end())
                s.instructions.push_back(c->second.value);
        }
        // One line per run would drown the figures; the aggregates stand
        // for them, the ranges follow at the end.
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nmedian [fastest - slowest] of each benchmark's runs:\n");
        for (const std::string& name : order_) {
            const Samples& s = samples_[name];
            std::printf("  %-34s wall %s   CPU %s", name.c_str(), figure(s.wall, s.unit).c_str(),
                        figure(s.cpu, s.unit).c_str());
            if (!s.instructions.empty())
                std::printf("   instructions %s", figure(scaled(s.instructions, 1e-6), "M").c_str());
            std::printf("\n");
        }
        if (!InstructionCounter::Missing().empty())
            std::printf("  (no instruction counts: this machine gives no counter to perf_event_open: %s)\n",
                        InstructionCounter::Missing().c_str());
        for (const Pair& p : pairs_) {
            const auto o = samples_.find(p.ours);
            const auto r = samples_.find(p.reference);
            if (o == samples_.end() || r == samples_.end())
                continue;
            std::printf("%s: %s wall, %s CPU", p.label.c_str(), ratio(o->second.wall, r->second.wall).c_str(),
                        ratio(o->second.cpu, r->second.cpu).c_str());
            if (!o->second.instructions.empty() && !r->second.instructions.empty())
                std::printf(", %s instructions", ratio(o->second.instructions, r->second.instructions).c_str());
            std::printf(" (median of each side)");
            if (p.goal > 0)
                std::printf("   goal: within %.2fx", p.goal);
            std::printf("\n");
        }
    }

private:
    struct Samples {
        std::string unit;
        std::vector<double> wall, cpu, instructions;
    };

    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    static std::vector<double> scaled(std::vector<double> v, double by) {
        for (double& x : v)
            x *= by;
        return v;
    }
    static std::string figure(const std::vector<double>& v, const std::string& unit) {
        char out[96];
        std::snprintf(out, sizeof out, "%.4g %s [%.4g - %.4g]", median(v), unit.c_str(),
                      *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
        return out;
    }
    static std::string ratio(const std::vector<double>& ours, const std::vector<double>& reference) {
        const double r = median(reference);
        char out[32];
        std::snprintf(out, sizeof out, "%.2fx", r > 0 ? median(ours) / r : 0.0);
        return out;
    }

    std::vector<Pair> pairs_;
    std::map<std::string, Samples> samples_;
    std::vector<std::string> order_;
};

// `about` says what the program measures and against what; --help prints it
// before the benchmark library's own options, and runs nothing.
inline int RunPaired(int argc, char** argv, std::vector<Pair> pairs, int repetitions = 5, const char* about = nullptr) {
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (char* a : args) {
        given = given || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            if (about)
                std::printf("%s\n", about);
            std::printf("Each benchmark runs %d times unless --benchmark_repetitions says otherwise; the medians and\n"
                        "ranges are printed in wall time, CPU time and, where perf_event_open gives a counter,\n"
                        "instructions%s.\n\n",
                        repetitions,
                        InstructionCounter::Missing().empty() ? "" : " (not on this machine)");
        }
    }
    std::string reps = "--benchmark_repetitions=" + std::to_string(repetitions);
    if (!given)
        args.push_back(reps.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    // Prints the library's options and ends the program on --help.
    benchmark::Initialize(&count, args.data());
    MedianRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace vorna::bench
