#pragma once
// Small statistics for the harness programs and the ratio line every benchmark ends with.

#include <string>
#include <vector>

double median(std::vector<double> values);
// The value below which `fraction` of the values lie (nearest rank), e.g. 0.95.
double percentile(std::vector<double> values, double fraction);

// The last line of every benchmark:
//   RATIO <label>: <measured> / <reference> = <ratio>x (target <= <target>x) MET|NOT MET
void printRatio(const std::string &label, double measured, double reference, double target,
                const std::string &how);
// The same line for a target given in ms, with the reference beside it for scale:
//   RATIO <label>: <measured> / <reference> = <ratio>x (target <= <budget> ms, <how>) MET|NOT MET
// Both at once, the ratio and the measured value's own budget in ms:
//   RATIO <label>: <measured> / <reference> = <ratio>x (target <= <target>x and <= <budget> ms, <how>) MET|NOT MET
void printRatioAndBudget(const std::string &label, double measuredMs, double referenceMs, double target,
                         double budgetMs, const std::string &how);
void printBudgetRatio(const std::string &label, double measuredMs, double referenceMs, double budgetMs,
                      const std::string &how);
