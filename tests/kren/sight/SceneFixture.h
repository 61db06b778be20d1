#pragma once
// A game scene over the scene base inside a context with the real client: it records the hooks the
// base calls. The context's sound player is absent, so sound effects are not heard.

#include "../support/ClientFixture.h"

#include "kren/sight/Sight.h"
#include "kren/ui/DialogTable.h"

#include <initializer_list>
#include <map>

#include <string>
#include <vector>

namespace krentest {

class RecordingSight : public kren::sight::Sight {
public:
    using Sight::Sight;
    uint32_t getKind() const override { return 1441314784; }
    void onGameRequested() override { hooks.push_back("requested"); }
    void onGameRequestCancelled() override { hooks.push_back("cancelled"); }
    void onErrorDialogClosed() override { hooks.push_back("errorClosed"); }
    void onGameAborted() override { hooks.push_back("aborted"); }
    void onAlreadyPlaying(const std::string& deskId) override { hooks.push_back("alreadyPlaying " + deskId); }
    void afterServerMessage(const tov::Command& command) override
    {
        hooks.push_back("after " + (command.id() == tov::kCmdEx ? command.getArg(0) : std::string("?")));
    }
    void onWindowClosed() override { hooks.push_back("windowClosed"); }
    std::vector<std::string> taken() { return std::exchange(hooks, {}); }

    std::vector<std::string> hooks;
};

// A dialog table of the test's own rows instead of the resources'.
class SceneContext : public ClientContext {
public:
    std::shared_ptr<void> createDialogTable() override
    {
        return std::make_shared<kren::ui::DialogTable>(std::static_pointer_cast<Context>(self()));
    }
};

// The real client in a running context with the given texts, and a scene on it.
struct SceneHarness {
    explicit SceneHarness(std::map<uint32_t, std::string> texts = {})
    {
        context = std::make_shared<SceneContext>();
        context->texts = std::move(texts);
        context->initialize();
        client = context->realClient;
        context->updateFrame(); // running
        scene = std::make_shared<RecordingSight>(context);
    }
    ~SceneHarness()
    {
        if (client) {
            client->shutdown();
        }
    }
    // Created, loaded, entered and shown, as the scene manager leaves a scene on screen.
    void show()
    {
        scene->create();
        scene->load();
        scene->enter();
        scene->entered();
    }
    // The context's dialog table, with rows for the given types (two buttons, no command).
    kren::ui::DialogTable& dialogs(std::initializer_list<uint32_t> types)
    {
        auto table = std::static_pointer_cast<kren::ui::DialogTable>(context->dialogTable());
        for (const uint32_t type : types) {
            kren::ui::DialogRecord row;
            row.type = type;
            row.yes = 1;
            row.no = 2;
            row.bg = true;
            row.close = true;
            table->store(row);
        }
        return *table;
    }

    std::shared_ptr<SceneContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<RecordingSight> scene;
};

} // namespace krentest
