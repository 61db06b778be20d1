// Resource pieces without the loader thread: the byte buffer, the reader over
// it, the list helpers and the conversion of a toolkit image into a bitmap.

#include "engine/resource/Resource.h"
#include "engine/platform/wx/ToBitmap.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/resource/ResourceLists.h"

#include <gtest/gtest.h>
#include <wx/image.h>

using namespace zek;

namespace {

TEST(ResourceTest, AFreshResourceHasNoDataAndIsNotLoaded)
{
    resource::Resource resource("a/b.bin");
    EXPECT_EQ(resource.path(), "a/b.bin");
    EXPECT_EQ(resource.data(), nullptr);
    EXPECT_EQ(resource.size(), 0u);
    EXPECT_FALSE(resource.isLoaded());
    EXPECT_TRUE(resource.makeReader().isEmpty());
    EXPECT_TRUE(resource.load());
    EXPECT_EQ(resource.getMemorySize(), 0u);
}

TEST(ResourceTest, ClearDataForgetsOnlyDataThatPointedIntoTheBuffer)
{
    static const std::uint8_t outside[3] = { 1, 2, 3 };
    resource::Resource resource("x");
    resource.setData(outside, 3);
    resource.clearData();
    EXPECT_EQ(resource.data(), outside); // not its own bytes: kept
    EXPECT_EQ(resource.makeReader().size(), 3u);

    resource.bytes()->assign({ 9, 8, 7, 6 });
    resource.setData(resource.bytes()->data(), 4);
    const std::size_t capacity = resource.bytes()->capacity();
    resource.clearData();
    EXPECT_EQ(resource.data(), nullptr);
    EXPECT_EQ(resource.size(), 0u);
    EXPECT_TRUE(resource.bytes()->empty());
    EXPECT_EQ(resource.bytes()->capacity(), capacity);

    // Bytes someone else reads in place are left to them.
    resource.bytes()->assign({ 5, 5 });
    resource.setData(resource.bytes()->data(), 2);
    const std::shared_ptr<resource::Resource::Bytes> reader = resource.bytes();
    resource.clearData();
    EXPECT_EQ(reader->size(), 2u);
    EXPECT_TRUE(resource.bytes()->empty());
}

TEST(ResourceTest, ListHelpers)
{
    std::vector<std::shared_ptr<render::Texture>> textures;
    EXPECT_TRUE(resource::allLoaded(textures));
    resource::assignAt(textures, 2, std::make_shared<render::Texture>(std::make_shared<render::Image>()));
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0], nullptr);
    EXPECT_TRUE(resource::allLoaded(textures)); // empty places count as ready
    resource::assignAt(textures, 1, std::make_shared<render::Texture>());
    EXPECT_FALSE(resource::allLoaded(textures)); // a texture without an image is not ready
    EXPECT_EQ(textures.size(), 3u);
}

TEST(ResourceTest, ToolkitImagesBecomeRgbaBitmaps)
{
    EXPECT_EQ(platform::wx::toBitmap(wxImage()), nullptr);

    wxImage plain(2, 1);
    plain.SetRGB(0, 0, 10, 20, 30);
    plain.SetRGB(1, 0, 40, 50, 60);
    auto bitmap = platform::wx::toBitmap(plain);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->at(0, 0), (render::Pixel { 10, 20, 30, 255 }));
    EXPECT_EQ(bitmap->at(1, 0), (render::Pixel { 40, 50, 60, 255 }));

    plain.SetMaskColour(40, 50, 60);
    bitmap = platform::wx::toBitmap(plain);
    EXPECT_EQ(bitmap->at(0, 0), (render::Pixel { 10, 20, 30, 255 }));
    EXPECT_EQ(bitmap->at(1, 0), (render::Pixel { 0x7F, 0x7F, 0x7F, 0 }));

    wxImage alpha(1, 1);
    alpha.SetRGB(0, 0, 1, 2, 3);
    alpha.SetAlpha();
    alpha.SetAlpha(0, 0, 77);
    alpha.SetMaskColour(1, 2, 3); // the alpha channel wins over a mask
    bitmap = platform::wx::toBitmap(alpha);
    EXPECT_EQ(bitmap->at(0, 0), (render::Pixel { 1, 2, 3, 77 }));
}

} // namespace
