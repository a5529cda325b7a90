// The tone generator: defaults, the wave table against sines worked out here
// by other means, and the renderer, checked by bit pattern. Runs on the test
// thread only.
#include "audio/tone.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/app_state.h"
#include "tone_reference.h"
#include "worked_out_sines.h"

namespace {

constexpr uint32_t GUARD_BITS = 0x7FC0BEEF;  // a quiet NaN no renderer writes

uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

std::vector<float> Guarded(size_t count) {
    return std::vector<float>(count, std::bit_cast<float>(GUARD_BITS));
}

// The renderer as a plain per-sample loop, one product rounded once per sample.
struct ReferenceTone {
    const float* table;
    int32_t length;
    int32_t position;
    float gain;

    void Render(float* left, float* right, int32_t count) {
        for (int32_t j = 0; j < count; ++j) {
            const float sample = gain * table[position];
            left[j] = sample;
            right[j] = sample;
            ++position;
            if (position >= length) {
                position = 0;
            }
        }
    }
};

class ToneTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitTone(&app);
        UseTestTone(&app);
    }
    void TearDown() override {
        FreeWaveTable(&app);
    }

    // Renders count samples into fresh guarded buffers and checks that both
    // channels got the same bits.
    std::vector<float> Render(int32_t count) {
        std::vector<float> left = Guarded(count);
        std::vector<float> right = Guarded(count);
        RenderTone(&app, left.data(), right.data(), count);
        for (int32_t j = 0; j < count; ++j) {
            EXPECT_EQ(Bits(left[j]), Bits(right[j])) << "sample " << j;
        }
        return left;
    }

    AppState app{};
};

TEST(InitToneTest, SetsTheDefaultsOverWhateverWasThere) {
    AppState app{};
    float leftOver = 0.0f;
    app.tone.toneFrequency = 1.0f;
    app.tone.toneGain = 2.0f;
    app.link.selectedStrip.store(6);
    app.tone.waveTable = &leftOver;
    app.tone.waveLength = 44100;
    app.tone.wavePosition = 17;

    InitTone(&app);

    EXPECT_EQ(Bits(app.tone.toneFrequency), Bits(TONE_FREQUENCY_HZ));
    EXPECT_EQ(Bits(app.tone.toneGain), Bits(TONE_GAIN));
    EXPECT_EQ(app.link.selectedStrip.load(), 6) << "the selection is the panel's to reset";
    EXPECT_EQ(app.tone.waveTable, nullptr);
    EXPECT_EQ(app.tone.waveLength, 0);
    EXPECT_EQ(app.tone.wavePosition, 0);
}

// At 220 Hz, the fixture's tone.
TEST_F(ToneTest, RateOf880HasAQuarterCycleStep) {
    BuildWaveTable(&app, 880);

    ASSERT_NE(app.tone.waveTable, nullptr);
    EXPECT_EQ(app.tone.waveLength, 880);
    EXPECT_EQ(app.tone.wavePosition, 0);
    EXPECT_EQ(Bits(app.tone.waveTable[0]), 0x00000000u);
    EXPECT_EQ(Bits(app.tone.waveTable[1]), 0x3F800000u);
    EXPECT_EQ(Bits(app.tone.waveTable[3]), 0xBF800000u);

    app.tone.wavePosition = 1;
    EXPECT_EQ(Bits(Render(1)[0]), 0x3DCCCCCDu);
    EXPECT_EQ(app.tone.wavePosition, 2);
}

TEST_F(ToneTest, RateOf528EndsOnTheNegationOfTheSecondEntry) {
    BuildWaveTable(&app, 528);

    ASSERT_NE(app.tone.waveTable, nullptr);
    EXPECT_EQ(app.tone.waveLength, 528);
    EXPECT_EQ(Bits(app.tone.waveTable[1]), 0x3F000000u);
    EXPECT_EQ(Bits(app.tone.waveTable[3]), 0x3F800000u);
    EXPECT_EQ(Bits(app.tone.waveTable[527]), 0xBF000000u);
}

struct TableError {
    int64_t worstUlps;
    int32_t worstIndex;
};

// How far each entry of the table lies from the correctly rounded sine of its
// exact phase, in float ulps; cycles is the frequency modulo the rate.
TableError MeasureTableError(const AppState& app, int64_t cycles) {
    TableError error{0, -1};
    for (int32_t i = 0; i < app.tone.waveLength; ++i) {
        const int64_t ulps = FloatUlpsApart(app.tone.waveTable[i], NearestToneEntry(cycles, app.tone.waveLength, i));
        if (ulps > error.worstUlps) {
            error.worstUlps = ulps;
            error.worstIndex = i;
        }
    }
    return error;
}

// A fixed sequence of rates from 1 to 384 kHz (splitmix64 from a fixed seed).
std::vector<int32_t> FuzzedRates(size_t count) {
    uint64_t state = 0x5EED0022u;
    std::vector<int32_t> rates;
    while (rates.size() < count) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
        mixed ^= mixed >> 31;
        rates.push_back(1 + static_cast<int32_t>(mixed % 384000u));
    }
    return rates;
}

// The entries of 220 Hz repeat every rate / gcd(220, rate) of them. The usual
// rates, with periods odd (44.1 kHz: 2205), twice an odd number (88.2 kHz:
// 4410) and a multiple of 4 (48 kHz: 2400); rates that divide 220 (period 1),
// 440 and 24 (periods 2 and 6), rates below 220, rates that share no divisor
// with 220 (no entry repeats: 44101, 383997); then fuzzed rates.
std::vector<int32_t> RatesFor220() {
    std::vector<int32_t> rates = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 1,
                                  2,    4,     5,     11,    110,   220,   440,   24,     3,      7,
                                  219,  221,   441,   528,   880,   1386,  44101, 44102,  383997, 384000};
    for (int32_t rate : FuzzedRates(24)) {
        rates.push_back(rate);
    }
    return rates;
}

// The builder takes any whole frequency it is given: the tone's, and others,
// negative, zero, at or above the rate, beyond any integer type. Each entry
// follows its exact phase, within one float ulp of its correctly rounded sine.
TEST_F(ToneTest, EveryEntryOfAWholeFrequencyIsWithinOneUlpOfTheSineOfItsExactPhase) {
    struct Case {
        float frequency;
        std::vector<int32_t> rates;
    };
    const std::vector<int32_t> someRates = {48000, 44100, 9973};
    const Case cases[] = {
        {220.0f, RatesFor220()}, {0.0f, someRates},     {1.0f, someRates},        {440.0f, someRates},
        {997.0f, someRates},     {24000.0f, someRates}, {47999.0f, someRates},    {48000.0f, someRates},
        {96011.0f, someRates},   {-220.0f, someRates},  {16777216.0f, someRates}, {1e30f, someRates},
        {-1e30f, someRates},
    };
    for (const Case& each : cases) {
        for (int32_t rate : each.rates) {
            app.tone.toneFrequency = each.frequency;
            BuildWaveTable(&app, rate);
            ASSERT_NE(app.tone.waveTable, nullptr);
            const long double cycles =
                std::fmod(static_cast<long double>(each.frequency), static_cast<long double>(rate));
            const TableError error = MeasureTableError(app, static_cast<int64_t>(cycles < 0 ? cycles + rate : cycles));
            EXPECT_LE(error.worstUlps, 1) << "frequency " << each.frequency << ", rate " << rate << ", entry "
                                          << error.worstIndex << ": " << app.tone.waveTable[error.worstIndex];
        }
    }
}

// The long-double reference and the table against sines that bc worked out to
// 70 digits: the reference rounds to the same floats, the table lies within
// one float ulp of them.
TEST_F(ToneTest, TheReferenceAndTheTableAgreeWithSinesWorkedOutToSeventyDigits) {
    app.tone.toneFrequency = static_cast<float>(WORKED_OUT_CYCLES);
    int32_t builtFor = 0;
    for (const WorkedOutSine& each : WORKED_OUT_SINES) {
        SCOPED_TRACE("rate " + std::to_string(each.rate) + ", entry " + std::to_string(each.index));
        if (each.rate != builtFor) {
            BuildWaveTable(&app, each.rate);
            builtFor = each.rate;
        }
        ASSERT_NE(app.tone.waveTable, nullptr);
        EXPECT_EQ(FloatUlpsApart(NearestToneEntry(WORKED_OUT_CYCLES, each.rate, each.index), each.sine), 0);
        EXPECT_LE(FloatUlpsApart(app.tone.waveTable[each.index], each.sine), 1);
    }
}

// The sine of (frequency * index mod rate) / rate of a cycle, in long double:
// frequency * index is exact in its 64-bit mantissa, and so is fmod.
long double SineOfExactPhase(float frequency, int32_t rate, int32_t index) {
    constexpr long double TWO_PI_EXTENDED = 6.283185307179586476925286766559005768L;
    const long double cycles = std::fmod(static_cast<long double>(frequency) * index, static_cast<long double>(rate));
    return std::sin(TWO_PI_EXTENDED * (cycles / rate));
}

// A frequency that is not whole has no exact phase to work from in integers:
// each entry's phase is its own product of the index and a step in double,
// formed afresh. Its sine is then within one float ulp of the sine of the
// exact phase, plus what four roundings of 2^-53 of the phase move it by. A
// phase added up step by step, or taken in float, moves entries far more.
// Frequencies that are not finite give no number at all.
TEST_F(ToneTest, EachEntryOfAFrequencyThatIsNotWholeFollowsItsOwnPhase) {
    const float frequencies[] = {220.5f, 0.25f, 1e-3f, 19999.9f, -3.5f, 440.00003f};
    for (float frequency : frequencies) {
        for (int32_t rate : {44100, 48000, 96000}) {
            app.tone.toneFrequency = frequency;
            BuildWaveTable(&app, rate);
            ASSERT_NE(app.tone.waveTable, nullptr);
            int mismatches = 0;
            for (int32_t i = 0; i < rate; ++i) {
                const long double exact = SineOfExactPhase(frequency, rate, i);
                const long double phase = std::fabs(6.283185307179586L * frequency * i / rate);
                const float nearest = static_cast<float>(std::fabs(exact));
                const long double ulp = std::nextafter(nearest, 2.0f) - nearest;
                const long double allowed = ulp + 4.0L * std::ldexp(1.0L, -53) * phase;
                if (std::fabs(app.tone.waveTable[i] - exact) > allowed && ++mismatches <= 3) {
                    ADD_FAILURE() << "frequency " << frequency << ", rate " << rate << ", entry " << i << ": "
                                  << app.tone.waveTable[i] << " for " << static_cast<double>(exact);
                }
            }
            EXPECT_EQ(mismatches, 0) << "frequency " << frequency << ", rate " << rate;
        }
    }
    for (float frequency : {INFINITY, -INFINITY, NAN}) {
        app.tone.toneFrequency = frequency;
        BuildWaveTable(&app, 48000);
        ASSERT_NE(app.tone.waveTable, nullptr);
        for (int32_t i : {0, 1, 47999}) {
            EXPECT_TRUE(std::isnan(app.tone.waveTable[i])) << "frequency " << frequency << ", entry " << i;
        }
    }
}

TEST_F(ToneTest, RenderingAcrossTheEndWrapsToEntryZero) {
    BuildWaveTable(&app, 528);
    ASSERT_NE(app.tone.waveTable, nullptr);
    app.tone.wavePosition = 518;

    const std::vector<float> samples = Render(20);

    for (int32_t j = 0; j < 20; ++j) {
        const int32_t entry = j < 10 ? 518 + j : j - 10;
        EXPECT_EQ(Bits(samples[j]), Bits(app.tone.toneGain * app.tone.waveTable[entry])) << "sample " << j;
    }
    EXPECT_EQ(app.tone.wavePosition, 10);
}

TEST_F(ToneTest, TwoHalfBuffersContinueTheWaveOfOneWholeBuffer) {
    BuildWaveTable(&app, 48000);
    const std::vector<float> whole = Render(512);
    BuildWaveTable(&app, 48000);
    std::vector<float> halves = Render(256);
    const std::vector<float> second = Render(256);
    halves.insert(halves.end(), second.begin(), second.end());

    ASSERT_EQ(halves.size(), whole.size());
    for (size_t j = 0; j < whole.size(); ++j) {
        EXPECT_EQ(Bits(halves[j]), Bits(whole[j])) << "sample " << j;
    }
    EXPECT_EQ(app.tone.wavePosition, 512);
}

// A position outside the table must not stall the audio thread: the wave
// starts again at entry 0 and the buffer is filled as usual.
TEST_F(ToneTest, APositionOutsideTheTableStartsAgainAtEntryZero) {
    BuildWaveTable(&app, 528);
    ASSERT_NE(app.tone.waveTable, nullptr);
    for (int32_t outside : {528, 529, 100000, INT32_MAX, -1, INT32_MIN}) {
        app.tone.wavePosition = outside;

        const std::vector<float> samples = Render(20);

        for (int32_t j = 0; j < 20; ++j) {
            EXPECT_EQ(Bits(samples[j]), Bits(app.tone.toneGain * app.tone.waveTable[j]))
                << "position " << outside << " sample " << j;
        }
        EXPECT_EQ(app.tone.wavePosition, 20) << "position " << outside;
    }
}

TEST_F(ToneTest, ACountOfZeroOrLessWritesNothing) {
    BuildWaveTable(&app, 48000);
    app.tone.wavePosition = 100;
    for (int32_t count : {0, -1, -512}) {
        std::vector<float> left = Guarded(4);
        std::vector<float> right = Guarded(4);
        RenderTone(&app, left.data(), right.data(), count);
        for (size_t j = 0; j < left.size(); ++j) {
            EXPECT_EQ(Bits(left[j]), GUARD_BITS) << "count " << count;
            EXPECT_EQ(Bits(right[j]), GUARD_BITS) << "count " << count;
        }
        EXPECT_EQ(app.tone.wavePosition, 100) << "count " << count;
    }
}

TEST_F(ToneTest, ARebuiltTableStartsAgainAtEntryZero) {
    BuildWaveTable(&app, 880);
    Render(101);
    ASSERT_EQ(app.tone.wavePosition, 101);

    BuildWaveTable(&app, 880);

    EXPECT_EQ(app.tone.wavePosition, 0);
    EXPECT_EQ(Bits(Render(2)[1]), 0x3DCCCCCDu);  // entry 1 is 1.0
}

// Without a table that can be read (none was made, it was freed, the rate
// allowed none, or its length is not above 0) the renderer writes silence into
// both buffers and leaves the position as it found it.
TEST_F(ToneTest, WithoutAUsableTableTheRendererWritesSilenceAndKeepsThePosition) {
    struct Case {
        std::string name;
        std::function<void(AppState*)> leaveNoTable;
        int32_t count;
        int32_t position;  // before and after the rendering
        bool tableLeft = false;
    };
    std::vector<Case> cases = {
        {"no table was made",
         [](AppState* tone) {
             tone->tone.wavePosition = 7;
             tone->tone.waveLength = 48000;
         },
         64, 7},
        {"freed without a table", [](AppState* tone) { FreeWaveTable(tone); }, 1, 0},
        {"freed",
         [](AppState* tone) {
             BuildWaveTable(tone, 880);
             tone->tone.wavePosition = 1;
             FreeWaveTable(tone);
         },
         1, 1},
    };
    for (int32_t rate : {0, -1, -48000, INT32_MIN}) {
        cases.push_back({"a rate of " + std::to_string(rate),
                         [rate](AppState* tone) {
                             BuildWaveTable(tone, 48000);
                             BuildWaveTable(tone, rate);
                         },
                         8, 0});
    }
    for (int32_t length : {0, -1, INT32_MIN}) {
        cases.push_back({"a table with a length of " + std::to_string(length),
                         [length](AppState* tone) {
                             BuildWaveTable(tone, 528);
                             tone->tone.waveLength = length;
                             tone->tone.wavePosition = 3;
                         },
                         16, 3, true});
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        FreeWaveTable(&app);
        InitTone(&app);
        UseTestTone(&app);
        each.leaveNoTable(&app);
        EXPECT_EQ(app.tone.waveTable != nullptr, each.tableLeft);
        for (float sample : Render(each.count)) {
            EXPECT_EQ(Bits(sample), 0u);
        }
        EXPECT_EQ(app.tone.wavePosition, each.position);
    }
}

#if defined(__GLIBC__)
// Bytes the C heap has handed out, large blocks mapped on their own included.
size_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A stream that opens again without closing must not leave the old table behind.
// (Under the sanitizers, which keep their own heap, the leak check at exit sees it.)
TEST_F(ToneTest, BuildingOverATableReleasesTheOldOne) {
    constexpr int32_t rate = 192000;
    BuildWaveTable(&app, rate);
    const size_t inUseWithOneTable = HeapBytesInUse();

    for (int open = 0; open < 4; ++open) {
        BuildWaveTable(&app, rate);
    }

    EXPECT_LT(HeapBytesInUse(), inUseWithOneTable + rate * sizeof(float));
}
#endif

// The renderer writes in runs split at the wrap point; every sample, and the
// position it leaves, must be those of the plain per-sample loop.
TEST_F(ToneTest, RunsSplitAtTheWrapMatchThePerSampleLoopBitForBit) {
    const int32_t rates[] = {1, 2, 3, 7, 528, 880, 8000, 44100, 48000, 96000};
    const int32_t counts[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 64, 127, 256, 512, 1000, 4096};
    for (int32_t rate : rates) {
        BuildWaveTable(&app, rate);
        ASSERT_NE(app.tone.waveTable, nullptr);
        const int32_t positions[] = {0, 1, rate / 3, rate / 2, rate - 17, rate - 5, rate - 1};
        for (int32_t start : positions) {
            if (start < 0 || start >= rate) {
                continue;
            }
            for (int32_t count : counts) {
                app.tone.wavePosition = start;
                ReferenceTone reference{app.tone.waveTable, rate, start, app.tone.toneGain};
                std::vector<float> expectedLeft = Guarded(count);
                std::vector<float> expectedRight = Guarded(count);
                reference.Render(expectedLeft.data(), expectedRight.data(), count);
                std::vector<float> left = Guarded(count);
                std::vector<float> right = Guarded(count);

                RenderTone(&app, left.data(), right.data(), count);

                int mismatches = 0;
                for (int32_t j = 0; j < count; ++j) {
                    mismatches += Bits(left[j]) != Bits(expectedLeft[j]);
                    mismatches += Bits(right[j]) != Bits(expectedRight[j]);
                }
                EXPECT_EQ(mismatches, 0) << "rate " << rate << " start " << start << " count " << count;
                EXPECT_EQ(app.tone.wavePosition, reference.position)
                    << "rate " << rate << " start " << start << " count " << count;
            }
        }
    }
}

}  // namespace
