// Merges the JSON files the bench programs wrote (--benchmark_out) into one:
//   merge_bench_results OUT.json NAME=IN.json ...
// gives {"programs": {"NAME": <that program's output>, ...}}. A missing or damaged input is
// named on stderr and recorded as {"error": "..."}, so one failed program loses no others.
// Google Benchmark writes NaN and Infinity bare (the variation of a counter that is always 0),
// which JSON has no words for: they are read as null.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace {

// The text with every bare NaN, nan, -nan, Infinity, -Infinity, inf or -inf outside strings
// replaced by null.
std::string withoutNonNumbers(const std::string& text) {
    static constexpr std::string_view kWords[] = {"-Infinity", "Infinity", "-nan", "-NaN", "NaN", "nan", "-inf", "inf"};
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size()) out += text[++i];
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        bool replaced = false;
        for (std::string_view w : kWords)
            if (std::string_view(text).substr(i, w.size()) == w) {
                out += "null";
                i += w.size() - 1;
                replaced = true;
                break;
            }
        if (!replaced) out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: merge_bench_results OUT.json NAME=IN.json ...\n";
        return 2;
    }
    nlohmann::json all = {{"programs", nlohmann::json::object()}};
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto eq = arg.find('=');
        if (eq == std::string::npos) {
            std::cerr << "merge_bench_results: argument " << i << " '" << arg << "' is not NAME=FILE\n";
            ++failures;
            continue;
        }
        std::string name = arg.substr(0, eq), file = arg.substr(eq + 1);
        std::ifstream in(file);
        nlohmann::json& slot = all["programs"][name];
        if (!in) {
            slot = {{"error", "no results file " + file}};
            std::cerr << "merge_bench_results: " << name << ": no results file " << file << "\n";
            ++failures;
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        try {
            slot = nlohmann::json::parse(withoutNonNumbers(text.str()));
        } catch (const nlohmann::json::exception& e) {
            slot = {{"error", file + ": " + e.what()}};
            std::cerr << "merge_bench_results: " << name << ": " << file << ": " << e.what() << "\n";
            ++failures;
        }
    }
    std::ofstream out(argv[1]);
    out << all.dump(1) << "\n";
    if (!out) {
        std::cerr << "merge_bench_results: cannot write " << argv[1] << "\n";
        return 1;
    }
    return failures ? 1 : 0;
}
