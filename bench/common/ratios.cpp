/*
 * Computes ratios between pairs of benchmarks and slips them into the normal reports. addRatio()
 * fills a shared list of pairs, which must happen before runBenchmarks() reports. During the run,
 * the display and file reporters each record finished runs in their own RatioBook and pass them on
 * unchanged. At Finalize() each book turns its recorded times into extra runs, which go out
 * through the same reporter.
 */
#include "bench/common/ratios.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

namespace wsbench {

namespace {

// Both names must equal Run::benchmark_name() exactly, suffixes such as "/iterations:600"
// included, or the pair yields no ratio.
struct Pair {
    std::string name, numerator, denominator;
    bool realTime;
};

// Returned by reference because entry() works out a pair's index from its address in this vector.
std::vector<Pair>& pairs() {
    static std::vector<Pair> list;
    return list;
}

using Run = benchmark::BenchmarkReporter::Run;

// Collects the iteration runs by name and repetition, then builds the ratio entries.
class RatioBook {
public:
    void add(const std::vector<Run>& runs) {
        for (const Run& r : runs) {
            // Aggregates and failed runs are left out, so only measured repetitions enter a ratio.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            auto& reps = times_[r.benchmark_name()];
            std::size_t rep = r.repetition_index < 0 ? 0 : std::size_t(r.repetition_index);
            // Slots not yet reported hold -1: if repetition 2 arrives first, slots 0 and 1 are
            // marked this way and ratios() passes over them.
            if (reps.size() <= rep) reps.resize(rep + 1, {-1, -1});
            // Times are per iteration in the benchmark's own unit, so both sides of a pair need
            // the same Unit().
            reps[rep] = {r.GetAdjustedCPUTime(), r.GetAdjustedRealTime()};
        }
    }

    std::vector<Run> ratios() const {
        std::vector<Run> out;
        for (const Pair& p : pairs()) {
            auto num = times_.find(p.numerator), den = times_.find(p.denominator);
            // A side that did not run, for example because of --benchmark_filter, drops the pair.
            if (num == times_.end() || den == times_.end()) continue;
            std::size_t n = std::min(num->second.size(), den->second.size());
            std::vector<double> values;
            for (std::size_t i = 0; i < n; ++i) {
                double a = p.realTime ? num->second[i].real : num->second[i].cpu;
                double b = p.realTime ? den->second[i].real : den->second[i].cpu;
                if (a < 0 || b <= 0) continue;
                values.push_back(a / b);
                out.push_back(entry(p, a / b, std::int64_t(i), std::int64_t(n)));
            }
            if (values.size() > 1) {
                std::sort(values.begin(), values.end());
                std::size_t m = values.size();
                // Ratios 2, 3, 5 give 3; ratios 2, 3, 5, 6 give 0.5 * (3 + 5) = 4.
                double median = m % 2 ? values[m / 2] : 0.5 * (values[m / 2 - 1] + values[m / 2]);
                Run agg = entry(p, median, Run::no_repetition_index, std::int64_t(n));
                agg.run_type = Run::RT_Aggregate;
                agg.aggregate_name = "median";
                agg.aggregate_unit = benchmark::kTime;
                out.push_back(agg);
            }
        }
        return out;
    }

private:
    static Run entry(const Pair& p, double value, std::int64_t repetition, std::int64_t repetitions) {
        Run r;
        r.run_name.function_name = "ratio/" + p.name;
        // `p` must refer to an element of pairs(), not a copy, for this subtraction to hold. The
        // offset keeps ratio families apart from the measured ones.
        r.family_index = 100000 + std::int64_t(&p - pairs().data());
        r.per_family_instance_index = 0;
        r.iterations = 1;
        r.repetition_index = repetition;
        r.repetitions = repetitions;
        r.time_unit = benchmark::kNanosecond;
        r.report_label = p.numerator + " / " + p.denominator + (p.realTime ? " (real time)" : " (CPU time)");
        r.counters["ratio"] = benchmark::Counter(value);
        return r;
    }
    struct Times {
        double cpu, real;
    };
    std::map<std::string, std::vector<Times>> times_;
};

// Forwards to the reporter the flags chose and appends the ratios at the end.
class DisplayWithRatios : public benchmark::BenchmarkReporter {
public:
    explicit DisplayWithRatios(benchmark::BenchmarkReporter* inner) : inner_(inner) {}
    bool ReportContext(const Context& c) override { return inner_->ReportContext(c); }
    void ReportRuns(const std::vector<Run>& runs) override {
        book_.add(runs);
        inner_->ReportRuns(runs);
    }
    void Finalize() override {
        // Only now are both sides of each pair complete. The ratios must precede the inner
        // Finalize(), where the JSON reporter closes its document.
        auto extra = book_.ratios();
        if (!extra.empty()) inner_->ReportRuns(extra);
        inner_->Finalize();
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    RatioBook book_;
};

// The file reporter (JSON or console): the library points its own stream at the --benchmark_out file.
template <class Base>
class FileWithRatios : public Base {
public:
    using Base::Base;
    void ReportRuns(const std::vector<Run>& runs) override {
        book_.add(runs);
        Base::ReportRuns(runs);
    }
    void Finalize() override {
        auto extra = book_.ratios();
        if (!extra.empty()) Base::ReportRuns(extra);
        Base::Finalize();
    }

private:
    RatioBook book_;
};

// Returns the value of the last "flag=value" argument, or an empty string. Requiring '=' right
// after the name keeps "--benchmark_out" from matching "--benchmark_out_format=json".
std::string flagValue(int argc, char** argv, std::string_view flag) {
    std::string value;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.size() > flag.size() && a.substr(0, flag.size()) == flag && a[flag.size()] == '=')
            value = std::string(a.substr(flag.size() + 1));
    }
    return value;
}

}  // namespace

void addRatio(std::string name, std::string numerator, std::string denominator, bool realTime) {
    pairs().push_back({std::move(name), std::move(numerator), std::move(denominator), realTime});
}

int runBenchmarks(int argc, char** argv) {
    // Read before Initialize, which takes the flags it knows out of argv.
    const std::string out = flagValue(argc, argv, "--benchmark_out");
    const std::string outFormat = flagValue(argc, argv, "--benchmark_out_format");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Created after Initialize(), because the default reporter follows --benchmark_format.
    DisplayWithRatios display(benchmark::CreateDefaultDisplayReporter());
    std::unique_ptr<benchmark::BenchmarkReporter> file;
    if (!out.empty()) {
        // CSV (deprecated upstream) is left to the library's own reporter, without the ratios.
        if (outFormat == "csv") {
        } else if (outFormat == "console") file = std::make_unique<FileWithRatios<benchmark::ConsoleReporter>>(benchmark::ConsoleReporter::OO_None);
        else file = std::make_unique<FileWithRatios<benchmark::JSONReporter>>();
    }
    // `file` is null without --benchmark_out and for CSV, where the library makes its own
    // reporter.
    benchmark::RunSpecifiedBenchmarks(&display, file.get());
    benchmark::Shutdown();
    return 0;
}

}  // namespace wsbench
