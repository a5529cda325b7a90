// The audio-insert benchmark for 32-bit Windows, run under Wine: each kernel
// beside its baseline in one process, timed in batches with
// QueryPerformanceCounter, reported as ratios of medians. One thread.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "insert_kernels.h"

namespace {

constexpr int REPETITIONS = 31;
// The counter ticks at 100 ns under Wine: a batch lasts milliseconds.
constexpr int CALLS_PER_BATCH = 500;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Kernel>
double SecondsPerCall(Kernel kernel) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int call = 0; call < CALLS_PER_BATCH; ++call) {
        kernel();
    }
    QueryPerformanceCounter(&stop);
    return Seconds(start, stop, frequency) / CALLS_PER_BATCH;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Kernel and baseline alternate batch by batch, so drift of the machine falls on both.
template <typename Kernel, typename Baseline>
void ReportRatio(const char* what, Kernel kernel, Baseline baseline, double target) {
    kernel();
    baseline();
    std::vector<double> kernelTimes;
    std::vector<double> baselineTimes;
    for (int repetition = 0; repetition < REPETITIONS; ++repetition) {
        kernelTimes.push_back(SecondsPerCall(kernel));
        baselineTimes.push_back(SecondsPerCall(baseline));
    }
    const double kernelMedian = Median(kernelTimes);
    const double baselineMedian = Median(baselineTimes);
    std::printf("%-42s %6.3f  (target <= %.2f)   %9.1f ns / %9.1f ns\n", what, kernelMedian / baselineMedian, target,
                kernelMedian * 1e9, baselineMedian * 1e9);
}

}  // namespace

int main() {
    InsertBench narrow;
    InsertBench wide;
    SetUpInsertBench(&narrow, 22);
    SetUpInsertBench(&wide, 128);
    SineRenderer renderer{};
    SetUpSineRenderer(&renderer, &narrow.app, BENCH_SAMPLE_RATE);

    std::printf("Ratios of medians of %d repetitions of %d calls, i686:\n", REPETITIONS, CALLS_PER_BATCH);
    ReportRatio(
        "input command 22 ch / memcpy 22 ch", [&] { RunInputCommand(&narrow); }, [&] { CopyEveryChannel(&narrow); },
        1.05);
    ReportRatio(
        "input command 128 ch / memcpy 128 ch", [&] { RunInputCommand(&wide); }, [&] { CopyEveryChannel(&wide); },
        1.05);
    ReportRatio(
        "RenderTone 512 / memcpy 2 x 512 floats", [&] { RunRenderTone(&narrow); }, [&] { CopyTwoChannels(&narrow); },
        1.5);
    ReportRatio(
        "RenderTone 512 / std::sin renderer 512", [&] { RunRenderTone(&narrow); },
        [&] { RunSineRenderer(&renderer, &narrow); }, 0.03);

    TearDownInsertBench(&narrow);
    TearDownInsertBench(&wide);
    return 0;
}
