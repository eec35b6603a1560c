// Number texts the game shows: shortest round-trip floats and the whole-number format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/format.h"

namespace ws {
namespace {

TEST(FormatFloat, PrintsShortPlainTextThatReadsBack) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {14, "14"},          {-0.5f, "-0.5"},        {0, "0"},
        {-0.0f, "0"},        {0.1f, "0.1"},          {1e-3f, "0.001"},
        {123456.7f, "123456.7"}, {1e-4f, "0.0001"},  {1e9f, "1000000000"},
        {25, "25"},          {3.14159f, "3.14159"},  {-7, "-7"},
        {16777216, "16777216"}, {0.2f, "0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = formatFloat(c.value);
        EXPECT_EQ(text, c.text);
        // The comparison is exact, with no tolerance. The -0.0f case still passes, because the 0
        // read back from "0" compares equal to it.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value);
    }
}

TEST(FormatFloat, EveryTextReadsBackAsTheSameFloat) {
    // Values whose shortest form fmt would print with an exponent at some magnitude.
    for (float v : {1.5e-4f, 3.3e-4f, 7.77e8f, 9.99e8f, 1.17549435e-38f, 3.4e38f, 1e20f, 123456789.0f, 0.3f}) {
        std::string text = formatFloat(v);
        SCOPED_TRACE(text);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), v);
        // Plain digits are required only from 1e-4 to 1e9, both ends included. 7.77e8f falls
        // inside; 1e20f, 3.4e38f and 1.17549435e-38f fall outside and need only read back exactly.
        if (std::fabs(v) >= 1e-4f && std::fabs(v) <= 1e9f) {
            EXPECT_EQ(text.find('e'), std::string::npos);
        }
    }
}

TEST(FormatWhole, RoundsHalvesAwayFromZeroAndNeverPrintsMinusZero) {
    struct Case {
        float value;
        const char* text;
    };
    // 2.5 tells this rule from rounding halves to even, which would give 2. 0.49999997f is the
    // float just below one half: adding 0.5f in float arithmetic rounds up to 1, so a plain "add a
    // half and cut" would print 1 here.
    const Case cases[] = {
        {0.4f, "0"}, {0.5f, "1"},  {2.5f, "3"},      {-2.5f, "-3"},      {-0.4f, "0"},
        {-0.0f, "0"}, {59.99f, "60"}, {0.49999997f, "0"}, {-1.5f, "-2"}, {299.5f, "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatWhole(c.value), c.text);
    }
}

}  // namespace
}  // namespace ws
