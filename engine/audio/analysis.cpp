/*
 * Turns sample buffers into numbers for loudness, spectral balance and timbre. Two paths run
 * through it. The time-domain one sends samples through recursive filters, squares the result and
 * slides a running sum over it, both for single clips and for the 3 s windows of a mix. The
 * spectral one cuts the sound into power-of-two frames, transforms them in place and adds up bin
 * powers. Functions share no state: filters and buffers are local to each call.
 */
#include "engine/audio/analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace ws {

namespace {

// Second-order filter with a0 already divided out; the defaults pass the input through unchanged.
// It remembers two inputs and two outputs, so each signal needs its own fresh instance, fed
// strictly in sample order.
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
    // Dividing by a0 keeps the gain at exactly 1 for 0 Hz and at vh, about 1.58 or 4 dB, at half
    // the sample rate.
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2 * (k * k - 1) / a0;
    f.a2 = (1 - k / q + k * k) / a0;
    return f;
}

// Serves both as the second K-weighting stage and as the 300 Hz split. The b coefficients sum to
// zero, so a constant input dies away, while the gain at half the sample rate is 1.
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

// Needs two passes, because the mean must be known before the filters run. `sample` is called
// twice for each index and must give the same value both times.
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
    // This q makes the filter 3 dB down at 300 Hz with a gradual slope, so the share is not a
    // sharp cut: energy a little under 300 Hz still counts in part.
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

    // At 48000 Hz the window is 4800 samples and the hop 1200.
    const std::size_t window = std::size_t(rate) / 10, hop = std::size_t(rate) / 40;
    double best = 0, acc = 0;
    // A running sum over the window, read every hop.
    for (std::size_t i = 0; i < n + window; ++i) {
        if (i < n) acc += weighted[i];
        if (i >= window && i - window < n) acc -= weighted[i - window];
        bool full = i + 1 >= window;
        // The second condition also reads the sum at the last sample, off the hop grid or before a
        // window has filled. A 2400-sample clip at 48 kHz is divided by 4800 all the same, so it
        // reads 3 dB under the same level held for a full window.
        if ((full && (i + 1 - window) % hop == 0) || i + 1 == n) best = std::max(best, acc / double(window));
    }
    m.loudness = best > 1e-12 ? float(-0.691 + 10 * std::log10(best)) : -120.0f;
    return m;
}

// In place, radix 2; `x.size()` a power of two.
void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        // Counts j upward in bit-reversed order by carrying from the top bit down: for n = 8, j
        // runs 4, 2, 6, 1 and so on.
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j) std::swap(x[i], x[j]);
    }
    // Merges transforms of length len / 2 into length len. Nothing is scaled by n, so bin powers
    // grow with the frame size.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double a = -2 * std::numbers::pi / double(len);
        const std::complex<double> w(std::cos(a), std::sin(a));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> t(1, 0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = x[i + k], v = x[i + k + len / 2] * t;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                t *= w;
            }
        }
    }
}

}  // namespace

std::vector<float> shortTermLoudness(std::span<const float> interleaved, int channels, int sampleRate, float hopSeconds) {
    const std::size_t frames = interleaved.size() / std::size_t(std::max(1, channels));
    const std::size_t window = std::size_t(sampleRate) * 3, hop = std::max<std::size_t>(1, std::size_t(hopSeconds * float(sampleRate)));
    std::vector<double> weighted(frames, 0.0);
    for (int c = 0; c < channels; ++c) {
        // Filters start afresh for each channel, or one channel's tail would leak into the next.
        Biquad shelf = kShelf(sampleRate), rlb = highpass(sampleRate, 38.13547087602444, 0.5003270373238773);
        for (std::size_t i = 0; i < frames; ++i) {
            double k = rlb(shelf(double(interleaved[i * std::size_t(channels) + std::size_t(c)])));
            // Channels are added after squaring, so opposite phases cannot cancel.
            weighted[i] += k * k;
        }
    }
    std::vector<float> out;
    double acc = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        acc += weighted[i];
        if (i >= window) acc -= weighted[i - window];
        // A mix under 3 s gives an empty result. At 48 kHz with a 0.1 s hop, 4 s gives (192000 -
        // 144000) / 4800 + 1 = 11 values.
        if (i + 1 >= window && (i + 1 - window) % hop == 0) {
            // Adding and subtracting leaves rounding errors that can push a silent window's sum
            // just under zero.
            double ms = std::max(0.0, acc) / double(window);
            out.push_back(ms > 1e-12 ? float(-0.691 + 10 * std::log10(ms)) : -120.0f);
        }
    }
    return out;
}

// Takes a copy because the selection reorders it. An even count gives the upper middle value: 1,
// 2, 3, 4 gives 3.
float median(std::vector<float> values) {
    if (values.empty()) return 0;
    auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

Mfcc meanMfcc(std::span<const float> mono, int sampleRate) {
    constexpr std::size_t kFrame = 1024;
    constexpr int kBands = 40;
    const std::size_t hop = std::size_t(sampleRate) / 100;
    auto mel = [](double f) { return 2595 * std::log10(1 + f / 700); };
    auto hz = [](double m) { return 700 * (std::pow(10, m / 2595) - 1); };
    // Triangular bands, evenly spaced in mel.
    std::array<double, kBands + 2> edges;
    // Band b rises from edge b, peaks at edge b + 1 and ends at edge b + 2, so neighbours overlap
    // and 40 bands need 42 edges.
    for (int b = 0; b < kBands + 2; ++b) edges[std::size_t(b)] = hz(mel(50) + (mel(8000) - mel(50)) * b / (kBands + 1));
    std::vector<std::array<double, kBands>> frames;
    std::vector<std::complex<double>> x(kFrame);
    // A clip shorter than a frame gets one zero-padded frame; in a longer one, a tail that does
    // not fill a frame is dropped.
    for (std::size_t start = 0; start + kFrame <= std::max(mono.size(), kFrame); start += hop) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(kFrame - 1));
            x[i] = start + i < mono.size() ? w * mono[start + i] : 0.0;
        }
        fft(x);
        std::array<double, kBands> band{};
        for (std::size_t k = 1; k < kFrame / 2; ++k) {
            const double f = double(k) * sampleRate / double(kFrame), p = std::norm(x[k]);
            for (int b = 0; b < kBands; ++b) {
                double lo = edges[std::size_t(b)], mid = edges[std::size_t(b) + 1], hi = edges[std::size_t(b) + 2];
                if (f <= lo || f >= hi) continue;
                band[std::size_t(b)] += p * (f < mid ? (f - lo) / (mid - lo) : (hi - f) / (hi - mid));
            }
        }
        frames.push_back(band);
        if (mono.size() < kFrame) break;
    }
    std::vector<double> energy(frames.size());
    double loudest = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (double p : frames[i]) energy[i] += p;
        loudest = std::max(loudest, energy[i]);
    }
    Mfcc mean{};
    int counted = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The limit is relative, so turning the whole sound up or down keeps the same frames.
        // Total silence skips them all and returns zeros.
        if (loudest <= 0 || energy[i] < loudest * 1e-5) continue;
        ++counted;
        // Coefficient 0 is left out because it carries the overall level. A volume change adds the
        // same dB to each band, which these cosines cancel, except where the 1e-12 floor matters.
        for (std::size_t c = 1; c <= mean.size(); ++c) {
            double sum = 0;
            for (int b = 0; b < kBands; ++b)
                sum += 10 * std::log10(frames[i][std::size_t(b)] + 1e-12) * std::cos(std::numbers::pi * double(c) * (b + 0.5) / kBands);
            mean[c - 1] += float(sum * std::sqrt(2.0 / kBands));
        }
    }
    if (counted > 0)
        for (float& m : mean) m /= float(counted);
    return mean;
}

float shareAbove(std::span<const float> mono, int sampleRate, float hz) {
    constexpr std::size_t kFrame = 4096;
    std::vector<std::complex<double>> x(kFrame);
    double above = 0, all = 0;
    // Frames neither overlap nor fade at the edges, and the last is padded with zeros.
    for (std::size_t start = 0; start < mono.size(); start += kFrame) {
        for (std::size_t i = 0; i < kFrame; ++i) x[i] = start + i < mono.size() ? double(mono[start + i]) : 0.0;
        fft(x);
        for (std::size_t k = 1; k < kFrame / 2; ++k) {
            const double p = std::norm(x[k]);
            all += p;
            // Bins are counted whole by their centre: at 48 kHz and a limit of 1000 Hz, bin 85
            // (996 Hz) is out and bin 86 (1008 Hz) is in.
            if (double(k) * sampleRate / double(kFrame) > hz) above += p;
        }
    }
    return all > 0 ? float(above / all) : 0.0f;
}

// Straight-line distance: differences of 3 and 4 in two coefficients give 5.
float mfccDistance(const Mfcc& a, const Mfcc& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += double(a[i] - b[i]) * double(a[i] - b[i]);
    return float(std::sqrt(d));
}

SoundMeasure measureSound(std::span<const float> mono, int sampleRate) {
    return measure(mono.size(), sampleRate, [&](std::size_t i) { return double(mono[i]); });
}

// `channels` must be at least 1 and `channel` from 0 to channels - 1. Frame 3 of channel 1 in
// stereo is read from index 7.
SoundMeasure measureChannel(std::span<const float> interleaved, int channels, int channel, int sampleRate) {
    return measure(interleaved.size() / std::size_t(channels), sampleRate,
                   [&](std::size_t i) { return double(interleaved[i * std::size_t(channels) + std::size_t(channel)]); });
}

}  // namespace ws
