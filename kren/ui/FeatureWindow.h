#pragma once
// What the five feature windows (profile, achievements, player level, shop, camera check) share:
// the window is made on its scene and loads its level file; it opens by setting the open bit, laying
// the level out from the identity, opening the level and titling itself; its close button plays the
// close sound and press clip and, 0.2 s later on the scene's timer list, the window releases what it
// shows (`releaseContents`), closes the level, clears the open bit and asks its scene to refresh
// (`onWindowClosed`). The delayed close holds the window weakly and does nothing once it is gone.
// While the open bit is clear the window hears no event.
//
// Threads: the frame thread.

#include "kren/resource/SoundEffectIds.h"
#include "kren/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kren::client {
class Client;
}

namespace kren::ui {

class FeatureWindow : public Window {
public:
    static constexpr uint32_t closeSound = resource::effect::dialogNoOrClose;
    static constexpr double closeDelaySeconds = 0.2;

    explicit FeatureWindow(const std::shared_ptr<sight::Sight>& scene);
    ~FeatureWindow() override;

    // Nothing while the open bit is clear; else the window's handling (presses and clicks).
    void onEvent(std::shared_ptr<zek::event::Event> event) override;

    // The close itself: releases the contents, closes the level, clears the open bit and tells the
    // scene; nothing when the window is not open.
    void closeWindow();

protected:
    // The base's handling of `event` for a window with replies of its own: false when the window is
    // closed, or closed by that handling (a click on its close button), so the reply is dropped.
    bool passedOpen(const std::shared_ptr<zek::event::Event>& event);
    // The common opening: open bit, identity layout, the level's open event, the title.
    void showWindow();
    // The close button's press: close sound and press clip on the button, and the close 0.2 s later.
    void closeAfterPress(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    // The button leaves its level node, so that it takes no second click while the window closes.
    void detachFromLevel(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    // Runs `action` 0.2 s from now on the scene's timer list while the window still lives.
    void afterPressDelay(std::function<void(FeatureWindow&)> action);
    // What a window drops when it closes (rows, capture); empty here.
    virtual void releaseContents() { }
    // The scene's game client; empty without a scene or a client.
    std::shared_ptr<client::Client> client() const;
    // Sets the text of a mesh of a node's object; nothing when either is missing.
    void setNodeText(uint32_t node, uint32_t mesh, const std::string& text);

    // The shared window of type T made on the scene, with its level requested; empty without a scene.
    template<typename T>
    static std::shared_ptr<T> make(const std::shared_ptr<sight::Sight>& scene, const char* path)
    {
        if (!scene) {
            return nullptr;
        }
        auto window = std::make_shared<T>(scene);
        window->load(path);
        return window;
    }
};

} // namespace kren::ui
