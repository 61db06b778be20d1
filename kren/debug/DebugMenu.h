#pragma once
// One page of the development menu: a background panel and text lines laid over the scene, made from
// the models of "resource/ui/debug/debug.tmclsx" in the scene's UI manager. Lines are labels or items;
// an item runs its action 0.2 s after a click, on the scene's first timer list, and shows a check mark
// and an enabled or disabled look taken once, when the line is added.
//
// Layout (design coordinates, origin bottom left): the background at the middle of 1280 x 720; line n
// in column n / rows and row n % rows, at (offset x + 10 + 410 c, offset y + 690 - 50 r), with rows =
// trunc((740 + offset y) / 50). Pages deeper on the stack are offset by (10, -10) a level.
//
// Threads: the frame thread.

#include "kren/framework/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zek::cluster {
class ClusterObject;
}

namespace kren::debug {

class DebugMenu : public framework::Component {
public:
    static constexpr uint32_t backgroundModel = 0x211d90dd;
    static constexpr uint32_t labelModel = 0x78d4b1ae;
    static constexpr uint32_t itemModel = 0x53c874f4;
    static constexpr uint32_t labelMesh = 0x39a29827;
    static constexpr uint32_t checkMark = 0x2a7994c4;
    static constexpr uint32_t enabledAnimation = 0x447bc5d1;
    static constexpr uint32_t disabledAnimation = 0x1baf04cc;
    static constexpr uint32_t pressedAnimation = 0x1a8b9583;
    static constexpr float lineWidth = 410.0f;
    static constexpr float lineHeight = 50.0f;
    static constexpr double actionDelaySeconds = 0.2;

    using Action = std::function<void()>;
    using Query = std::function<bool()>;

    struct Item {
        int32_t kind = 0; // 0 background, 1 line
        std::string label;
        std::shared_ptr<zek::cluster::ClusterObject> object;
        Action action;
        Query checked;
        Query enabled;
    };

    explicit DebugMenu(std::weak_ptr<sight::Sight> scene);
    ~DebugMenu() override;

    // Kind-2 UI events (clicks over an object) go to `onClick`; every other event is ignored.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& object);

    // The background panel, kept as the first entry; nothing when the page has entries already.
    void addBackground();
    void addLabel(const std::string& label);
    void addItem(const std::string& label, Action action);
    void addToggle(const std::string& label, Action action, Query checked);
    void addGuardedItem(const std::string& label, Action action, Query checked, Query enabled);
    // Takes the objects off the scene and leaves the scene's children; false when it had no entries.
    bool close();

    void setOffset(float x, float y)
    {
        m_offsetX = x;
        m_offsetY = y;
    }
    float offsetX() const { return m_offsetX; }
    float offsetY() const { return m_offsetY; }
    const std::vector<Item>& items() const { return m_items; }
    // Lines on the page (the background does not count).
    size_t lineCount() const;
    // Where the n-th line of this page stands.
    void linePosition(size_t n, float& x, float& y) const;

private:
    std::shared_ptr<zek::cluster::ClusterObject> makeLine(uint32_t model, const std::string& label);

    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    std::vector<Item> m_items;
};

} // namespace kren::debug
