// Measures of rendered sound, in the units the sound table in docs/sounds.md uses: the
// synthesiser normalises clips with them, `wildscope sounds` prints them, tests check them.
#pragma once

#include <cstddef>
#include <span>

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

}  // namespace ws
