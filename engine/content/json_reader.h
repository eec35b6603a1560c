// The one JSON reader of the game: content files (scenes, prefabs, models, sounds, actions) and
// user files (preferences, settings, the sign-in profile) alike.
//
// It never recurses and never throws, so no file, however damaged or deeply nested, can crash
// the game. Syntax that breaks the text as a whole is one error with its line and column. A
// value that is well formed but cannot be held (nested deeper than the limit, a number beyond
// double range, NaN or Infinity, a string that is not UTF-8 or holds a raw control character) is
// left out of the tree and listed as a fault with its path and place, so a user file loses only
// the entry it sits under; content files treat any fault as an error.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ws {

// How deeply arrays and objects may nest. Every reader of the tree recurses, so a deeper value
// is refused with its place rather than overflowing the stack.
constexpr std::size_t kMaxJsonDepth = 256;

// A place in a text, counted from 1.
struct TextPlace {
    std::size_t line = 1, column = 1;
};
TextPlace placeOf(std::string_view text, std::size_t offset);
// "line 3, column 7"
std::string describe(TextPlace place);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or bytes past U+10FFFF).
bool isValidUtf8(std::string_view text);
// `text` as a log line can show it: control bytes and bytes of broken UTF-8 as \xNN, cut after
// `limit` bytes with "...".
std::string printable(std::string_view text, std::size_t limit = 40);

enum class JsonFaultKind {
    TooDeep,         // arrays and objects nested deeper than kMaxJsonDepth
    NumberOverflow,  // beyond double range: 1e400
    NotANumber,      // NaN, Infinity, -Infinity
    BadString,       // not UTF-8, a raw control character or NUL, a lone surrogate, an unknown escape
    BadKey,          // the same, in a member's name: the member is left out
};

// A value the reader left out so that the rest of the text still counts.
struct JsonFault {
    JsonFaultKind kind;
    // Member names and array indices ("[2]") from the top down to the value; deep paths are
    // cut after kMaxPath parts.
    std::vector<std::string> path;
    std::size_t offset = 0;
    TextPlace place;
    std::string problem;  // "number overflow parsing '1e400'", "nested deeper than 256 levels"
    std::string excerpt;  // the value as written, cut short

    static constexpr std::size_t kMaxPath = 8;
    // "audio.master", "bindings.Fire.keys[1]"; names shown printable.
    std::string where() const;
    // The problem and its place: "number overflow parsing '1e400' at line 1, column 17".
    std::string message() const;
    // Whether the path begins with these parts.
    bool under(std::initializer_list<std::string_view> prefix) const;
};

// Where each object and each member's name began (byte offsets), for messages about values
// found after reading. Keyed by the object's storage, which stays put while the tree lives.
struct JsonPositions {
    std::map<const void*, std::size_t> objectAt;
    std::map<std::pair<const void*, std::string>, std::size_t> keyAt;
};

struct JsonReadOptions {
    bool comments = false;                // // and /* */ (content files)
    JsonPositions* positions = nullptr;   // filled when given
};

struct JsonRead {
    nlohmann::json value;           // what could be read; null when nothing could
    std::vector<JsonFault> faults;  // values left out, in text order
    // Syntax: false when the text is not JSON as a whole; `error` then says what and where
    // ("parse error at line 2, column 6: unexpected '}'").
    bool ok = true;
    bool endsEarly = false;  // the syntax error is the text ending before the document did
    TextPlace errorPlace;
    std::string error;
};

// A UTF-8 byte-order mark in front is skipped.
JsonRead readJson(std::string_view text, const JsonReadOptions& options = {});

// A content file: comments allowed, and a left-out value is an error like broken syntax.
// False with the first problem and its line and column in `error`.
bool parseContentJson(std::string_view text, nlohmann::json& out, std::string& error, JsonPositions* positions = nullptr);

}  // namespace ws
