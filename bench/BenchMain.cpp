// Runs every benchmark, then sets the ways of drawing a frame side by side,
// from the same run on the same machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Whether a run was skipped or failed. Google Benchmark 1.8 turned a run's
// error_occurred flag into its skipped state; either one says so.
template <typename Run>
auto Skipped(const Run& run, int) -> decltype(static_cast<int>(run.skipped), bool()) {
    return static_cast<int>(run.skipped) != 0;
}

template <typename Run>
bool Skipped(const Run& run, long) {
    return run.error_occurred;
}

// The console table as usual, keeping each benchmark's times for the summary.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        // Repeated, a benchmark's median stands for it; run once, its only run does.
        for (const Run& run : reports) {
            if (Skipped(run, 0)) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                _times[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }

    bool Find(const std::string& name, double& real, double& cpu) const {
        const auto found = _times.find(name);
        if (found == _times.end()) return false;
        real = found->second.real;
        cpu = found->second.cpu;
        return true;
    }

private:
    struct Times {
        double real;
        double cpu;
    };
    std::map<std::string, Times> _times;
};

void PrintFrameComparison(const KeepingReporter& reporter) {
    struct Row {
        const char* name;
        const char* label;
        double real;
        double cpu;
    };
    Row rows[] = {{"Frame/Rectangles", "750 rectangles", 0, 0},
                  {"Frame/Quads", "one array of the same quads", 0, 0},
                  {"Frame/Runs", "one array of runs (the game)", 0, 0}};
    for (Row& row : rows)
        if (!reporter.Find(row.name, row.real, row.cpu)) return;
    std::printf("\nOne whole frame, drawn three ways (microseconds; ratio = rectangles / this way):\n");
    std::printf("  %-30s %9s %9s %9s %9s\n", "", "wall", "CPU", "wall x", "CPU x");
    for (const Row& row : rows)
        std::printf("  %-30s %9.1f %9.1f %8.1fx %8.1fx\n", row.label, row.real, row.cpu, rows[0].real / row.real,
                    rows[0].cpu / row.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    // The ways of drawing are compared side by side, so by default their runs
    // take turns and repeat; flags given on the command line still win.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, repetitions, aggregates});
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    KeepingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintFrameComparison(reporter);
    benchmark::Shutdown();
    return 0;
}
