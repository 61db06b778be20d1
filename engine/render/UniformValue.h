#pragma once
// A uniform value as the program's cache keeps it: a type code and up to 16 floats.
// Equal means same type and every component equal (an int as an integer, floats as
// floats, so a NaN component never compares equal).

#include <array>
#include <cstdint>
#include <cstring>

namespace zek::render {

struct UniformValue {
    enum Type : int32_t { Int = 1, Float = 2, Vec2 = 3, Vec3 = 4, Vec4 = 5, Mat3 = 6, Mat4 = 7 };

    int32_t type = 0;
    std::array<float, 16> data {};

    static UniformValue ofInt(int32_t value)
    {
        UniformValue v;
        v.type = Int;
        std::memcpy(v.data.data(), &value, sizeof value);
        return v;
    }

    static UniformValue ofFloats(Type type, const float* values)
    {
        UniformValue v;
        v.type = type;
        std::memcpy(v.data.data(), values, componentCount(type) * sizeof(float));
        return v;
    }

    int32_t asInt() const
    {
        int32_t value = 0;
        std::memcpy(&value, data.data(), sizeof value);
        return value;
    }

    static constexpr size_t componentCount(int32_t type)
    {
        constexpr size_t counts[] = { 0, 1, 1, 2, 3, 4, 9, 16 };
        return type >= 0 && type <= Mat4 ? counts[type] : 0;
    }

    friend bool operator==(const UniformValue& a, const UniformValue& b)
    {
        if (a.type != b.type) {
            return false;
        }
        if (a.type == Int) {
            return a.asInt() == b.asInt();
        }
        const size_t n = componentCount(a.type);
        for (size_t i = 0; i < n; ++i) {
            if (!(a.data[i] == b.data[i])) {
                return false;
            }
        }
        return true;
    }
};

} // namespace zek::render
