#pragma once
// A UI level owned by a scene that receives the UI manager's presses and clicks: the base of the
// feature windows. Its UI manager is the scene's. Every window hears every press and click that the
// context dispatches, of its own nodes and of any other level's; a derived window compares the node's
// id with its own nodes. A window calls its scene's `onWindowClosed` when it closes.
//
// Threads: the frame thread.

#include "kren/ui/UiLevel.h"

#include <memory>

namespace zek::cluster {
class ClusterObject;
}
namespace kren::sight {
class Sight;
}
namespace zek::text {
class TextManager;
}

namespace kren::ui {

class Window : public UiLevel {
public:
    explicit Window(const std::shared_ptr<sight::Sight>& scene);
    ~Window() override;

    // The level's own handling (open and close), then a press (kind 0) to `onPress` and a click (kind
    // 2) to `onClick` when the event's node is a cluster object.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    virtual void onPress(const std::shared_ptr<zek::cluster::ClusterObject>& node);
    virtual void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node);

    // The context's text table; empty when the context is gone.
    zek::text::TextManager* getTextTable() const;
    // The owning scene; empty once it is gone.
    std::shared_ptr<sight::Sight> getSight() const { return m_sight.lock(); }

private:
    std::weak_ptr<sight::Sight> m_sight;
};

} // namespace kren::ui
