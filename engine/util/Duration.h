#pragma once
// The engine's time value: an amount in a unit (units per second), so that a
// millisecond count {16, 1000} and a frame count {1, 60} are both exact. Code
// converts between units by scaling, never by assuming one.

namespace zek::util {

struct Duration {
    double amount = 0.0;
    // Units per second. A unit of 0 or less is meaningless; such a duration
    // counts as zero long rather than turning into infinity or NaN.
    double unit = 1.0;

    constexpr double seconds() const { return unit > 0.0 ? amount / unit : 0.0; }
    // The amount expressed in `targetUnit` units per second: x * (target / u).
    constexpr double in(double targetUnit) const { return unit > 0.0 ? amount * (targetUnit / unit) : 0.0; }
    // This duration rescaled into the unit of `other`.
    constexpr Duration convertedTo(double targetUnit) const { return { in(targetUnit), targetUnit }; }

    static constexpr Duration milliseconds(double ms) { return { ms, 1000.0 }; }
    static constexpr Duration fromSeconds(double s) { return { s, 1.0 }; }

    // Sum in this duration's unit.
    constexpr Duration& operator+=(const Duration& other)
    {
        amount += other.in(unit);
        return *this;
    }
    friend constexpr bool operator<(const Duration& a, const Duration& b) { return a.amount < b.in(a.unit); }
    friend constexpr bool operator>(const Duration& a, const Duration& b) { return b < a; }
    friend constexpr bool operator<=(const Duration& a, const Duration& b) { return !(b < a); }
    friend constexpr bool operator>=(const Duration& a, const Duration& b) { return !(a < b); }
    // Equal in length, whatever the units.
    friend constexpr bool sameLength(const Duration& a, const Duration& b) { return a.amount == b.in(a.unit); }
};

} // namespace zek::util
