// Materials and render params: defaults, flags, merging and combining.

#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zek::render;

namespace {

TEST(Material, FreshMaterialSetsNothing)
{
    Material m(0x1234);
    EXPECT_EQ(m.key(), 0x1234u);
    EXPECT_EQ(m.blendMode(), BlendMode::Unset);
    EXPECT_EQ(m.cullMode(), CullMode::Unset);
    EXPECT_EQ(m.depthFunction(), DepthFunction::Unset);
    // Width has no separate unset mark: 0 stands for it.
    EXPECT_EQ(m.lineWidth(), 0.0f);
    // White is neutral when colours are multiplied, so an untouched material does not tint what it
    // is merged with.
    EXPECT_EQ(m.color(), glm::vec4(1.0f));
    // An unset flag returns the caller's default, so both defaults are tried.
    EXPECT_TRUE(m.getFlag(Material::depthWriteFlag, true));
    EXPECT_FALSE(m.getFlag(Material::depthWriteFlag, false));
}

TEST(Material, EmptyMaterialUnderDefaultParamGetsTheDefaults)
{
    RenderParam drawn { Material(0) };
    RenderParam defaults;
    defaults.setDefaults();
    // Nothing is set on the receiver, so the values below come from the defaults.
    drawn.combine(defaults);
    EXPECT_EQ(drawn.blendMode(), BlendMode::Alpha);
    EXPECT_EQ(drawn.cullMode(), CullMode::Back);
    EXPECT_EQ(drawn.depthFunction(), DepthFunction::Less);
    // Asked with false, so a true answer proves that the flag was stored.
    EXPECT_TRUE(drawn.getFlag(Material::depthWriteFlag, false));
    EXPECT_EQ(drawn.lineWidth(), 1.0f);
}

TEST(Material, OnlyFlagBitZeroExists)
{
    Material m;
    EXPECT_THROW(m.setFlag(1, true), std::out_of_range);
    m.setFlag(Material::depthWriteFlag, false);
    // Turning a flag off also marks it as set, which lets a merge pass the "off" on.
    EXPECT_TRUE(m.hasFlag(Material::depthWriteFlag));
    EXPECT_FALSE(m.getFlag(Material::depthWriteFlag, true));
}

TEST(Material, MergeTakesSetFieldsAndMultipliesColours)
{
    Material receiver;
    receiver.setColor({ 1, 1, 1, 0.5f });
    receiver.setBlendMode(BlendMode::Add);
    receiver.setLineWidth(2);
    receiver.setProgramId(7);
    receiver.setUnit(0, 1);
    Material other(99);
    other.setColor({ 0.5f, 1, 1, 1 });
    other.setCullMode(CullMode::Front);
    other.setLineWidth(0);
    other.setFlag(Material::depthWriteFlag, false);
    other.setTexture(0, std::make_shared<Texture>());
    // Colours multiply per channel, red 1 x 0.5 and alpha 0.5 x 1. Other fields are replaced only
    // where the other material has set them.
    receiver.merge(other);
    EXPECT_EQ(receiver.color(), glm::vec4(0.5f, 1, 1, 0.5f));
    EXPECT_EQ(receiver.blendMode(), BlendMode::Add) << "unset in other";
    EXPECT_EQ(receiver.cullMode(), CullMode::Front);
    EXPECT_EQ(receiver.lineWidth(), 2.0f) << "a width of 0 is not set";
    EXPECT_EQ(receiver.programId(), 7u);
    EXPECT_FALSE(receiver.getFlag(Material::depthWriteFlag, true));
    // Compares the arrays themselves, not their contents: the receiver had none and now shares the
    // other's.
    EXPECT_EQ(receiver.textures(), other.textures());
    EXPECT_EQ(receiver.unitMap(), (std::vector<int32_t> { 1 })) << "the unit map stays";
    // The other's key of 99 is not taken over; a key stays with its material.
    EXPECT_EQ(receiver.key(), 0u);
}

TEST(Material, SetTextureAndUnitMapGrow)
{
    Material m;
    auto t = std::make_shared<Texture>();
    // Setting slot 2 first makes an array of 3, with the skipped slots left null.
    m.setTexture(2, t);
    ASSERT_NE(m.textures(), nullptr);
    EXPECT_EQ(m.textures()->size(), 3u);
    EXPECT_EQ(m.textures()->at(2), t);
    EXPECT_EQ(m.textures()->at(0), nullptr);
    m.setTexture(4, t);
    EXPECT_EQ(m.textures()->size(), 5u);
    m.setUnit(2, 5);
    // A skipped unit slot holds -1, since 0 is a valid unit.
    EXPECT_EQ(m.unitMap(), (std::vector<int32_t> { -1, -1, 5 }));
}

TEST(Material, CopySharesTheTextureArrayAndCopiesTheUnitMap)
{
    Material m;
    m.setTexture(0, std::make_shared<Texture>());
    m.setUnit(0, 0);
    Material copy(m);
    // Grows the copy's map to two entries; the original must still have one.
    copy.setUnit(1, 0);
    EXPECT_EQ(copy.textures(), m.textures());
    EXPECT_EQ(m.unitMap().size(), 1u);
}

TEST(RenderParam, CombineOrdersTransformsAndKeepsPaletteAndHookWhenOtherHasNone)
{
    // Params are compared by palette address below, so the array has to stay alive for the whole
    // test.
    const glm::mat4 palette[2] = { glm::mat4(1.0f), glm::mat4(2.0f) };
    RenderParam receiver;
    receiver.setModelMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
    receiver.setUvOffset({ 0.25f, 0 });
    receiver.setBonePalette(palette);
    struct Hook : RenderParam::ShaderHook {
        // Does nothing, as the test only checks which hook object is kept.
        void apply(Renderer&, ShaderProgram&, Renderable&, const RenderParam&) override { }
    };
    auto hook = std::make_shared<Hook>();
    receiver.setShaderHook(hook);

    RenderParam walk;
    walk.setModelMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
    walk.setUvOffset({ 0.5f, 0.5f });
    receiver.combine(walk);
    // Other's model first: the receiver's scale, then the walk's translation.
    const glm::vec4 moved = receiver.modelMatrix() * glm::vec4(1, 0, 0, 1);
    // 1 x 2 + 10 = 12. The opposite order would give (1 + 10) x 2 = 22.
    EXPECT_EQ(moved, glm::vec4(12, 0, 0, 1));
    // Offsets add up: 0.25 + 0.5 = 0.75.
    EXPECT_EQ(receiver.uvOffset(), glm::vec2(0.75f, 0.5f));
    EXPECT_EQ(receiver.bonePalette(), palette);
    EXPECT_EQ(receiver.shaderHook(), hook);

    RenderParam withPalette;
    // The second matrix of the same array serves as a different address, so a replaced palette can
    // be told from a kept one.
    withPalette.setBonePalette(palette + 1);
    receiver.combine(withPalette);
    EXPECT_EQ(receiver.bonePalette(), palette + 1);
}

TEST(RenderParam, MultiplyModelAppliesOnTheRight)
{
    RenderParam p;
    p.setModelMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
    p.multiplyModel(glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));
    // The right-hand factor acts on the point first: 1 x 3 + 10 = 13. Multiplying on the left
    // would give (1 + 10) x 3 = 33.
    EXPECT_EQ(p.modelMatrix() * glm::vec4(1, 0, 0, 1), glm::vec4(13, 0, 0, 1));
    EXPECT_FALSE(p.skips());
    p.setSkipFlags(RenderParam::skipSubmit);
    EXPECT_TRUE(p.skips());
}

} // namespace
