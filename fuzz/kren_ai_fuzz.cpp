// The computer players over any sequence of server lines: every line of the
// input is parsed as a command, applied to a client's table and then shown to
// a gentleman and a base player of the own seat, which answer the prompts as
// the battle would ask them. No connection is made, so answers are dropped;
// any sequence must leave the program running and every decision bounded.

#include "kren/server/ai/AIBot.h"
#include "kren/server/ai/AIGentleMan.h"

#include "tov/Command.h"
#include "tov/client/Client.h"
#include "tov/mj/Config.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace {

void show(kren::server::ai::IAI& bot, const tov::Command& command)
{
    switch (command.id()) {
    case tov::kCmdKyokuStart:
        bot.onKyokuStart(command);
        break;
    case tov::kCmdDora:
        bot.onTileShown(command);
        break;
    case tov::kCmdTsumo:
        bot.onTsumo(command);
        break;
    case tov::kCmdSutehai:
        bot.onSutehai(command);
        break;
    case tov::kCmdRichi:
        bot.onRichi(command);
        break;
    case tov::kCmdHaipai:
        bot.onHaipai(command);
        break;
    case tov::kCmdOpen:
        bot.onOpen(command);
        break;
    case tov::kCmdPoint:
        bot.onPoint(command);
        break;
    case tov::kCmdSutehaiPrompt:
        (void)bot.answerDiscard(command);
        break;
    case tov::kCmdNakiPrompt:
        (void)bot.answerCall(command);
        break;
    case tov::kCmdTenpaiPrompt:
        (void)bot.answerTenpai(command);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto client = std::make_shared<tov::client::Client>(std::make_shared<tov::socket::TcpSocket>());
    auto rules = std::make_shared<tov::mj::Config>();
    rules->setRedFives(1, 5);
    client->setRules(rules);
    std::unique_ptr<kren::server::ai::AIGentleMan> gentleman;
    std::unique_ptr<kren::server::ai::AIBot> base;
    std::shared_ptr<tov::mj::Player> seated;

    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view {} : input.substr(end + 1);
        tov::Command command;
        if (!command.parse(line)) {
            continue;
        }
        client->onCommand(command);
        // The players follow the own seat's player, as the battle makes them.
        if (const std::shared_ptr<tov::mj::Player> own = client->ownPlayer(); own != seated) {
            seated = own;
            gentleman = own ? std::make_unique<kren::server::ai::AIGentleMan>(own) : nullptr;
            base = own ? std::make_unique<kren::server::ai::AIBot>(own) : nullptr;
            if (gentleman) {
                gentleman->seed(1);
                base->seed(1);
                base->setMode(kren::server::ai::AIBot::kAlwaysAct);
            }
        }
        if (gentleman) {
            show(*gentleman, command);
            show(*base, command);
        }
    }
    return 0;
}
