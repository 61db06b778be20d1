// A movie's frames reach its power-of-two GL texture: the picture in the
// top-left frame-sized corner, the fourth byte of every RGBA texel 0, the
// rest of the texture as the zero-filled buffer left it.

#include "GlRequirement.h"
#include "MemoryFiles.h"
#include "RenderGlContext.h"
#include "TheoraFixture.h"
#include "WaitFor.h"
#include "movie/MovieClip.h"
#include "theora/TheoraVideoClip.h"
#include "vkmedia/IMovieClip.h"
#include "vkmedia/MovieManager.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

using namespace vk::movie;
using vktest::MemoryFiles;

namespace {

// Left half red (Y 81, Cb 90, Cr 240), right half blue (41, 240, 110).
std::vector<std::uint8_t> twoColourMovie()
{
    vktest::TheoraFixtureOptions o;
    o.width = 80;
    o.height = 48;
    o.frames = 40;
    o.sample = [](int f, int p, int x, int y) -> std::uint8_t {
        // A corner that changes every frame, so that no frame is a duplicate.
        if (p == 0 && x >= 64 && y >= 32)
            return static_cast<std::uint8_t>(40 + 3 * f);
        const bool left = (p == 0 ? x : x * 2) < 40;
        return p == 0 ? (left ? 81 : 41) : p == 1 ? (left ? 90 : 240) : (left ? 240 : 110);
    };
    return vktest::encodeTheora(o);
}

std::vector<unsigned char> readTexture(unsigned name, int width, int height, GLenum format, int bytes)
{
    std::vector<unsigned char> texels(static_cast<std::size_t>(width) * height * bytes, 0xee);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

} // namespace

TEST(MovieTexture, FramesReachThePowerOfTwoTexture)
{
    qvtest::RenderGlContext gl;
    QV_NEED_GL_CONTEXT(gl.ok());
    MemoryFiles::instance().clear();
    MemoryFiles::instance().add("movie/two.ogv", twoColourMovie());
    MovieManager::createInstance();
    MovieManager* manager = MovieManager::getInstance();
    manager->setDataCallbacks(MemoryFiles::callbacks());

    struct Case {
        int flags;
        GLenum format;
        int bytes;
    };
    // RGBA, and RGB (any flags without 0x1 and 0x80; 0x20 is only recorded).
    for (const Case& c : { Case { 0x1, GL_RGBA, 4 }, Case { 0x20, GL_RGB, 3 } }) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        IMovieClip* clip = manager->openClip("movie/two.ogv", c.flags, 30);
        auto* video = [&] {
            manager->update(0.0f);
            return static_cast<MovieClip*>(clip)->videoClip();
        }();
        ASSERT_NE(video, nullptr);
        clip->play();
        // Until a frame was delivered: the one after it has been transferred.
        for (int i = 0; i < 200 && static_cast<MovieClip*>(clip)->frameInBuffer() < 2; ++i) {
            manager->update(1.0f / 30.0f);
            qvtest::waitFor(
                [&] {
                    return video->frameQueue().readyCount() == video->frameQueue().size()
                        || video->endOfData();
                },
                std::chrono::milliseconds(500));
        }
        manager->update(0.0f); // deliver the frame in the buffer
        ASSERT_GE(static_cast<MovieClip*>(clip)->frameInBuffer(), 2);
        const unsigned name = clip->getTexture();
        ASSERT_NE(name, 0u);
        ASSERT_NE(name, ~0u);
        EXPECT_EQ(clip->getTextureWidth(), 128);
        EXPECT_EQ(clip->getTextureHeight(), 64);
        EXPECT_EQ(clip->getUvRight(), 80.0f);
        EXPECT_EQ(clip->getUvTop(), 48.0f);

        const auto texels = readTexture(name, 128, 64, c.format, c.bytes);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        auto texel = [&](int x, int y) { return &texels[(static_cast<std::size_t>(y) * 128 + x) * c.bytes]; };
        const unsigned char* red = texel(10, 20);
        const unsigned char* blue = texel(70, 20);
        EXPECT_NEAR(red[0], 254, 8);
        EXPECT_NEAR(red[1], 0, 8);
        EXPECT_NEAR(red[2], 0, 8);
        EXPECT_NEAR(blue[0], 0, 8);
        EXPECT_NEAR(blue[2], 255, 8);
        int outside = 0, fourth = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                const unsigned char* t = texel(x, y);
                if (c.bytes == 4)
                    fourth |= t[3];
                if (x >= 80 || y >= 48)
                    for (int b = 0; b < c.bytes; ++b)
                        outside |= t[b];
            }
        }
        EXPECT_EQ(fourth, 0) << "the fourth byte of every texel is 0";
        EXPECT_EQ(outside, 0) << "outside the frame the texture stays zero";
        manager->closeClip(clip);
    }
    MovieManager::releaseInstance();
}
