// A buffer fitted to a sine of known frequency. Simulator audio thread.
#include "sim_sine_fit.h"

#include <cmath>

namespace {

// Below this the sine and the cosine over the buffer are too alike to part.
constexpr double SMALLEST_DETERMINANT = 1e-9;

double SineAt(double startPhase, double step, int32_t k) {
    return std::sin(TWO_PI * (startPhase + step * k));
}

double CosineAt(double startPhase, double step, int32_t k) {
    return std::cos(TWO_PI * (startPhase + step * k));
}

}  // namespace

// Solves the two normal equations of the least squares by Cramer's rule. An unfitted result holds
// zeros, so look at fitted before the other fields.
SineFit FitSine(const float* samples, int32_t count, double startPhase, double step) {
    SineFit fit{false, 0.0, 0.0, 0.0};
    if (count < SIM_TONE_MIN_FIT_SAMPLES) {
        return fit;
    }
    double sineSquares = 0.0;
    double cosineSquares = 0.0;
    double sineCosine = 0.0;
    double alongSine = 0.0;
    double alongCosine = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const double s = SineAt(startPhase, step, k);
        const double c = CosineAt(startPhase, step, k);
        const double x = samples[k];
        sineSquares += s * s;
        cosineSquares += c * c;
        sineCosine += s * c;
        alongSine += x * s;
        alongCosine += x * c;
    }
    const double determinant = sineSquares * cosineSquares - sineCosine * sineCosine;
    const double scale = (sineSquares + cosineSquares) * (sineSquares + cosineSquares);
    // Each sample adds 1 to the two sums of squares together, so scale is count squared and the
    // limit holds for any length. 16 samples over one cycle give 8 * 8 - 0 = 64 against 2.56e-7,
    // while a step of 0 gives about 0. The negated comparison also turns away a NaN.
    if (!(determinant > SMALLEST_DETERMINANT * scale)) {
        return fit;
    }
    // x = a sin + b cos = A sin(phase + shift), with A cos(shift) = a and A sin(shift) = b.
    const double a = (alongSine * cosineSquares - alongCosine * sineCosine) / determinant;
    const double b = (alongCosine * sineSquares - alongSine * sineCosine) / determinant;
    double largest = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const double deviation =
            std::fabs(samples[k] - a * SineAt(startPhase, step, k) - b * CosineAt(startPhase, step, k));
        // A NaN replaces the largest value and then stays, since no later deviation compares
        // greater than it.
        largest = deviation > largest || std::isnan(deviation) ? deviation : largest;
    }
    fit.fitted = true;
    // For example, a = 0.3 and b = 0.4 give an amplitude of 0.5 and a shift of about 0.148 cycles.
    fit.amplitude = std::hypot(a, b);
    fit.phaseShift = std::atan2(b, a) / TWO_PI;
    fit.largestDeviation = largest;
    return fit;
}

// Nothing is fitted here, so an error in level or phase counts as deviation too. With no samples
// the result is 0.
double DeviationFromSine(const float* samples, int32_t count, double startPhase, double step, double amplitude) {
    double largest = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const double deviation = std::fabs(samples[k] - amplitude * SineAt(startPhase, step, k));
        largest = deviation > largest || std::isnan(deviation) ? deviation : largest;
    }
    return largest;
}
