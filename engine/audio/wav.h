// 16-bit PCM WAV files: the clips `wildscope sounds` writes, and the whole mix of a headless
// run (--audio-out). Any player, editor or script reads them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

namespace ws {

class Audio;

// Streams frames into a file; the header's sizes are written on close (and on destruction).
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { close(); }

    // False with `error` naming the file and the reason when it cannot be created.
    bool open(const std::filesystem::path& file, int channels, int sampleRate, std::string& error);
    void append(std::span<const float> interleaved);
    bool close();
    bool isOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::uint32_t dataBytes_ = 0;
    int channels_ = 1;
};

bool writeWav(const std::filesystem::path& file, std::span<const float> interleaved, int channels, int sampleRate,
              std::string& error);

// Renders every recipe in content/sounds to DIR/<name>.wav (further takes as <name>-2.wav ...,
// an echo as heard in the level space `space`) and prints one line per sound: category, bus,
// takes, length and the measures of analysis.h. Returns the number of recipes that failed.
int writeSoundLibrary(Audio& audio, const std::filesystem::path& dir, std::ostream& out);

}  // namespace ws
