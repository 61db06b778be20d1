#pragma once

// A match's rules: the table's tile set and counts plus the scoring and
// timing defaults. The game's rule presets derive from this and change the
// values after construction; the match parameters the server sends
// ("roundmax", "sutehaiwait", "kamichanakiwait", "tachanakiwait",
// "tenpaiwait", "readywait") are written into the same fields.
//
// Only the defaults are kept here; what the rule-flag bits, the second count
// and amount, the fourth count and the further values and factors mean is
// up to the presets and screens that read them.

#include "tov/bignum.h"
#include "tov/mj/Config.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tov::server {

class Config : public mj::Config {
public:
    Config();

    void setSecondCount(std::int32_t value) { secondCount = value; }

    std::uint32_t ruleFlags = 0x17c;
    Bignum startPoints = 25000;
    Bignum secondPoints = 3000;
    // The last hand of a match is reached when the round number + 1 reaches
    // this count and the dealer is the last seat ("roundmax").
    std::int32_t roundCount = 1;
    std::int32_t secondCount = 1;
    // First to fourth place; together -100000, minus four times the start points.
    std::vector<Bignum> placementAdjustments { 10000, -20000, -40000, -50000 };
    std::array<std::int32_t, 4> furtherValues { 0, 100, 1, 100 };
    std::array<float, 3> factors { 1.0f, 1.0f, 0.1f };
    // Waits in seconds.
    std::int64_t discardWait = 10; // "sutehaiwait"
    std::int64_t callWaitLeft = 10; // "kamichanakiwait"
    std::int64_t callWaitOthers = 10; // "tachanakiwait"
    std::int64_t tenpaiWait = 10; // "tenpaiwait"
    std::int64_t readyWait = 10; // "readywait"
    std::int64_t sixthWait = 5;
    std::array<float, 3> furtherFactors { 1.0f, 1.0f, 1.0f };
};

} // namespace tov::server
