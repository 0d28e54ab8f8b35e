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
