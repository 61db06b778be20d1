#pragma once
// Helpers for the lists of shared objects that models and materials keep.

#include "engine/render/Texture.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace zek::resource {

// True when every texture present answers isReady; empty places count as ready.
inline bool allLoaded(const std::vector<std::shared_ptr<render::Texture>>& textures)
{
    for (const auto& texture : textures) {
        if (texture && !texture->isReady()) {
            return false;
        }
    }
    return true;
}

// Stores the object at the index, growing the vector with empty places first.
template<typename T> void assignAt(std::vector<std::shared_ptr<T>>& list, std::size_t index, std::shared_ptr<T> object)
{
    if (index >= list.size()) {
        list.resize(index + 1);
    }
    list[index] = std::move(object);
}

} // namespace zek::resource
