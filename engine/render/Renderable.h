#pragma once
// Something that can be handed to the renderer: the root of every drawable object
// of the engine's tree. `render` submits the object when it is visible and the
// render parameter does not ask to skip; the renderer then calls `draw` at once.

#include "engine/memory/SharedFromThis.h"

#include <cstdint>

namespace zek::render {

class Renderer;
class RenderParam;

class Renderable : public memory::SharedFromThis<Renderable> {
public:
    static constexpr uint8_t visibleFlag = 1u << 0;
    // A second, independent switch that owners such as cluster objects set.
    static constexpr uint8_t hiddenFlag = 1u << 1;

    Renderable() = default;
    virtual ~Renderable() = default;

    virtual bool isVisible() const;
    // Submits the object (not when invisible or when the param's skip flag is set);
    // answers whether it was submitted. The object must be owned by a shared pointer.
    virtual bool render(Renderer& renderer, const RenderParam& param);
    // Issues the GL work; nothing by default.
    virtual void draw(Renderer& renderer, const RenderParam& param);

    uint8_t flags() const { return m_flags; }
    void setVisible(bool visible);
    void setHidden(bool hidden);

private:
    uint8_t m_flags = visibleFlag;
};

} // namespace zek::render
