#pragma once

// Names a sound resource. Ids are compared byte for byte (case-sensitive);
// providers receive them in getSize and readData.

#include "vkmedia/Export.h"

#include <string>

namespace vk::sound {

class VKMEDIA_API SoundResourceId {
public:
    SoundResourceId() = default;
    SoundResourceId(const char* text)
        : m_text(text ? text : "")
    {
    }
    SoundResourceId(std::string text)
        : m_text(std::move(text))
    {
    }

    const std::string& str() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    bool operator==(const SoundResourceId& other) const { return m_text == other.m_text; }

private:
    std::string m_text;
};

} // namespace vk::sound
