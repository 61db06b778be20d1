#pragma once
// The program's game context, and so what the program is made of: the framework's context whose
// client is the central client over the secure game-server socket instead of the offline one, and
// whose scenes are the game's logo, title, home and battle scenes. It stands above every room of
// the game, beside the program's entry, which hands it to the toolkit's application.
//
// Threads: as `framework::Context`.

#include "kren/framework/Context.h"

namespace kren {

class GameContext : public framework::Context {
public:
    GameContext() = default;
    // The settings given instead of the settings file's (the program uses the default).
    GameContext(std::unique_ptr<framework::Option> option, SteadyClock steadyClock);

    std::shared_ptr<framework::ContextClient> createClient() override;
    // The logo, title, home and battle scenes (the battle for the table's area).
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t area) override;
};

} // namespace kren
