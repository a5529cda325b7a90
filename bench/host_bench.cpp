// Host benchmark of the audio insert: each kernel beside its baseline, timed by
// Google Benchmark in one run, then reported as ratios of medians. One thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "insert_kernels.h"

namespace {

// Odd, so that the median is the time of one actual repetition, the 8th of 15 in order.
constexpr int REPETITIONS = 15;
constexpr double SECONDS_PER_REPETITION = 0.05;

// The kernel is a template argument, so each registration below gets its own timing function. Only
// the range-for over state is timed; opening the stream and filling the buffers happen before it.
template <void (*Kernel)(InsertBench*)>
void TimeKernel(benchmark::State& state) {
    InsertBench bench;
    SetUpInsertBench(&bench, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        Kernel(&bench);
        // Makes the compiler assume that the output buffers are read here, so it cannot drop the
        // kernel's stores as dead.
        benchmark::ClobberMemory();
    }
    TearDownInsertBench(&bench);
}

void TimeSineRenderer(benchmark::State& state) {
    InsertBench bench;
    SetUpInsertBench(&bench, static_cast<int32_t>(state.range(0)));
    SineRenderer renderer{};
    // Has to follow SetUpInsertBench, which sets the tone frequency and gain that are copied here.
    SetUpSineRenderer(&renderer, &bench.app, BENCH_SAMPLE_RATE);
    for (auto _ : state) {
        RunSineRenderer(&renderer, &bench);
        benchmark::ClobberMemory();
    }
    TearDownInsertBench(&bench);
}

// Each Arg is a channel count and becomes part of the key that main looks up: Arg(22) gives
// "input_command/22". A change to a Name or an Arg must be repeated there.
BENCHMARK(TimeKernel<RunInputCommand>)
    ->Name("input_command")
    ->Arg(22)
    ->Arg(128)
    ->Repetitions(REPETITIONS)
    ->MinTime(SECONDS_PER_REPETITION);
BENCHMARK(TimeKernel<CopyEveryChannel>)
    ->Name("memcpy_channels")
    ->Arg(22)
    ->Arg(128)
    ->Repetitions(REPETITIONS)
    ->MinTime(SECONDS_PER_REPETITION);
// The 22 only sizes the bench; the kernel renders 512 samples into two channels whatever the
// count.
BENCHMARK(TimeKernel<RunRenderTone>)
    ->Name("render_tone")
    ->Arg(22)
    ->Repetitions(REPETITIONS)
    ->MinTime(SECONDS_PER_REPETITION);
BENCHMARK(TimeKernel<CopyTwoChannels>)
    ->Name("memcpy_two_channels")
    ->Arg(22)
    ->Repetitions(REPETITIONS)
    ->MinTime(SECONDS_PER_REPETITION);
BENCHMARK(TimeSineRenderer)->Name("sin_renderer")->Arg(22)->Repetitions(REPETITIONS)->MinTime(SECONDS_PER_REPETITION);

// Keeps the console output and remembers the median time of every benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // The key is built from name and argument alone, since the full run name also
                // carries the repetition and minimum-time settings.
                medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
        // The base class prints the table, so without this call the console would show no results.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

void PrintRatio(const MedianReporter& reporter, const char* what, const std::string& kernel,
                const std::string& baseline, double target) {
    const auto kernelTime = reporter.medians.find(kernel);
    const auto baselineTime = reporter.medians.find(baseline);
    // A filter on the command line can leave either benchmark out; then there is no median to
    // divide by.
    if (kernelTime == reporter.medians.end() || baselineTime == reporter.medians.end()) {
        std::printf("%-52s not run\n", what);
        return;
    }
    std::printf("%-52s %6.3f  (target <= %.2f)\n", what, kernelTime->second / baselineTime->second, target);
}

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of kernels and baselines run shuffled, so that a slower spell
    // of the machine falls on both; arguments given on the command line win.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Goes right after the program name: flags are parsed in order and the last one wins, so the
    // user's must come later.
    arguments.insert(arguments.begin() + 1, interleave);
    int argumentCount = static_cast<int>(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of medians of %d repetitions, host:\n", REPETITIONS);
    // A target of 1.05 allows the kernel 5% more time than its baseline, and 0.03 asks for about
    // 33 times the speed. Targets are only printed; the exit code stays 0 when one is missed.
    PrintRatio(reporter, "input command 22 ch / memcpy 22 ch", "input_command/22", "memcpy_channels/22", 1.05);
    PrintRatio(reporter, "input command 128 ch / memcpy 128 ch", "input_command/128", "memcpy_channels/128", 1.05);
    PrintRatio(reporter, "RenderTone 512 / memcpy 2 x 512 floats", "render_tone/22", "memcpy_two_channels/22", 1.5);
    PrintRatio(reporter, "RenderTone 512 / std::sin renderer 512", "render_tone/22", "sin_renderer/22", 0.03);
    benchmark::Shutdown();
    return 0;
}
