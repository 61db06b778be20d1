#pragma once
// The development menu of one scene: a stack of text pages laid over the scene for the game's
// developers (test-table settings sent with the game request, automatic play, display switches, the
// battle settings, the camera choice, an account reset). The title, home and battle scenes each make
// one when they are created (`Sight::createDevelopmentMenu`) and close all its pages when they are
// released. The pages' lines are the builder's (DebugMenuBuilder.h).
//
// The menu opens and closes with a right-button hold of 1.0 s anywhere on the scene. The scene hands
// its input and frame time here only while the context's development mode is on, which this build
// never enters, so the menu never opens there; it is complete all the same.
//
// Threads: the frame thread.

#include "kren/debug/DebugMenuBuilder.h"

#include <memory>
#include <vector>

namespace zek::event {
class InputEvent;
}
namespace kren::sight {
class Sight;
}

namespace kren::debug {

class DebugMenu;

class DebugMenuManager : public std::enable_shared_from_this<DebugMenuManager> {
public:
    static constexpr const char* clusterPath = "resource/ui/debug/debug.tmclsx";
    static constexpr double holdSeconds = 1.0;
    // A move longer than this (squared, in viewport units) cancels the hold.
    static constexpr float holdMoveLimitSquared = 10.0f;

    // The manager of `scene` with the menu's cluster loaded into the scene's UI manager; the scene
    // keeps it and always outlives it.
    static std::shared_ptr<DebugMenuManager> create(const std::shared_ptr<sight::Sight>& scene);

    explicit DebugMenuManager(std::weak_ptr<sight::Sight> scene);
    ~DebugMenuManager();

    // Pushes a new page, offset by its depth, and fills it.
    std::shared_ptr<DebugMenu> open(MenuId page);
    // Closes the page and every page above it; false when the stack was empty.
    bool closeTo(const std::shared_ptr<DebugMenu>& page);
    void closeAll();
    // Shows the UI and the 3D scene again, then opens the root page or closes every page.
    void toggle();

    // The opening gesture, fed by the scene while development mode is on: a right-button press starts
    // the hold, a release or a longer move cancels it, and `onFrame` toggles the menu once it ran out.
    void onInput(const zek::event::InputEvent& input);
    void onFrame(double seconds);
    double holdRemaining() const { return m_holdRemaining; }

    std::shared_ptr<sight::Sight> scene() const { return m_scene.lock(); }
    const std::vector<std::shared_ptr<DebugMenu>>& pages() const { return m_pages; }

private:
    std::weak_ptr<sight::Sight> m_scene;
    std::unique_ptr<DebugMenuBuilder> m_builder;
    std::vector<std::shared_ptr<DebugMenu>> m_pages;
    double m_holdRemaining = 0.0;
    double m_holdRate = 1.0;
};

} // namespace kren::debug
