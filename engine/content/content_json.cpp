/*
 * Turns JSON text into a tree, after a plain character scan has refused text that nests too
 * deeply. The scan has to come first, since it is what keeps an over-deep tree from being built. A
 * failure in either step returns false with one message, and the caller's tree stays as it was.
 */
#include "engine/content/content_json.h"

#include <algorithm>

namespace ws {

namespace {

std::string position(std::string_view text, std::size_t offset) {
    std::size_t line = 1 + std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
    std::size_t lineStart = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    std::size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string contentNestingProblem(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxContentDepth)
                return "nested deeper than " + std::to_string(kMaxContentDepth) + " levels at " + position(text, i);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Closers are not matched against their openers, and a stray one at depth zero is
            // passed over, so the unsigned count cannot wrap.
            --depth;
        }
    }
    return {};
}

bool parseContentJson(std::string_view text, nlohmann::json& out, std::string& error) {
    if (error = contentNestingProblem(text); !error.empty()) return false;
    try {
        out = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors and numbers beyond double range ("1e400") alike; nlohmann's message
        // carries "line L, column C" for the first; drop the library's id in front.
        std::string what = e.what();
        auto bracket = what.find("] ");
        error = bracket == std::string::npos ? what : what.substr(bracket + 2);
        return false;
    }
    return true;
}

}  // namespace ws
