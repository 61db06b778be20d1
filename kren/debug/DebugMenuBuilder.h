#pragma once
// The lines of the development menu's pages (numbered by `MenuId`: 0 the root page, 1 to 16 the
// others, 8 names no page). The lines set the development fields of the settings store, switch the
// context's display bits, set and announce the battle settings, choose the camera, and post the jump
// to the title, the camera check and the abort of a battle.
//
// A page shows the state of the moment it is built: check marks and the values that toggles flip are
// read then and copied into the lines' functions; the actions that change a state close their page,
// so reopening it shows the new state. Every action holds only weak references (context, client,
// scene, manager, page) and does nothing once what it works on has gone.
//
// Threads: the frame thread.

#include <cstdint>
#include <memory>
#include <string>

namespace kren::framework {
class Context;
}

namespace kren::debug {

class DebugMenu;
class DebugMenuManager;

using MenuId = int32_t;

class DebugMenuBuilder {
public:
    // Bits of the settings' development flags that the lines name.
    static constexpr int automaticPlayFlag = 1;
    static constexpr uint32_t hideUiBit = 1u << 0;
    static constexpr uint32_t hide3dBit = 1u << 1;
    static constexpr uint32_t areaChoiceV2Bit = 1u << 6;
    static constexpr size_t maxListedRecords = 20;

    explicit DebugMenuBuilder(std::weak_ptr<DebugMenuManager> manager);

    // Adds the lines of page `number` to `page`; a number without a page adds nothing.
    void buildDebugMenu(const std::shared_ptr<DebugMenu>& page, MenuId number);

    // The game context, through the manager's scene.
    std::shared_ptr<framework::Context> getContext() const;
    // The text of an id from the context's text table; empty when unknown.
    std::string getText(uint32_t id) const;

private:
    std::weak_ptr<DebugMenuManager> m_manager;
};

} // namespace kren::debug
