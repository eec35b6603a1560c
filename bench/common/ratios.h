// Ratios between two benchmarks of one program, reported beside the measured figures.
//
// A program declares its pairs and hands its command line to runBenchmarks(), which takes
// every Google Benchmark flag (--benchmark_format, --benchmark_repetitions,
// --benchmark_out, --benchmark_out_format, --benchmark_filter ...). Each ratio is reported
// once per repetition (repetition i of one side over repetition i of the other; add
// --benchmark_enable_random_interleaving=true to run the two sides' repetitions
// interleaved, so a busy moment of the machine hits both) and, with several repetitions, as
// the median of those ratios. The ratios appear in the console, JSON and console-file
// outputs as benchmarks named "ratio/<name>" whose counter "ratio" holds the value.
#pragma once

#include <string>

namespace wsbench {

// ratio/<name> = CPU time of `numerator` / CPU time of `denominator` (full benchmark names,
// "Flee/1000"). Pass `realTime` to compare wall-clock times instead.
void addRatio(std::string name, std::string numerator, std::string denominator, bool realTime = false);

// Initialises Google Benchmark from the command line, runs the selected benchmarks and
// reports the ratios. Returns the process exit code.
int runBenchmarks(int argc, char** argv);

}  // namespace wsbench
