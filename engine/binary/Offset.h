#pragma once

// A signed 32-bit byte offset: archive readers apply entry offsets to their
// base pointer with it, the script machine walks its cell stack with it.
// Applying does no bounds check; callers check the offset against their
// block first.

#include <cstdint>

namespace zek::binary {

class Offset {
public:
    constexpr Offset() = default;
    constexpr explicit Offset(std::int32_t value)
        : m_value(value)
    {
    }

    constexpr std::int32_t value() const { return m_value; }

    constexpr Offset operator-(std::int32_t amount) const
    {
        return Offset(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(m_value) - static_cast<std::uint32_t>(amount)));
    }

    // base + offset, counted in elements of T (bytes for the byte pointers of archives).
    template<class T> T* apply(T* base) const { return base + m_value; }

    // A negative step lowers the value to the nearest multiple of its
    // magnitude at or below it; a positive step raises it to the nearest
    // multiple at or above; 0 leaves it.
    constexpr Offset align(std::int32_t step) const
    {
        if (step == 0)
            return *this;
        const std::int64_t magnitude = step < 0 ? -std::int64_t(step) : std::int64_t(step);
        std::int64_t v = m_value;
        std::int64_t down = v / magnitude * magnitude;
        if (down > v)
            down -= magnitude; // division truncates toward zero; floor for negatives
        std::int64_t result = down;
        if (step > 0 && down != v)
            result = down + magnitude;
        return Offset(static_cast<std::int32_t>(result));
    }

    constexpr bool operator==(const Offset&) const = default;

private:
    std::int32_t m_value = 0;
};

} // namespace zek::binary
