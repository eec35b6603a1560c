// Merges the JSON files the bench programs wrote (--benchmark_out) into one:
//   merge_bench_results OUT.json NAME=IN.json ...
// gives {"programs": {"NAME": <that program's output>, ...}}. A missing or damaged input is
// named on stderr and recorded as {"error": "..."}, so one failed program loses no others.
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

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
        try {
            slot = nlohmann::json::parse(in);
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
