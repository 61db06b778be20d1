#pragma once
// The object of a text mesh: renders its text through the context's text
// manager in the mesh's style and shows it on the rectangle. A text change
// invalidates the object, so the next draw renders the text again.

#include "engine/model/UserMeshObject.h"

#include <string>
#include <string_view>

namespace zek::model {

class TextMeshObject : public UserMeshObject {
public:
    using UserMeshObject::UserMeshObject;
    ~TextMeshObject() override;

    // A texture of the rendered text (linear filters, repeat); empty without
    // a context or when the text manager draws nothing.
    std::shared_ptr<render::Texture> createTexture(render::Renderer& renderer) override;

    // Stores and invalidates when the text differs; an equal text changes nothing.
    void setText(std::string_view text);
    const std::string& text() const { return m_text; }

private:
    std::string m_text; // UTF-8
};

} // namespace zek::model
