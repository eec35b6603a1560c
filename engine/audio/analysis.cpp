/*
 * Reduces a run of samples to its peak, mean, loudness and share of energy above 300 Hz. Both
 * public functions hand a sample getter to one template, which passes over the data twice: first
 * for peak and mean, then, with the mean removed, through the filters. The squared K-weighted
 * samples then feed a sliding window whose loudest position sets the loudness.
 */
#include "engine/audio/analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ws {

namespace {

// A second-order filter that remembers its last two inputs and outputs, so samples must go through
// in order and each signal needs a fresh copy.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of ITU-R BS.1770 K-weighting, made for any rate.
Biquad kShelf(int rate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(std::numbers::pi * f0 / rate), vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2 * (k * k - 1) / a0;
    f.a2 = (1 - k / q + k * k) / a0;
    return f;
}

// The gain is 0 at 0 Hz and 1 at half the sample rate. `q` sets how the curve bends around f0.
Biquad highpass(int rate, double f0, double q) {
    double w = 2 * std::numbers::pi * f0 / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    Biquad f;
    f.b0 = (1 + c) / 2 / a0;
    f.b1 = -(1 + c) / a0;
    f.b2 = (1 + c) / 2 / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

template <class Get>
SoundMeasure measure(std::size_t n, int rate, Get sample) {
    SoundMeasure m;
    if (n == 0) return m;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = sample(i);
        sum += x;
        m.peak = std::max(m.peak, float(std::abs(x)));
    }
    double dc = sum / double(n);
    m.dc = float(dc);

    Biquad shelf = kShelf(rate), rlb = highpass(rate, 38.13547087602444, 0.5003270373238773);
    Biquad band = highpass(rate, 300, std::numbers::sqrt2 / 2);
    std::vector<double> weighted(n);
    double all = 0, high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = sample(i) - dc;
        double k = rlb(shelf(x));
        weighted[i] = k * k;
        double h = band(x);
        all += x * x;
        high += h * h;
    }
    m.above300Hz = all > 0 ? float(std::min(1.0, high / all)) : 0.0f;

    // At 48000 Hz the window is 4800 samples and the hop 1200. The divisor stays the full window
    // even for shorter clips.
    const std::size_t window = std::size_t(rate) / 10, hop = std::size_t(rate) / 40;
    double best = 0, acc = 0;
    // A running sum over the window, read every hop.
    for (std::size_t i = 0; i < n + window; ++i) {
        if (i < n) acc += weighted[i];
        if (i >= window && i - window < n) acc -= weighted[i - window];
        bool full = i + 1 >= window;
        if ((full && (i + 1 - window) % hop == 0) || i + 1 == n) best = std::max(best, acc / double(window));
    }
    // The threshold keeps log10 away from 0 for silence.
    m.loudness = best > 1e-12 ? float(-0.691 + 10 * std::log10(best)) : -120.0f;
    return m;
}

}  // namespace

SoundMeasure measureSound(std::span<const float> mono, int sampleRate) {
    return measure(mono.size(), sampleRate, [&](std::size_t i) { return double(mono[i]); });
}

SoundMeasure measureChannel(std::span<const float> interleaved, int channels, int channel, int sampleRate) {
    // Integer division drops an incomplete last frame: 7 samples in 2 channels make 3 frames.
    // `channels` must not be 0.
    return measure(interleaved.size() / std::size_t(channels), sampleRate,
                   [&](std::size_t i) { return double(interleaved[i * std::size_t(channels) + std::size_t(channel)]); });
}

}  // namespace ws
