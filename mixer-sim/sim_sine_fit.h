// A buffer of samples fitted to a sine of known frequency, for clients that
// play a tone of their own: its amplitude, how far its phase lies from the one
// predicted, and how far its worst sample lies from the sine. Simulator audio
// thread.
#pragma once

#include <cstdint>

constexpr double TWO_PI = 6.283185307179586;

// The tolerances that the simulator holds a client's own tone to.
constexpr double SIM_TONE_LEVEL_TOLERANCE_DB = 0.05;      // the fitted peak against the level asked for
constexpr double SIM_TONE_FREQUENCY_TOLERANCE_HZ = 0.01;  // the phase's advance over each buffer
constexpr double SIM_TONE_DEVIATION_DB = -60.0;          // each sample from the fitted sine, against the peak asked for
constexpr double SIM_TONE_PHASE_ROUNDING_CYCLES = 1e-6;  // what a phase kept in float between buffers may lose
constexpr int32_t SIM_TONE_MIN_FIT_SAMPLES = 16;         // below this a buffer is held to the predicted sine itself

struct SineFit {
    bool fitted;              // false: too few samples, or a frequency the buffer cannot tell from 0
    double amplitude;         // the peak of the best sine
    double phaseShift;        // its phase less the predicted one, in cycles, within a half cycle
    double largestDeviation;  // of any sample from the best sine; NaN or infinity when a sample is
};

// The best sine of step cycles per sample through the count samples, phase
// startPhase (cycles) at the first one predicted: least squares on the sine
// and the cosine at the predicted phase.
SineFit FitSine(const float* samples, int32_t count, double startPhase, double step);

// The largest deviation of the samples from amplitude * sin(2 pi (startPhase + k step)).
double DeviationFromSine(const float* samples, int32_t count, double startPhase, double step, double amplitude);
