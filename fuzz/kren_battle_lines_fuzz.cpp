// The battle sight over any sequence of server lines: the battle sight's test
// table (the real client, the battle level and dialogs from the content
// pack, no GL, no camera), set up by the recorded game's "battle" line, then
// every line of the input handed over by the client as from the socket
// thread, with a frame of the sight and a tenth of a second after each. The
// table is made once; each input gets a fresh battle sight. Answers the sight
// sends are logged, not sent. Any sequence must leave the program running,
// and every line's work bounded.

#include "../tests/kren/battle/SightFixture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Lines past this many are not fed: a session's worth.
constexpr std::size_t kMaxLines = 256;

krentest::SightTable& table()
{
    // Made once and kept to the end: making it compiles the content it loads.
    static krentest::SightTable* shared = new krentest::SightTable();
    return *shared;
}

const std::string& battleLine()
{
    static const std::string line = [] {
        krentest::Script script("full_game.txt");
        return script.done() ? std::string() : script.next();
    }();
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    krentest::SightTable& t = table();
    if (battleLine().empty())
        return 0;
    // A fresh battle sight from the lobby, as the game server's "battle" makes it.
    t.sight.reset();
    t.client->setCurrentSight(t.lobby);
    t.push(battleLine());
    t.sight = t.context->battle;
    if (!t.sight)
        return 0;
    t.context->clearSights();
    t.sight->create();
    t.settle();
    t.sight->load();
    t.sight->entered();

    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t count = 0; !input.empty() && count < kMaxLines; ++count) {
        const std::size_t end = input.find('\n');
        const std::string_view text = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view {} : input.substr(end + 1);
        t.push(std::string(text));
        t.tick();
        t.frame();
        t.advance(0.1);
    }
    // The camera thread ends with its input, so none runs while the process ends.
    t.sight->stopCamera();
    t.log.str("");
    return 0;
}
