#pragma once
// A thin base over std::enable_shared_from_this: tree objects hand their own shared
// pointer to the renderer and to listeners, so they must be owned by a shared
// pointer (made with std::make_shared) before they are used.

#include <memory>

namespace zek::memory {

template <typename T>
class SharedFromThis : public std::enable_shared_from_this<T> {
protected:
    SharedFromThis() = default;
    SharedFromThis(const SharedFromThis&) = default;
    SharedFromThis& operator=(const SharedFromThis&) = default;
    ~SharedFromThis() = default;
};

} // namespace zek::memory
