#pragma once
// The development menu of one scene: the stack of menu pages laid over the scene for the game's
// developers. The title, home and battle scenes each make one when they are created
// (`Sight::createDevelopmentMenu`) and close all its pages when they are released.
//
// What works: the manager is made for its scene and keeps it weakly; the scene keeps the manager and
// calls `closeAll` on its release. Not built yet: the pages, their lines and the opening gesture (a
// 1 s right-button hold, watched only while the context's development mode is on, which this build
// never enters). Until the pages exist the stack is always empty, so `closeAll` has nothing to close.
//
// Threads: the frame thread.

#include <memory>

namespace kren::sight {
class Sight;
}

namespace kren::debug {

class DebugMenuManager : public std::enable_shared_from_this<DebugMenuManager> {
public:
    // The manager of `scene`; the scene keeps it and always outlives it.
    static std::shared_ptr<DebugMenuManager> create(const std::shared_ptr<sight::Sight>& scene);

    explicit DebugMenuManager(std::weak_ptr<sight::Sight> scene);

    // Closes every page of the stack.
    void closeAll();
    std::shared_ptr<sight::Sight> scene() const { return m_scene.lock(); }

private:
    std::weak_ptr<sight::Sight> m_scene;
};

} // namespace kren::debug
