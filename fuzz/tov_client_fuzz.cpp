// The client's table updates: every line of the input is parsed as a command
// and applied to a client with four seats' worth of rules. No connection is
// made, so answers are dropped; any sequence must leave the program running.

#include "tov/Command.h"
#include "tov/Logger.h"
#include "tov/client/Client.h"
#include "tov/mj/Config.h"

#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto client = std::make_shared<tov::client::Client>(std::make_shared<tov::socket::TcpSocket>());
    auto rules = std::make_shared<tov::mj::Config>();
    rules->setRedFives(1, 5);
    client->setRules(rules);
    // Refused lines are logged; above every level, so the log costs nothing here.
    client->setLogger(std::make_shared<tov::Logger>(tov::Logger::kFatal + 1));

    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view {} : input.substr(end + 1);
        tov::Command command;
        if (command.parse(line))
            client->onCommand(command);
    }
    (void)client->ownPlayer();
    return 0;
}
