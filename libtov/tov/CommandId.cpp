/*
 * Translates command ids to names by index, and names back to ids by a linear search of the same
 * table.
 */
#include "tov/CommandId.h"

#include <array>

namespace tov {

namespace {

// The order must follow CommandId: "hello" at index 3 is kCmdHello. A forgotten entry would shift
// later names and leave the last one empty.
constexpr std::array<std::string_view, kCommandCount> kNames = {
    "NULL",     "ack",      "ackreply", "hello",     "error",      "seat",     "player",    "gamestart",
    "gameend",  "kyokustart", "kyokuend", "ready?",  "point",      "dice",     "haipai",    "open",
    "dora",     "uradora",  "tsumo",    "sutehai?",  "sutehai",    "naki?",    "say",       "agari",
    "ryukyoku", "tenpai?",  "rinshan",  "tsumogiri", "richi",      "ankan",    "kakan",     "yes",
    "no",       "chi",      "pon",      "kan",       "ron",        "tenpai",   "noten",     "_ex_",
};

} // namespace

std::string_view commandName(std::int32_t id)
{
    if (id < 0 || id >= kCommandCount)
        return {};
    return kNames[static_cast<std::size_t>(id)];
}

std::int32_t commandIdByName(std::string_view name)
{
    for (std::int32_t id = 0; id < kCommandCount; ++id) {
        // The whole name must match, which keeps "sutehai?" (19) apart from "sutehai" (20).
        if (kNames[static_cast<std::size_t>(id)] == name)
            return id;
    }
    return kCmdNull;
}

} // namespace tov
