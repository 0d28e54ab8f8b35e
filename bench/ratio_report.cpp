/*
 * Runs the registered benchmarks through a reporter that keeps their times while still printing
 * them, then compares the medians of two of them. The result is 1 for an unknown flag or when
 * either name left no times, otherwise 0, whatever the ratio.
 */
#include "ratio_report.h"

#include "bench_stats.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The console output as usual, plus every repetition's time per benchmark.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::vector<double>> times;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Aggregate rows such as the mean are skipped, so they don't count as repetitions. The
            // key is the function name alone: runs of one function with different arguments share
            // a vector.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int runWithRatio(int argc, char **argv, const std::string &label, const std::string &measured,
                 const std::string &reference, double target)
{
    // Defaults that a command line may override (later flags win).
    std::vector<char *> args{argv[0], const_cast<char *>("--benchmark_repetitions=12"),
                             const_cast<char *>("--benchmark_enable_random_interleaving=true"),
                             const_cast<char *>("--benchmark_min_time=0.2")};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = int(args.size());
    // Initialize removes the flags it knows and lowers count, so the next check sees only what is
    // left.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const auto &[name, times] : reporter.times)
        std::printf("median %s: %.4g (%zu repetitions)\n", name.c_str(), median(times), times.size());
    // A name that never ran gets an empty vector here, which the check below catches.
    const auto &a = reporter.times[measured];
    const auto &b = reporter.times[reference];
    if (a.empty() || b.empty()) {
        std::fprintf(stderr, "%s: %s or %s did not run\n", label.c_str(), measured.c_str(), reference.c_str());
        return 1;
    }
    printRatio(label, median(a), median(b), target, "medians of interleaved repetitions");
    return 0;
}
