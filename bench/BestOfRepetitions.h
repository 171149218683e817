// Benchmarks that print ratios run each side five times, interleaved, and
// keep each one's best time, so slow phases of a loaded machine hit both
// sides and the ratios resist them. Flags given on the command line come
// after the defaults and win.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// Keeps each benchmark's best time per iteration over its repetitions.
class BestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                best[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> best;
};

inline void initializeRepeated(int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char summary[] = "--benchmark_report_aggregates_only=true";
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions, interleave, summary});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

// Runs the benchmarks and returns each one's best time by name.
inline std::map<std::string, double> runBest()
{
    BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.best;
}

} // namespace bench
