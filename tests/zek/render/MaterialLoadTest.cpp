// Material chunk lists and light records read from bytes made by the content
// toolkit's writer.

#include "content/ChunkListWriter.h"

#include "engine/binary/BinaryReader.h"
#include "engine/light/PointLight.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"

#include <gtest/gtest.h>

using namespace zek;
using render::Material;

namespace {

// The reader is built from a bare pointer and a length, so callers keep the vector in a named
// variable while they read.
binary::BinaryReader readerOver(const std::vector<uint8_t>& bytes)
{
    return binary::BinaryReader(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(MaterialLoad, EveryChunkSetsItsField)
{
    content::ChunkListWriter w;
    w.chunk(Material::blendChunk).u32(4);
    w.chunk(Material::programChunk).u32(0x70EA0BC8);
    w.chunk(Material::depthWriteChunk).u32(0);
    w.chunk(Material::cullChunk).u32(3);
    // Two numbers: texture slot 2, then unit 5. The slots below it that no chunk mentions are
    // filled with -1.
    w.chunk(Material::textureUnitChunk).u32(2).u32(5);
    w.chunk(Material::depthFunctionChunk).u32(6);
    w.end();
    w.chunk(Material::blendChunk).u32(1); // after the end: not read
    const auto bytes = w.bytes();
    auto reader = readerOver(bytes);
    Material m(0x42);
    ASSERT_TRUE(m.load(reader, 9));
    EXPECT_EQ(m.blendMode(), render::BlendMode::Add);
    EXPECT_EQ(m.programId(), 0x70EA0BC8u);
    // A stored "off" differs from "not set": the flag is present, and getFlag returns the stored
    // false instead of the default it is given.
    EXPECT_TRUE(m.hasFlag(Material::depthWriteFlag));
    EXPECT_FALSE(m.getFlag(Material::depthWriteFlag, true));
    EXPECT_EQ(m.cullMode(), render::CullMode::Front);
    EXPECT_EQ(m.unitMap(), (std::vector<int32_t> { -1, -1, 5 }));
    EXPECT_EQ(m.depthFunction(), render::DepthFunction::Always);

    // Depth writes off in a loaded material turn them off on the receiver.
    render::RenderParam receiver;
    // The defaults turn depth writes on, so the false read below can only come from the merge.
    receiver.setDefaults();
    receiver.merge(m);
    EXPECT_FALSE(receiver.getFlag(Material::depthWriteFlag, true));
}

TEST(MaterialLoad, EmptyDataAndAnImmediateEndSucceedWithNothingSet)
{
    Material m;
    std::vector<uint8_t> none;
    auto empty = readerOver(none);
    // No bytes at all counts as an empty list, not as one that was cut short.
    EXPECT_TRUE(m.load(empty, 0));
    content::ChunkListWriter w;
    w.end();
    const auto bytes = w.bytes();
    auto reader = readerOver(bytes);
    EXPECT_TRUE(m.load(reader, 0));
    EXPECT_EQ(m.blendMode(), render::BlendMode::Unset);
}

TEST(MaterialLoad, DamagedListsFailAndKeepWhatWasRead)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Puts a valid blend chunk before the damage, so each case can show that fields read earlier
    // stay.
    auto list = [](auto build) {
        content::ChunkListWriter w;
        w.chunk(Material::blendChunk).u32(2);
        build(w);
        return w.bytes();
    };
    // The short payloads lack bytes: two of four for the cull mode, one number of two for the
    // texture unit. The slot case is complete and fails on its value alone. The raw strings pass
    // their length because a zero byte would end a plain C string.
    std::vector<Case> cases = {
        { "unknown chunk id", list([](auto& w) { w.chunk(0x11111111).u32(1); }) },
        { "cut-short payload",
            list([](auto& w) { w.chunk(Material::cullChunk).raw(std::string_view("\x02\x00", 2)); }) },
        { "cut-short texture unit", list([](auto& w) { w.chunk(Material::textureUnitChunk).u32(1); }) },
        { "slot beyond the sampler array",
            list([](auto& w) { w.chunk(Material::textureUnitChunk).u32(0xFFFFFFF0).u32(0); }) },
        { "stray bytes", list([](auto& w) { w.raw(std::string_view("\x01\x02", 2)); }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = readerOver(c.bytes);
        Material m;
        EXPECT_FALSE(m.load(reader, 0));
        // The 2 from the leading chunk, kept although load failed.
        EXPECT_EQ(m.blendMode(), render::BlendMode::Alpha);
        // The half-read cull value must not reach the field.
        EXPECT_EQ(m.cullMode(), render::CullMode::Unset);
        EXPECT_TRUE(m.unitMap().empty());
    }
}

TEST(LightLoad, PointLightReadsColourIntensityAndPosition)
{
    content::ChunkListWriter w;
    // Eight floats in file order: four for the colour, one for the intensity, three for the
    // position.
    w.f32(1).f32(0.5f).f32(0.25f).f32(1).f32(2).f32(0).f32(0).f32(-10);
    const auto bytes = w.bytes();
    auto reader = readerOver(bytes);
    light::PointLight point;
    ASSERT_TRUE(point.load(reader));
    EXPECT_EQ(point.color(), glm::vec4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(point.intensity(), 2.0f);
    EXPECT_EQ(point.position(), glm::vec3(0, 0, -10));

    // 12 bytes are three floats, so the data ends inside the colour. The light keeps its white
    // default and does not take the three values that were there.
    std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + 12);
    auto cut = readerOver(shortBytes);
    light::PointLight untouched;
    EXPECT_FALSE(untouched.load(cut));
    EXPECT_EQ(untouched.color(), glm::vec4(1.0f));
}

} // namespace
