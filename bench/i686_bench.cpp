// The audio-insert benchmark for 32-bit Windows, run under Wine: first checks
// that the kernels are right as this compiler built them for this target, then
// each kernel beside its baseline in one process, timed in batches with
// QueryPerformanceCounter, reported as ratios of medians. One thread.
// With --check only the checks run.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/tone.h"
#include "insert_kernels.h"
#include "tests/support/tone_reference.h"

namespace {

constexpr int REPETITIONS = 31;
// The counter ticks at 100 ns under Wine: a batch lasts milliseconds.
constexpr int CALLS_PER_BATCH = 500;
constexpr int OPEN_REPETITIONS = 15;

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

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The renderer as a plain per-sample loop, against which the blocked one that
// this target's compiler vectorised must agree bit for bit.
bool RendersLikeThePerSampleLoop(AppState* app, int32_t start, int32_t count) {
    std::vector<float> left(count);
    std::vector<float> right(count);
    app->tone.wavePosition = start;
    RenderTone(app, left.data(), right.data(), count);
    int32_t position = start;
    for (int32_t j = 0; j < count; ++j) {
        const float expected = app->tone.toneGain * app->tone.waveTable[position];
        if (Bits(left[j]) != Bits(expected) || Bits(right[j]) != Bits(expected)) {
            return false;
        }
        if (++position >= app->tone.waveLength) {
            position = 0;
        }
    }
    return app->tone.wavePosition == position;
}

int CheckRenderTone() {
    int failures = 0;
    const int32_t rates[] = {1, 7, 528, 44100, 48000};
    const int32_t counts[] = {1, 3, 8, 17, 64, 511, 512, 4096};
    for (int32_t rate : rates) {
        AppState app{};
        InitTone(&app);
        BuildWaveTable(&app, rate);
        const int32_t starts[] = {0, rate / 2, rate > 9 ? rate - 9 : 0, rate - 1};
        for (int32_t start : starts) {
            for (int32_t count : counts) {
                if (!RendersLikeThePerSampleLoop(&app, start, count)) {
                    std::printf("FAILED: RenderTone differs at rate %d, start %d, count %d\n", rate, start, count);
                    ++failures;
                }
            }
        }
        FreeWaveTable(&app);
    }
    return failures;
}

// On a 32-bit target 4 bytes per sample of these rates overflow size_t: no table,
// and silence, rather than a short block written far past its end.
int CheckTableSizeGuard() {
    int failures = 0;
    for (int32_t rate : {0x40000000, 0x40000001, 0x7FFFFFFF}) {
        AppState app{};
        InitTone(&app);
        BuildWaveTable(&app, rate);
        float left = 1.0f;
        float right = 1.0f;
        RenderTone(&app, &left, &right, 1);
        if (app.tone.waveTable != nullptr || Bits(left) != 0 || Bits(right) != 0) {
            std::printf("FAILED: a rate of %d made a table\n", rate);
            ++failures;
        }
        FreeWaveTable(&app);
    }
    return failures;
}

// The table as this target's compiler and C library build it: every entry
// within one float ulp of the sine of its exact phase, taken in long double.
int CheckWaveTable() {
    int failures = 0;
    for (int32_t rate : {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 44101, 383997}) {
        AppState app{};
        InitTone(&app);
        UseTestTone(&app);
        BuildWaveTable(&app, rate);
        const int64_t cycles = static_cast<int64_t>(TEST_TONE_FREQUENCY_HZ);
        int64_t worstUlps = 0;
        for (int32_t i = 0; i < rate; ++i) {
            worstUlps = std::max(worstUlps, FloatUlpsApart(app.tone.waveTable[i], NearestToneEntry(cycles, rate, i)));
        }
        if (worstUlps > 1) {
            std::printf("FAILED: the table at rate %d is %d ulps off\n", rate, static_cast<int>(worstUlps));
            ++failures;
        }
        FreeWaveTable(&app);
    }
    return failures;
}

// Pass-through channels must keep every bit, signalling NaNs included, which an
// x87 load and store would quiet.
int CheckPassThroughBits() {
    InsertBench bench;
    SetUpInsertBench(&bench, 22);
    const uint32_t awkward[] = {0x7F800001, 0xFFA00001, 0x7FC00001, 0x00000001, 0x80000000, 0x7F800000};
    for (int32_t sample = 0; sample < BENCH_SAMPLE_COUNT; ++sample) {
        std::memcpy(&bench.inputs[0][sample], &awkward[sample % 6], sizeof(float));
    }
    RunInputCommand(&bench);
    const int failures =
        std::memcmp(bench.outputs[0].data(), bench.inputs[0].data(), BENCH_SAMPLE_COUNT * sizeof(float)) != 0;
    if (failures != 0) {
        std::printf("FAILED: a pass-through channel lost bits\n");
    }
    TearDownInsertBench(&bench);
    return failures;
}

// One call, timed on its own: an open lasts far longer than the counter's tick.
template <typename Kernel>
double SecondsOfOneCall(Kernel kernel) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    kernel();
    QueryPerformanceCounter(&stop);
    return Seconds(start, stop, frequency);
}

void PrintOpenRatio(const char* what, int32_t rate, double open, double baseline, double target) {
    char label[64];
    std::snprintf(label, sizeof label, "open %d Hz / %s", rate, what);
    std::printf("%-42s %6.3f  (target <= %.2f)   %9.1f us / %9.1f us\n", label, open / baseline, target, open * 1e6,
                baseline * 1e6);
}

// The stream-open command at each rate against the libm loop of the same
// second of tone and against the period of one 512-sample buffer. Each open on
// a closed stream, as the library sends it; open and loop alternate.
void ReportOpenRatios() {
    std::printf("Ratios of medians of %d stream opens, i686:\n", OPEN_REPETITIONS);
    for (int32_t rate : {44100, 48000, 96000, 192000}) {
        AppState app{};
        InitTone(&app);
        SineLoop loop{};
        SetUpSineLoop(&loop, &app, rate);
        RunOpenCommand(&app, rate);
        RunSineLoop(&loop);
        std::vector<double> openTimes;
        std::vector<double> loopTimes;
        for (int repetition = 0; repetition < OPEN_REPETITIONS; ++repetition) {
            RunCloseCommand(&app);
            openTimes.push_back(SecondsOfOneCall([&] { RunOpenCommand(&app, rate); }));
            loopTimes.push_back(SecondsOfOneCall([&] { RunSineLoop(&loop); }));
        }
        RunCloseCommand(&app);
        const double open = Median(openTimes);
        const double period = static_cast<double>(BENCH_SAMPLE_COUNT) / static_cast<double>(rate);
        PrintOpenRatio("std::sin loop", rate, open, Median(loopTimes), 0.1);
        PrintOpenRatio("512-sample period", rate, open, period, 0.25);
    }
}

void ReportTimings() {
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
    ReportOpenRatios();
}

}  // namespace

int main(int argc, char** argv) {
    const int failures = CheckRenderTone() + CheckTableSizeGuard() + CheckWaveTable() + CheckPassThroughBits();
    std::printf("i686 checks of the kernels: %s\n", failures == 0 ? "all passed" : "FAILED");
    if (failures != 0) {
        return 1;
    }
    if (argc < 2 || std::strcmp(argv[1], "--check") != 0) {
        ReportTimings();
    }
    return 0;
}
