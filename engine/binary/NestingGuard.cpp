#include "engine/binary/NestingGuard.h"

namespace zek::binary {

namespace {

thread_local int t_depth = 0; // archive loads open on this thread

} // namespace

NestingGuard::NestingGuard()
    : m_allowed(++t_depth <= kMaxDepth)
{
}

NestingGuard::~NestingGuard()
{
    --t_depth;
}

} // namespace zek::binary
