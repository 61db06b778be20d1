#pragma once

// Bounds how deep archive loads may nest on one thread. Nested archives are
// loaded by recursion, and an entry may point back at its own archive, so
// without a bound a damaged file could exhaust the stack. The count is per
// thread because loaders recurse through other loader objects (a level node
// loads its children), not through one object.

namespace zek::binary {

class NestingGuard {
public:
    // Deeper than any resource tree the engine writes.
    static constexpr int kMaxDepth = 128;

    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    // False when this load would nest deeper than kMaxDepth.
    bool allowed() const { return m_allowed; }

private:
    bool m_allowed;
};

} // namespace zek::binary
