/*
 * Checks lookUpHost with real lookups of numeric addresses and localhost, and with substitute
 * resolvers passed as its last argument. The stalling resolvers block on a condition variable, so
 * the call has to return through its deadline or its stop flag. They can still be running after
 * lookUpHost has returned, so their state is shared between the test and the lambda, and each of
 * those tests releases it before it ends.
 */
#include "tov/socket/HostLookup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

using tov::socket::lookUpHost;
using tov::socket::LookupResult;
using tov::socket::SocketAddress;

std::string textOf(const SocketAddress& address)
{
    // Large enough for either family, and zeroed so that a failed conversion yields an empty
    // string.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.any.sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &address.v6.sin6_addr, text, sizeof text);
    else
        ::inet_ntop(AF_INET, &address.v4.sin_addr, text, sizeof text);
    return text;
}

TEST(HostLookup, NumericAddressesAndLocalhostResolve)
{
    struct Case {
        const char* host;
        int family;
        int wantFamily;
        const char* want;
    };
    // Family 0 leaves the choice to the resolver. For localhost IPv4 is requested, because the
    // name may also resolve to ::1.
    for (const Case& c : { Case { "127.0.0.1", 0, AF_INET, "127.0.0.1" }, Case { "::1", 0, AF_INET6, "::1" },
             Case { "localhost", AF_INET, AF_INET, "127.0.0.1" } }) {
        SocketAddress address {};
        ASSERT_EQ(lookUpHost(c.host, c.family, 5000, address), LookupResult::found) << c.host;
        EXPECT_EQ(address.any.sa_family, c.wantFamily) << c.host;
        EXPECT_EQ(textOf(address), c.want) << c.host;
    }
}

TEST(HostLookup, AnUnknownNameIsNotFound)
{
    // Fails at once with a fixed status, so the result does not depend on the machine's name
    // servers.
    const auto noSuchName = [](const char*, const addrinfo*, addrinfo**) { return EAI_NONAME; };
    SocketAddress address {};
    EXPECT_EQ(lookUpHost("nowhere.invalid", 0, 5000, address, nullptr, noSuchName), LookupResult::notFound);
}

// A resolver that stalls until released, like one waiting on a dead name server.
struct StalledResolver {
    // Guards both flags; waits on the condition variable use it as well.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool returned = false;
};

TEST(HostLookup, AStalledResolverCostsTheDeadlineAndItsLateAnswerIsDropped)
{
    const auto stall = std::make_shared<StalledResolver>();
    const auto resolver = [stall](const char* host, const addrinfo* hints, addrinfo** found) {
        // Numeric-only queries are refused immediately, so that just the lookup by name stalls.
        if (hints->ai_flags & AI_NUMERICHOST)
            return EAI_NONAME;
        std::unique_lock lock(stall->mutex);
        stall->changed.wait(lock, [&] { return stall->released; });
        // The late answer is real, so dropping it must free it.
        const int status = ::getaddrinfo("127.0.0.1", nullptr, hints, found);
        (void)host;
        stall->returned = true;
        stall->changed.notify_all();
        return status;
    };
    SocketAddress address {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lookUpHost("stalled.example", 0, 100, address, nullptr, resolver), LookupResult::timedOut);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound is the 100 ms deadline itself; the upper one is generous so that a loaded
    // machine still passes.
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::seconds(30));
    // Still zero from the initialisation: a timed-out lookup leaves the address alone.
    EXPECT_EQ(address.any.sa_family, 0);

    std::unique_lock lock(stall->mutex);
    stall->released = true;
    stall->changed.notify_all();
    // Waiting gives up the mutex, which lets the resolver wake and finish. The test stays until
    // then so that the late answer is really produced, with 60 seconds as the limit against
    // hanging.
    EXPECT_TRUE(stall->changed.wait_for(lock, std::chrono::seconds(60), [&] { return stall->returned; }));
}

TEST(HostLookup, AStopEndsTheWaitBeforeTheDeadline)
{
    const auto stall = std::make_shared<StalledResolver>();
    const auto resolver = [stall](const char*, const addrinfo* hints, addrinfo**) {
        if (hints->ai_flags & AI_NUMERICHOST)
            return EAI_NONAME;
        std::unique_lock lock(stall->mutex);
        stall->changed.wait(lock, [&] { return stall->released; });
        return EAI_NONAME;
    };
    // Already set before the call, so the wait must end long before the deadline of 600000 ms,
    // which is ten minutes. A stop is reported as timedOut too.
    const std::atomic<bool> stopping { true };
    SocketAddress address {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lookUpHost("stalled.example", 0, 600000, address, &stopping, resolver), LookupResult::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // Lets the resolver go without waiting for it; its own copy of the shared pointer keeps the
    // mutex and flags alive until it returns.
    const std::lock_guard lock(stall->mutex);
    stall->released = true;
    stall->changed.notify_all();
}

} // namespace
