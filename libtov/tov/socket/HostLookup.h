#pragma once

// Name lookup with a deadline. The system resolver can stall for tens of seconds on a dead name server, and
// a connect attempt must cost no more than its time-out, so a name (not a numeric address) is looked up on a
// thread of its own that the caller stops waiting for at the deadline; a late answer is dropped there.

#include "tov/socket/SocketAddress.h"

#include <atomic>
#include <functional>
#include <netdb.h>
#include <string>

namespace tov::socket {

enum class LookupResult { found, notFound, timedOut };

// The resolver's shape (that of getaddrinfo); tests give a slow one.
using Resolver = std::function<int(const char* host, const addrinfo* hints, addrinfo** found)>;

// The first IPv6 or IPv4 address of `host` (port 0) into `address`. `family` as addrinfo's ai_family. The
// wait also ends, as a time-out, soon after `stopping` turns true.
LookupResult lookUpHost(const std::string& host, int family, int timeoutMs, SocketAddress& address,
    const std::atomic<bool>* stopping = nullptr, const Resolver& resolver = nullptr);

} // namespace tov::socket
