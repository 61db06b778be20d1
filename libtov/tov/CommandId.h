#pragma once

// The fixed table of protocol command names. An id is the index of its name;
// names ending in '?' are prompts whose arguments list the allowed answers.

#include <cstdint>
#include <string_view>

namespace tov {

enum CommandId : std::int32_t {
    kCmdNull = 0,
    kCmdAck,
    kCmdAckReply,
    kCmdHello,
    kCmdError,
    kCmdSeat,
    kCmdPlayer,
    kCmdGameStart,
    kCmdGameEnd,
    kCmdKyokuStart,
    kCmdKyokuEnd,
    kCmdReadyPrompt,
    kCmdPoint,
    kCmdDice,
    kCmdHaipai,
    kCmdOpen,
    kCmdDora,
    kCmdUraDora,
    kCmdTsumo,
    kCmdSutehaiPrompt,
    kCmdSutehai,
    kCmdNakiPrompt,
    kCmdSay,
    kCmdAgari,
    kCmdRyukyoku,
    kCmdTenpaiPrompt,
    kCmdRinshan,
    kCmdTsumogiri,
    kCmdRichi,
    kCmdAnkan,
    kCmdKakan,
    kCmdYes,
    kCmdNo,
    kCmdChi,
    kCmdPon,
    kCmdKan,
    kCmdRon,
    kCmdTenpai,
    kCmdNoten,
    kCmdEx,
    kCommandCount // end marker: lookups stop before it
};

// The name of an id; an empty text for an id outside the table.
std::string_view commandName(std::int32_t id);

// The id whose name equals `name` exactly, searching from id 0; 0 ("NULL") when none does.
std::int32_t commandIdByName(std::string_view name);

} // namespace tov
