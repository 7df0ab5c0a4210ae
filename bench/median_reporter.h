// The reporter both benchmark programs end with: the console's lines, and
// each benchmark's median kept for the ratios printed after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps the median real time of every benchmark (the single time when it
// ran without repetitions) for the ratios.
class median_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median_ns;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            const double ns = r.GetAdjustedRealTime() * time_unit_ns(r.time_unit);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median_ns[name] = ns;
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                median_ns[name] = ns;
        }
    }

private:
    static double time_unit_ns(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
};
