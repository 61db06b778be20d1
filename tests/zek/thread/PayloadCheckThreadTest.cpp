#include "engine/crypto/PayloadCheck.h"

#include "content/PayloadWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zek::crypto {
namespace {

// The loader thread and the image bridge check payloads at the same time;
// each call keeps its own state and shares only the read-only defaults.
TEST(PayloadCheckThreadTest, ConcurrentChecksShareOnlyReadOnlyState)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            const std::string key = "image_" + std::to_string(t);
            const std::vector<std::uint8_t> plain(1000 + 8 * t, static_cast<std::uint8_t>(t));
            for (int round = 0; round < kRounds; ++round) {
                auto file = content::encodePayload(key, plain);
                if (!file || verifyAndDecryptPayload(key, *file) != static_cast<std::int32_t>(plain.size())
                    || *file != plain)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace zek::crypto
