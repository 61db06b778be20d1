// A font requested through the resource manager: bytes read on the loader
// thread, faces parsed in the update step, loaded after the render step.

#include "../support/ContentHarness.h"
#include "../text/FontFixtures.h"

#include "engine/text/FontResource.h"

#include <gtest/gtest.h>

using zektest::ContentHarness;

TEST(FontResourceThreadTest, FacesAreParsedInTheUpdateStep)
{
    ContentHarness harness;
    const auto dejaVu = zektest::readFile(zektest::kDejaVuSans);
    ASSERT_FALSE(dejaVu.empty()) << "fonts-dejavu-core is not installed";
    harness.write("font/sans.ttc", zektest::collectionOf(dejaVu, 2));
    harness.write("font/broken.ttf", std::vector<std::uint8_t> { 0, 1, 0, 0, 0, 40 });

    const auto sans = std::make_shared<zek::text::FontResource>("font/sans.ttc");
    const auto broken = std::make_shared<zek::text::FontResource>("font/broken.ttf");
    const auto missing = std::make_shared<zek::text::FontResource>("font/missing.ttf");
    for (const auto& font : { sans, broken, missing }) {
        harness.resources().request(font);
        EXPECT_TRUE(font->fonts().empty());
        EXPECT_FALSE(font->isLoaded());
    }
    ASSERT_TRUE(harness.loadAll());
    EXPECT_TRUE(sans->isLoaded());
    EXPECT_EQ(sans->fonts().size(), 2u);
    // A file that is no font, or no file at all, ends loaded without faces.
    EXPECT_TRUE(broken->isLoaded());
    EXPECT_TRUE(broken->fonts().empty());
    EXPECT_TRUE(missing->isLoaded());
    EXPECT_TRUE(missing->fonts().empty());
}
