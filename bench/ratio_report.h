#pragma once
// Runs the registered Google benchmarks interleaved (each benchmark repeated, repetitions in
// random order, so the measured code and its reference share the machine's noise) and
// prints, as the last line, the ratio of the measured code's median time to the reference's.
//
//   return runWithRatio(argc, argv, "P1 album answer", "BM_Fotarium", "BM_Reference", 1.3);

#include <string>

int runWithRatio(int argc, char **argv, const std::string &label, const std::string &measured,
                 const std::string &reference, double target);
