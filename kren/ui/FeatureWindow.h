#pragma once
// What the five feature windows (profile, achievements, player level, shop, camera check) share while
// only their factories and openers exist: the window is made on its scene, loads its level file, opens
// by setting the level's open bit and opening the level, and closes by clearing the bit, closing the
// level and telling its scene (`onWindowClosed`). Their own contents and controls are not built yet.

#include "kren/ui/Window.h"

#include <memory>
#include <string>

namespace kren::ui {

class FeatureWindow : public Window {
public:
    explicit FeatureWindow(const std::shared_ptr<sight::Sight>& scene);
    ~FeatureWindow() override;

    // Clears the open bit, closes the level and tells the scene; nothing when the window is not open.
    void closeWindow();

protected:
    // Sets the open bit and opens the level.
    void showWindow();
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
