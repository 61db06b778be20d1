#include "kren/server/SessionPassphrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace {

using kren::server::kPassphraseAlphabet;
using kren::server::makeSessionPassphrase;

TEST(SessionPassphrase, SixteenCharactersOfTheAlphabet)
{
    std::set<std::string> seen;
    std::map<char, int> used;
    for (int i = 0; i < 20000; ++i) {
        const std::string phrase = makeSessionPassphrase();
        ASSERT_EQ(phrase.size(), 16u);
        for (char c : phrase) {
            ASSERT_NE(kPassphraseAlphabet.find(c), std::string_view::npos) << c;
            ++used[c];
        }
        seen.insert(phrase);
    }
    EXPECT_EQ(seen.size(), 20000u);
    // 320000 draws reach every one of the 92 characters about equally often
    // (about 3478 each, 59 either way); a modulo bias would favour the first
    // 72 by half as much again.
    ASSERT_EQ(used.size(), 92u);
    int least = INT32_MAX;
    int most = 0;
    for (const auto& [c, count] : used) {
        least = std::min(least, count);
        most = std::max(most, count);
    }
    EXPECT_LT(static_cast<double>(most) / least, 1.3);
}

TEST(SessionPassphrase, AlphabetIsTheProtocolOrder)
{
    EXPECT_EQ(kPassphraseAlphabet.substr(0, 10), "0123456789");
    EXPECT_EQ(kPassphraseAlphabet[10], 'A');
    EXPECT_EQ(kPassphraseAlphabet[36], 'a');
    EXPECT_EQ(kPassphraseAlphabet.substr(62), "!\"#$%&'()*+,-./:;<=>?[\\]^_{|}~");
}

} // namespace
