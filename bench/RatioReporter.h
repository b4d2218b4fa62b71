// Google Benchmark's console table, then the ratios ours / anchor of the same
// run. Every benchmark stands for its median: the median of its repetitions
// when the run has some (--benchmark_repetitions=N), else its one run. A
// benchmark is named by its function and its arguments, as in
// "Ours_ParseJSONValue/1000"; times are in the benchmark's own unit.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
  public:
    struct TFigures {
        double real = 0;
        double cpu = 0;
        std::map<std::string, double> counters;
        bool median = false;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (Failed(run)) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            TFigures& figures = figures_[NameOf(run)];
            if (median || (run.run_type == Run::RT_Iteration && !figures.median)) {
                figures = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), {}, median};
                for (const auto& [name, counter] : run.counters) {
                    figures.counters[name] = counter.value;
                }
            }
        }
    }

    // The figures of a benchmark, or nullptr when it did not run (filtered
    // out, or failed).
    const TFigures* Find(const std::string& name) const {
        const auto found = figures_.find(name);
        return found == figures_.end() ? nullptr : &found->second;
    }

    // "ratio <ours> / <anchor>[ at <at>]: <x> real, <y> cpu", when both ran.
    void PrintRatio(const std::string& ours, const std::string& anchor,
                    const std::string& at = {}) const {
        const TFigures* o = Find(ours);
        const TFigures* a = Find(anchor);
        if (!o || !a || a->real <= 0 || a->cpu <= 0) {
            return;
        }
        const std::string where = at.empty() ? std::string() : " at " + at;
        std::printf("ratio %s / %s%s: %.2f real, %.2f cpu\n", ours.c_str(), anchor.c_str(),
                    where.c_str(), o->real / a->real, o->cpu / a->cpu);
    }

  private:
    // A run that failed or was skipped has no figures. Google Benchmark 1.8
    // replaced the flag error_occurred with the field skipped.
    template <class TRun>
    static bool Failed(const TRun& run) {
        if constexpr (requires { run.skipped; }) {
            return run.skipped != decltype(run.skipped){};
        } else {
            return run.error_occurred;
        }
    }

    static std::string NameOf(const Run& run) {
        const benchmark::BenchmarkName& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }

    std::map<std::string, TFigures> figures_;
};
