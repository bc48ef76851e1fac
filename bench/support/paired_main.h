#pragma once

// A main for Google Benchmark programs that compare our side with a
// reference doing the same work: every benchmark runs several times (five
// unless --benchmark_repetitions says otherwise), the usual table shows the
// aggregates, and each declared pair's ratio is printed as the ratio of the
// two medians, never of one lucky or unlucky run.

#include <benchmark/benchmark.h>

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

class MedianRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianRatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Pair& p : pairs_) {
            const auto o = medians_.find(p.ours);
            const auto r = medians_.find(p.reference);
            if (o == medians_.end() || r == medians_.end() || r->second <= 0)
                continue;
            std::printf("%s: %.2fx (median of each side)", p.label.c_str(), o->second / r->second);
            if (p.goal > 0)
                std::printf("   goal: within %.2fx", p.goal);
            std::printf("\n");
        }
    }

private:
    std::vector<Pair> pairs_;
    std::map<std::string, double> medians_;
};

inline int RunPaired(int argc, char** argv, std::vector<Pair> pairs, int repetitions = 5) {
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (char* a : args)
        given = given || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    std::string reps = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    if (!given) {
        args.push_back(reps.data());
        args.push_back(aggregates.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    MedianRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace vorna::bench
