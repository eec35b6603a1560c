// A stand-in for libFuzzer where clang is not the compiler: runs every seed file through the
// harness, then random mutations of the seeds until the time is up. It has no coverage
// guidance, so `make fuzz` (clang and libFuzzer) is the place for long runs; this keeps the
// harnesses exercised by every `make test`.
//
//   fuzz_scene [-seconds=N] [-seed=N] FILE_OR_FOLDER...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The input being run, written out when the run dies so that it can be replayed.
std::string current;

void keepCrashInput(int sig) {
    int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (::write(fd, current.data(), current.size()) < 0) {}
        ::close(fd);
    }
    const char note[] = "fuzz: the run died; its input is in ./crash-input\n";
    if (::write(2, note, sizeof note - 1) < 0) {}
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void addSeeds(const fs::path& p, std::vector<std::string>& seeds) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        for (auto& e : fs::recursive_directory_iterator(p, ec))
            if (e.is_regular_file(ec)) addSeeds(e.path(), seeds);
        return;
    }
    if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) > (1u << 20)) return;
    std::ifstream in(p, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pieces that reach the interesting corners of JSON and script readers quickly.
const char* const kTokens[] = {"[", "]", "{", "}", "\"", ",", ":", "1e400", "-1e39", "7e775", "2147483648",
                               "-0", "0.5", "null", "true", "\\u0000", "\\ud800", "\xff", "\n", " ", "#",
                               "\"children\": [", "\"prefab\": \"", "\"class\": \"", "frames ", "seconds ",
                               "key down ", "down ", "1e30", "\"name\": \"", "NaN", "\"version\": 1",
                               "Infinity", "-Infinity", "\xef\xbb\xbf", "\"bindings\": {", "\"keys\": [",
                               "\"Jump\": {", "\"audio.master\": "};

void mutate(std::string& s, std::mt19937_64& rng) {
    auto pick = [&](std::size_t n) { return n ? std::size_t(rng() % n) : 0; };
    const int steps = 1 + int(rng() % 4);
    for (int i = 0; i < steps; ++i) {
        std::size_t at = pick(s.size() + 1);
        switch (rng() % 7) {
            case 0: if (!s.empty()) s[pick(s.size())] ^= char(1u << (rng() % 8)); break;
            case 1: if (!s.empty()) s[pick(s.size())] = char(rng()); break;
            case 2: s.insert(at, 1, char(rng())); break;
            case 3: if (!s.empty()) s.erase(pick(s.size()), 1 + pick(16)); break;
            case 4: s.insert(at, kTokens[pick(std::size(kTokens))]); break;
            case 5: if (!s.empty()) { std::size_t from = pick(s.size()); s.insert(at, s.substr(from, 1 + pick(64))); } break;
            case 6: s.insert(at, std::string(1 + pick(400), rng() % 2 ? '[' : '{')); break;
        }
    }
    if (s.size() > (1u << 20)) s.resize(1u << 20);
}

void run(const std::string& input) {
    current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(current.data()), current.size());
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    std::uint64_t seed = 1;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("-seconds=", 0) == 0) seconds = std::stod(a.substr(9));
        else if (a.rfind("-seed=", 0) == 0) seed = std::stoull(a.substr(6));
        else addSeeds(a, seeds);
    }
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) ::signal(sig, keepCrashInput);
    if (seeds.empty()) seeds.emplace_back();
    for (const std::string& s : seeds) run(s);

    std::mt19937_64 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = long(seeds.size());
    while (std::chrono::steady_clock::now() < end) {
        std::string input = seeds[std::size_t(rng() % seeds.size())];
        if (rng() % 8 == 0) input += seeds[std::size_t(rng() % seeds.size())];  // splice two seeds
        mutate(input, rng);
        run(input);
        ++runs;
    }
    std::printf("fuzz: %zu seeds, %ld runs, no crash\n", seeds.size(), runs);
    return 0;
}
