#pragma once
// The textures of a material, by index; places may be empty. Shared between a
// material and its copies.

#include <cstddef>
#include <memory>
#include <vector>

namespace zek::render {

class Texture;

class TextureArray {
public:
    TextureArray() = default;
    explicit TextureArray(size_t size) : m_textures(size) { }

    size_t size() const { return m_textures.size(); }
    const std::shared_ptr<Texture>& at(size_t index) const { return m_textures[index]; }
    void append(std::shared_ptr<Texture> texture) { m_textures.push_back(std::move(texture)); }
    // Grows the array to index + 1 when needed; new places are empty.
    void set(size_t index, std::shared_ptr<Texture> texture)
    {
        if (index >= m_textures.size()) {
            m_textures.resize(index + 1);
        }
        m_textures[index] = std::move(texture);
    }

private:
    std::vector<std::shared_ptr<Texture>> m_textures;
};

} // namespace zek::render
