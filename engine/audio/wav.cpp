/*
 * Turns float samples into 16-bit PCM WAV files and renders the whole sound library with them.
 * WavWriter streams: open writes a header with zero sizes, append converts and counts the bytes,
 * and close goes back to fill in the sizes that count gives. writeWav runs those three steps for
 * samples already in memory, and writeSoundLibrary calls it for each take of each recipe while
 * printing a table of measurements.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include <fmt/format.h>

#include "engine/audio/analysis.h"
#include "engine/audio/audio.h"

namespace ws {

namespace {

// Low byte first, as RIFF requires, whatever the byte order of the machine: 0x1234 goes out as 34
// 12.
void put16(std::FILE* f, std::uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) std::fputc(int((v >> (8 * i)) & 0xff), f);
}

// Writes exactly 44 bytes, with the two sizes at offsets 4 and 40. WavWriter::close seeks to those
// offsets, so a change of layout here must be matched there.
void header(std::FILE* f, int channels, int rate, std::uint32_t dataBytes) {
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, std::uint16_t(channels));
    put32(f, std::uint32_t(rate));
    // Bytes per second, then bytes per frame, at 2 bytes a sample: stereo at 48000 gives 192000
    // and 4.
    put32(f, std::uint32_t(rate * channels * 2));
    put16(f, std::uint16_t(channels * 2));
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
}

}  // namespace

bool WavWriter::open(const std::filesystem::path& file, int channels, int sampleRate, std::string& error) {
    close();
    file_ = std::fopen(file.string().c_str(), "wb");
    if (!file_) {
        error = file.string() + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    channels_ = channels;
    dataBytes_ = 0;
    header(file_, channels, sampleRate, 0);
    return true;
}

void WavWriter::append(std::span<const float> interleaved) {
    if (!file_) return;
    std::vector<unsigned char> bytes(interleaved.size() * 2);
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        // Clamping comes first because a louder sample would not fit 16 bits and would flip sign.
        // 1.0 becomes 32767 and -1.0 becomes -32767, which is stored as 0x8001.
        auto v = std::uint16_t(std::int16_t(std::lround(std::clamp(interleaved[i], -1.0f, 1.0f) * 32767.0f)));
        bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    dataBytes_ += std::uint32_t(bytes.size());
}

// Returns true when nothing is open, so open and the destructor can call it unconditionally.
bool WavWriter::close() {
    if (!file_) return true;
    // The sizes were unknown while streaming.
    std::fseek(file_, 4, SEEK_SET);
    put32(file_, 36 + dataBytes_);
    std::fseek(file_, 40, SEEK_SET);
    put32(file_, dataBytes_);
    bool ok = std::fclose(file_) == 0;
    // Cleared even when fclose fails, since the stream can't be used again either way.
    file_ = nullptr;
    return ok;
}

bool writeWav(const std::filesystem::path& file, std::span<const float> interleaved, int channels, int sampleRate,
              std::string& error) {
    WavWriter w;
    if (!w.open(file, channels, sampleRate, error)) return false;
    w.append(interleaved);
    if (!w.close()) {
        error = file.string() + ": the disk refused the end of the file";
        return false;
    }
    return true;
}

int writeSoundLibrary(Audio& audio, const std::filesystem::path& dir, std::ostream& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        out << dir.string() << ": cannot create the folder (" << ec.message() << ")\n";
        return 1;
    }
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(audio.contentSoundsDir(), ec))
        if (e.path().extension() == ".json" && e.path().stem() != "mix") names.push_back(e.path().stem().string());
    // Directory iteration has no set order; sorting keeps the table the same from run to run.
    std::sort(names.begin(), names.end());
    int failed = 0;
    out << fmt::format("{:<24} {:<9} {:<8} {:>5} {:>6} {:>9} {:>6} {:>7} {:>7}\n", "sound", "category", "bus", "takes", "secs",
                       "loudness", "peak", "dc", ">300Hz");
    for (const auto& name : names) {
        auto clip = audio.clip(name);
        if (!clip) {
            ++failed;
            out << name << ": not written (see the log line above)\n";
            continue;
        }
        for (int t = 0; t < clip->takeCount(); ++t) {
            // Take 0 gets the plain name and later ones count from 2: "shot.wav", "shot-2.wav",
            // "shot-3.wav".
            std::string file = name + (t == 0 ? "" : "-" + std::to_string(t + 1)) + ".wav";
            std::string error;
            if (!writeWav(dir / file, clip->take(t), 1, SoundClip::kSampleRate, error)) {
                out << error << '\n';
                // The break skips the recipe's remaining takes, so it counts as one failure
                // however many were left. Its table row is still printed.
                ++failed;
                break;
            }
        }
        // Measured as the category table places it, at a source's volume 1.
        SoundMeasure m = measureSound(clip->samples, SoundClip::kSampleRate);
        std::string category = clip->category.empty() ? "-" : clip->category;
        std::string bus = clip->bus == AudioBus::Music ? "music" : "effects";
        out << fmt::format("{:<24} {:<9} {:<8} {:>5} {:>6.2f} {:>9.1f} {:>6.3f} {:>7.4f} {:>6.0f}%\n", name, category, bus,
                           clip->takeCount(), clip->seconds(), m.loudness, m.peak, m.dc, 100 * m.above300Hz);
    }
    return failed;
}

}  // namespace ws
