/*
 * Reduces a benchmark's samples to one figure and prints it against a reference with a MET or NOT
 * MET verdict. The statistics sort their own copies, so callers' vectors keep their order, and no
 * state is shared between calls.
 */
#include "bench_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With four values, the mean of indexes 1 and 2.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(fraction * double(values.size())));
    // Ranks count from 1: 0.95 of ten values gives ceil(9.5) = 10, index 9. The clamp lifts
    // fraction 0 to rank 1, the minimum.
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void printRatio(const std::string &label, double measured, double reference, double target,
                const std::string &how)
{
    const double ratio = reference > 0 ? measured / reference : 0;
    std::fflush(stderr);
    // The verdict compares the unrounded ratio, so 1.254 prints as 1.25x yet misses a 1.25 target.
    std::printf("RATIO %s: %.4g / %.4g = %.2fx (target <= %.2fx, %s) %s\n", label.c_str(), measured,
                reference, ratio, target, how.c_str(), ratio <= target ? "MET" : "NOT MET");
    std::fflush(stdout);
}

void printBudgetRatio(const std::string &label, double measuredMs, double referenceMs, double budgetMs,
                      const std::string &how)
{
    const double ratio = referenceMs > 0 ? measuredMs / referenceMs : 0;
    std::fflush(stderr);
    // The ratio has no say here: 12 ms against a 10 ms budget is NOT MET even at 0.5x.
    std::printf("RATIO %s: %.4g / %.4g = %.2fx (target <= %.3g ms, %s) %s\n", label.c_str(), measuredMs, referenceMs,
                ratio, budgetMs, how.c_str(), measuredMs <= budgetMs ? "MET" : "NOT MET");
    std::fflush(stdout);
}

void printRatioAndBudget(const std::string &label, double measuredMs, double referenceMs, double target,
                         double budgetMs, const std::string &how)
{
    const double ratio = referenceMs > 0 ? measuredMs / referenceMs : 0;
    std::fflush(stderr);
    std::printf("RATIO %s: %.4g / %.4g = %.2fx (target <= %.2fx and <= %.1f ms, %s) %s\n", label.c_str(), measuredMs,
                referenceMs, ratio, target, budgetMs, how.c_str(),
                ratio <= target && measuredMs <= budgetMs ? "MET" : "NOT MET");
    std::fflush(stdout);
}
