#pragma once
// The program's game context: the framework's context whose client is the central client over the
// secure game-server socket, instead of the offline one.
//
// Threads: as `framework::Context`.

#include "kren/framework/Context.h"

namespace kren::client {

class GameContext : public framework::Context {
public:
    std::shared_ptr<framework::ContextClient> createClient() override;
};

} // namespace kren::client
