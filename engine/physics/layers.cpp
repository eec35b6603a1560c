/*
 * Keeps the collision rules for 32 layers: an optional name per layer, a mask of the layers it
 * meets, and a mask of the layers that may enter its triggers. Rules begin as built-in defaults,
 * and apply lays a JSON object over them, resolving names through find and gathering errors
 * instead of stopping at the first. apply writes into the object even when it also reports errors,
 * so a caller that wants all or nothing works on a spare copy and drops it when errors were added,
 * as readLayerRules does.
 */
#include <charconv>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/content/json_reader.h"
#include "engine/physics/physics_internal.h"
#include "engine/platform/platform.h"

namespace ws {

LayerRules::LayerRules() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    collides.fill(kAllLayers);
    entersTrigger.fill(kAllLayers);
}

// Names win over numbers: with layer 12 named "7", the text "7" gives 12, and without such a name
// it gives 7. The number must fill the whole text, so "7a" gives -1. Unnamed slots are skipped in
// the search.
int LayerRules::find(std::string_view name) const {
    for (int i = 0; i < 32; ++i)
        if (!names[std::size_t(i)].empty() && names[std::size_t(i)] == name) return i;
    int index = -1;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (ec == std::errc() && end == name.data() + name.size() && index >= 0 && index < 32) return index;
    return -1;
}

namespace {

// A layer written as a name or an index; -1 with an error when it is neither.
int layerOf(const LayerRules& rules, const nlohmann::json& v, const std::string& where, std::vector<std::string>& errors) {
    // An integer out of range returns nothing here and falls through to the general message at the
    // end, as do fractions, booleans and null. Only an unknown name has a message of its own.
    if (v.is_number_integer()) {
        int i = v.get<int>();
        if (i >= 0 && i < 32) return i;
    } else if (v.is_string()) {
        int i = rules.find(v.get<std::string>());
        if (i >= 0) return i;
        errors.push_back(fmt::format("{}: unknown layer '{}'", where, v.get<std::string>()));
        return -1;
    }
    errors.push_back(fmt::format("{}: expected a layer name or an index 0..31, got {}", where, describeJson(v)));
    return -1;
}

}  // namespace

void LayerRules::apply(const nlohmann::json& rules, std::string_view source, std::string_view separator,
                       std::vector<std::string>& errors) {
    // The prefix of the messages: source "settings.physics" with separator "." leads to
    // "settings.physics.layers". Problems below do not end the work, so one call reports as many
    // as it can find.
    std::string where = fmt::format("{}{}", source, separator);
    if (!rules.is_object()) {
        errors.push_back(fmt::format("{}: expected an object with \"layers\", \"ignoreCollisions\", \"triggerOnly\", got {}",
                                     source, describeJson(rules)));
        return;
    }
    for (auto& [key, value] : rules.items())
        if (key != "layers" && key != "ignoreCollisions" && key != "triggerOnly")
            errors.push_back(fmt::format("{}{}: unknown key (expected \"layers\", \"ignoreCollisions\", \"triggerOnly\")", where, key));

    // Names first: the other two keys may use them.
    if (auto it = rules.find("layers"); it != rules.end()) {
        if (!it->is_object()) errors.push_back(fmt::format("{}layers: expected an object {{\"8\": \"Player\"}}, got {}", where, describeJson(*it)));
        else
            for (auto& [key, value] : it->items()) {
                std::string place = fmt::format("{}layers.\"{}\"", where, key);
                int index = -1;
                // JSON keys are strings, so the index is parsed here: "8" names layer 8, while
                // "8a" and "32" are errors. A name the layer already had is replaced.
                auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
                if (ec != std::errc() || end != key.data() + key.size() || index < 0 || index > 31)
                    errors.push_back(place + ": a layer index is 0..31");
                else if (!value.is_string() || value.get<std::string>().empty())
                    errors.push_back(fmt::format("{}: expected a layer name, got {}", place, describeJson(value)));
                else
                    names[std::size_t(index)] = value.get<std::string>();
            }
    }
    if (auto it = rules.find("ignoreCollisions"); it != rules.end()) {
        if (!it->is_array()) errors.push_back(fmt::format("{}ignoreCollisions: expected an array of layer pairs, got {}", where, describeJson(*it)));
        else
            for (std::size_t i = 0; i < it->size(); ++i) {
                std::string place = fmt::format("{}ignoreCollisions[{}]", where, i);
                const auto& pair = (*it)[i];
                if (!pair.is_array() || pair.size() != 2) {
                    errors.push_back(fmt::format("{}: expected a pair [\"A\", \"B\"], got {}", place, describeJson(pair)));
                    continue;
                }
                int a = layerOf(*this, pair[0], place + "[0]", errors), b = layerOf(*this, pair[1], place + "[1]", errors);
                if (a < 0 || b < 0) continue;
                // Both rows change so that the table stays symmetric: the pair 4 and 8 clears bit
                // 8 in row 4 and bit 4 in row 8.
                collides[std::size_t(a)] &= ~(1u << b);
                collides[std::size_t(b)] &= ~(1u << a);
            }
    }
    if (auto it = rules.find("triggerOnly"); it != rules.end()) {
        if (!it->is_object()) errors.push_back(fmt::format("{}triggerOnly: expected an object {{\"Trigger\": [\"Player\"]}}, got {}", where, describeJson(*it)));
        else
            for (auto& [key, value] : it->items()) {
                std::string place = fmt::format("{}triggerOnly.\"{}\"", where, key);
                int trigger = find(key);
                if (trigger < 0) {
                    errors.push_back(place + ": unknown layer '" + key + "'");
                    continue;
                }
                if (!value.is_array()) {
                    errors.push_back(fmt::format("{}: expected an array of layers, got {}", place, describeJson(value)));
                    continue;
                }
                // The list replaces the trigger layer's mask rather than adding to it: [8, 9]
                // gives 256 + 512 = 768, and an empty array gives 0, which lets no layer in.
                unsigned mask = 0;
                for (std::size_t i = 0; i < value.size(); ++i) {
                    int l = layerOf(*this, value[i], fmt::format("{}[{}]", place, i), errors);
                    if (l >= 0) mask |= 1u << l;
                }
                entersTrigger[std::size_t(trigger)] = mask;
            }
    }
}

LayerRules readLayerRules(const std::filesystem::path& file, Log& log) {
    std::string text, error;
    std::error_code ec;
    // Having no file is normal and gives the defaults without a log line. Passing ec keeps exists
    // from throwing.
    if (!std::filesystem::exists(file, ec)) return {};
    nlohmann::json j;
    if (!readTextFile(file, text, error) || !parseContentJson(text, j, error)) {
        log.line(fmt::format("{}: {}; physics layers keep their defaults", file.string(), error));
        return {};
    }
    LayerRules rules;
    std::vector<std::string> errors;
    rules.apply(j, file.string(), ": ", errors);
    if (errors.empty()) return rules;
    for (auto& e : errors) log.line(e + "; physics layers keep their defaults");
    // One error drops the whole file, its good entries included, so half-applied rules do not get
    // out of here.
    return {};
}

}  // namespace ws
