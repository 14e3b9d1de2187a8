// Runs every benchmark, then sets the two ways of drawing a frame side by side,
// from the same run on the same machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The console table as usual, keeping each benchmark's times for the summary.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            // With repetitions only the aggregates may be reported: take their median.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            Times& times = _times[run.run_name.function_name];
            if (median) times.median = true, times.real.clear(), times.cpu.clear();
            if (median || !times.median) {
                times.real.push_back(run.GetAdjustedRealTime());
                times.cpu.push_back(run.GetAdjustedCPUTime());
            }
        }
    }

    // Median over repetitions; a single run is its own median.
    bool Median(const std::string& name, double& real, double& cpu) const {
        const auto found = _times.find(name);
        if (found == _times.end() || found->second.real.empty()) return false;
        real = MedianOf(found->second.real);
        cpu = MedianOf(found->second.cpu);
        return true;
    }

private:
    struct Times {
        bool median = false;
        std::vector<double> real;
        std::vector<double> cpu;
    };
    static double MedianOf(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, Times> _times;
};

void PrintFrameComparison(const KeepingReporter& reporter) {
    const char* const kEach = "Frame/Rectangles";
    const char* const kBatched = "Frame/Batched";
    double eachReal, eachCpu, batchedReal, batchedCpu;
    if (!reporter.Median(kEach, eachReal, eachCpu) || !reporter.Median(kBatched, batchedReal, batchedCpu)) return;
    std::printf("\nOne frame, 750 rectangles vs one batched vertex array (microseconds):\n");
    std::printf("  %-12s %10s %10s\n", "", "wall", "CPU");
    std::printf("  %-12s %10.1f %10.1f\n", "rectangles", eachReal, eachCpu);
    std::printf("  %-12s %10.1f %10.1f\n", "batched", batchedReal, batchedCpu);
    std::printf("  %-12s %9.1fx %9.1fx\n", "ratio", eachReal / batchedReal, eachCpu / batchedCpu);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    KeepingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintFrameComparison(reporter);
    benchmark::Shutdown();
    return 0;
}
