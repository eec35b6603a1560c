// Measures of rendered sound, in the units the sound table in docs/sounds.md uses: the
// synthesiser normalises clips with them, `wildscope sounds` prints them, tests check them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace ws {

struct SoundMeasure {
    float peak = 0;          // largest |sample|
    float loudness = -120;   // dB: the loudest 100 ms window, K-weighted mean square
    float dc = 0;            // mean sample
    float above300Hz = 0;    // share of the energy (DC removed) above 300 Hz, 0..1
};

// Loudness windows are 100 ms long and start every 25 ms; a clip shorter than a window
// counts as one window padded with silence.
SoundMeasure measureSound(std::span<const float> mono, int sampleRate);

// The same for one channel of interleaved frames.
SoundMeasure measureChannel(std::span<const float> interleaved, int channels, int channel, int sampleRate);

// Short-term loudness of a mix (ITU-R BS.1770, EBU R 128): K-weighted mean square over 3 s,
// summed over the channels, in LUFS, one value every `hopSeconds` from the first full window.
// Windows of digital silence read -120.
std::vector<float> shortTermLoudness(std::span<const float> interleaved, int channels, int sampleRate,
                                     float hopSeconds = 0.1f);
// The median of a series (0 when empty).
float median(std::vector<float> values);

// The timbre of a sound as one point: the mean mel-frequency cepstrum (coefficients 1 to 12,
// of 40 mel bands from 50 Hz to 8 kHz in dB) over 23 ms frames every 10 ms. Frames more than
// 50 dB under the loudest one are left out, so pauses do not count. Two sounds a listener
// tells apart at once are tens of units apart; takes of one sound a few.
using Mfcc = std::array<float, 12>;
// Share of a sound's energy above `hz`, 0..1 (from its spectrum in 4096-sample frames).
float shareAbove(std::span<const float> mono, int sampleRate, float hz);
Mfcc meanMfcc(std::span<const float> mono, int sampleRate);
float mfccDistance(const Mfcc& a, const Mfcc& b);

}  // namespace ws
