/*
 * Resolves a host name to one socket address without letting the caller wait past its deadline.
 * lookUpHost() first tries the text as a numeric address on the calling thread, then hands a real
 * lookup to a detached thread. The two meet in a shared Lookup: the thread fills it under the
 * mutex and signals, while the caller waits for `finished`, the deadline or the stop flag.
 */
#include "tov/socket/HostLookup.h"

#include "tov/thread/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tov::socket {

namespace {

// Shared by the caller and the lookup thread; whichever lets go last frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = EAI_AGAIN;
    addrinfo* found = nullptr;

    // Frees an answer that came after the caller gave up, as well as one that was used.
    ~Lookup()
    {
        if (found)
            ::freeaddrinfo(found);
    }
};

// Takes the first usable entry in the resolver's order and leaves `address` untouched when there
// is none.
bool firstAddress(const addrinfo* found, SocketAddress& address)
{
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            address = {};
            std::memcpy(&address.v6, entry->ai_addr, sizeof(sockaddr_in6));
            return true;
        }
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            address = {};
            std::memcpy(&address.v4, entry->ai_addr, sizeof(sockaddr_in));
            return true;
        }
    }
    return false;
}

int systemResolver(const char* host, const addrinfo* hints, addrinfo** found)
{
    return ::getaddrinfo(host, nullptr, hints, found);
}

} // namespace

LookupResult lookUpHost(const std::string& host, int family, int timeoutMs, SocketAddress& address,
    const std::atomic<bool>* stopping, const Resolver& resolver)
{
    const Resolver resolve = resolver ? resolver : Resolver(systemResolver);
    addrinfo hints {};
    hints.ai_family = family;

    // A numeric address needs no name server and answers at once.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* numeric = nullptr;
    if (resolve(host.c_str(), &hints, &numeric) == 0) {
        const bool ok = firstAddress(numeric, address);
        ::freeaddrinfo(numeric);
        return ok ? LookupResult::found : LookupResult::notFound;
    }

    hints.ai_flags = AI_ADDRCONFIG;
    const auto lookup = std::make_shared<Lookup>();
    try {
        // Everything is captured by value because the thread may outlive this call and its
        // arguments.
        std::thread([lookup, resolve, host, hints] {
            thread::nameCurrentThread("tov_lookup");
            addrinfo* found = nullptr;
            const int status = resolve(host.c_str(), &hints, &found);
            // Locked only after the resolver returns; holding the mutex during the lookup would
            // block the caller beyond its deadline.
            const std::lock_guard lock(lookup->mutex);
            lookup->status = status;
            lookup->found = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: look up here, without the deadline, rather than not at all.
        addrinfo* found = nullptr;
        const int status = resolve(host.c_str(), &hints, &found);
        lookup->status = status;
        lookup->found = found;
        // No other thread shares the state here, so no lock is needed, and the wait loop below is
        // skipped.
        lookup->finished = true;
    }

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A stop flag is only read, never notified, so it is looked at every few milliseconds.
    const auto slice = stopping ? std::chrono::milliseconds(20) : std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until || (stopping && stopping->load()))
            return LookupResult::timedOut;
        // With a stop flag and a 50 ms time-out, the waits end at about 20, 40 and 50 ms. The loop
        // rechecks `finished`, so a spurious wake-up does no harm.
        lookup->done.wait_until(lock, std::min(until, now + slice));
    }
    if (lookup->status != 0 || !firstAddress(lookup->found, address))
        return LookupResult::notFound;
    return LookupResult::found;
}

} // namespace tov::socket
