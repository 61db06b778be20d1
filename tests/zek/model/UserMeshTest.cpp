// User and text meshes: their chunks as the model loader reads them, and the
// rectangle their objects build at draw time, through a renderer without GL
// and a context whose text manager draws fixed-size bitmaps.

#include "../support/ContentFixtures.h"
#include "../support/NullGl.h"

#include "content/UserMeshWriter.h"
#include "engine/framework/Context.h"
#include "engine/model/Model.h"
#include "engine/model/NineGridMesh.h"
#include "engine/model/TextMesh.h"
#include "engine/model/TextMeshObject.h"
#include "engine/model/geometry/RectGeometry.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"
#include "engine/text/TextManager.h"
#include "engine/text/TextStyle.h"

#include <gtest/gtest.h>

using namespace zek;
using content::MeshWriter;
using content::ModelWriter;
using content::UserMeshWriter;

namespace {

// Draws every text as a bitmap of a fixed size and counts the renders.
class FixedTextManager : public text::TextManager {
public:
    // The count goes up before the empty check, so a request for empty text is counted although it
    // yields no bitmap. NothingToShowIsTriedAgainAtTheNextDraw depends on this.
    std::shared_ptr<render::Bitmap> render(const text::TextStyle& style, std::string_view text) override
    {
        ++renders;
        lastStyleSize = style.size;
        // Copied into a string, because the view may point to text that is gone by the time a test
        // looks at it.
        lastText = text;
        if (text.empty()) {
            return {};
        }
        return render::makeBitmap(bitmapSize);
    }
    std::shared_ptr<text::TextStyle> findStyle(int32_t id) override
    {
        // Id 5 is the one known style, with size 20. For other ids the null makes the text object
        // fall back to the default style.
        return id == 5 ? std::make_shared<text::TextStyle>(text::TextStyle { 5, 20, 0, 0 }) : nullptr;
    }

    // Unlike the 100 by 20 set on a mesh in ASetSizeNeedsNoTextureSize, so a rectangle wrongly
    // taken from the bitmap would be noticed there.
    glm::ivec2 bitmapSize { 200, 40 };
    int renders = 0;
    int lastStyleSize = 0;
    std::string lastText;
};

// Replaces the factory method, so that the context hands out the counting text manager wherever
// the engine code asks it for one.
class TextContext : public framework::Context {
public:
    std::unique_ptr<text::TextManager> createTextManager() override
    {
        return std::make_unique<FixedTextManager>();
    }
};

class UserMeshTest : public ::testing::Test {
protected:
    // The unchecked cast holds because TextContext creates no other type of text manager.
    FixedTextManager& texts() { return static_cast<FixedTextManager&>(context->getTextManager()); }

    // Gives the mesh a material, since without one its objects build nothing. The default size of
    // zero means that the mesh has no size of its own.
    std::shared_ptr<model::TextMesh> textMesh(glm::vec2 anchor, glm::vec2 size = { 0, 0 })
    {
        auto mesh = std::make_shared<model::TextMesh>(nullptr, model::TextMesh::meshTag, 1);
        mesh->setMaterial(std::make_shared<render::Material>());
        mesh->setAnchor(anchor);
        mesh->setSize(size);
        return mesh;
    }
    std::shared_ptr<model::TextMeshObject> objectOf(const std::shared_ptr<model::TextMesh>& mesh)
    {
        // An unchecked cast; that a text mesh creates a TextMeshObject is verified with a dynamic
        // cast in the loader test.
        return std::static_pointer_cast<model::TextMeshObject>(mesh->createObject(nullptr));
    }
    static const model::geometry::RectGeometry& rectOf(const model::UserMeshObject& object)
    {
        // Needs a successful draw beforehand, as there is no built mesh until then. Casting to a
        // reference throws std::bad_cast on another geometry type, so a wrong type fails the test
        // instead of giving null.
        return dynamic_cast<const model::geometry::RectGeometry&>(*object.builtMesh()->geometries().at(0));
    }

    // Has to stay above the renderer: members are initialised in the order of declaration, and the
    // renderer is constructed from this context.
    std::shared_ptr<TextContext> context = std::make_shared<TextContext>();
    render::Renderer renderer { context, zektest::nullGl() };
};

} // namespace

TEST(UserMeshLoad, TextAndNineGridChunksThroughTheModelLoader)
{
    UserMeshWriter text;
    text.styleId(7)
        .size(64, 16)
        .anchor(0.5f, 1.0f)
        .material(zektest::flatMaterial())
        .locator({ 1, 2, 3, 0, 0, 0, 1, 1, 1, 1, 1 });
    MeshWriter textMesh;
    text.addTo(textMesh);
    UserMeshWriter grid;
    grid.border(0.1f, 0.25f);
    MeshWriter gridMesh;
    grid.addTo(gridMesh);
    MeshWriter plainText; // no style chunk: the default style

    // Declared before the model and therefore destroyed after it, so the bytes last as long as
    // anything loaded from them.
    const auto bytes = zektest::shared(
        ModelWriter()
            .meshes({ { UserMeshWriter::kTextMesh, 1, textMesh },
                { UserMeshWriter::kNineGridMesh, 2, gridMesh }, { UserMeshWriter::kTextMesh, 3, plainText } })
            .build());
    render::Renderer renderer(nullptr, zektest::nullGl());
    auto model = std::make_shared<model::Model>(nullptr, nullptr);
    binary::BinaryReader reader(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
    ASSERT_TRUE(model->load(reader, renderer));
    ASSERT_EQ(model->meshes().size(), 3u);

    // The dynamic cast shows that the mesh tag chose the class. The ASSERT after it stops the test
    // before a null pointer is used.
    const auto loadedText = std::dynamic_pointer_cast<model::TextMesh>(model->meshes()[0]);
    ASSERT_TRUE(loadedText);
    EXPECT_EQ(loadedText->styleId(), 7u);
    EXPECT_EQ(loadedText->size(), glm::vec2(64, 16));
    EXPECT_EQ(loadedText->anchor(), glm::vec2(0.5f, 1.0f));
    ASSERT_TRUE(loadedText->material());
    EXPECT_EQ(loadedText->material()->programId(), render::Renderer::flatProgramId);
    // The first three locator numbers are the position, which lands in the last column of the
    // matrix.
    EXPECT_EQ(loadedText->locator().getMatrix()[3], glm::vec4(1, 2, 3, 1));
    EXPECT_TRUE(std::dynamic_pointer_cast<model::TextMeshObject>(loadedText->createObject(nullptr)));

    const auto loadedGrid = std::dynamic_pointer_cast<model::NineGridMesh>(model->meshes()[1]);
    ASSERT_TRUE(loadedGrid);
    EXPECT_EQ(loadedGrid->border(), glm::vec2(0.1f, 0.25f));
    EXPECT_EQ(std::dynamic_pointer_cast<model::TextMesh>(model->meshes()[2])->styleId(), 0u);
}

TEST(UserMeshLoad, ChunksCutShortFailTheMesh)
{
    const std::uint8_t four[4] = {};
    // Covers the style, size, anchor and border chunks in turn, each in a model of its own, so one
    // failure cannot hide another.
    for (const std::uint32_t id : { model::TextMesh::styleChunk, model::UserMesh::sizeChunk,
             model::UserMesh::anchorChunk, model::NineGridMesh::borderChunk }) {
        UserMeshWriter cut;
        // Size, anchor and border are pairs of floats, and 4 bytes cover just one of the two. The
        // style id gets 3 bytes, less than a 32-bit number.
        cut.raw(id, std::span(four, id == model::TextMesh::styleChunk ? 3 : 4));
        MeshWriter mesh;
        // The lambda is called on the spot, so the shortened list is passed as the entry's
        // contents.
        mesh.entry(binary::kChunkListTag, 0, [&] {
            auto list = cut.bytes();
            list.resize(list.size() - 4); // the list ends with the entry, mid-chunk
            return list;
        }());
        // The border is read by nine-grid meshes and the other three by text meshes. The tag has
        // to match, so that the cut chunk reaches the code that parses it.
        const std::uint32_t tag = id == model::NineGridMesh::borderChunk ? UserMeshWriter::kNineGridMesh
                                                                         : UserMeshWriter::kTextMesh;
        const auto bytes = zektest::shared(ModelWriter().meshes({ { tag, 1, mesh } }).build());
        render::Renderer renderer(nullptr, zektest::nullGl());
        auto model = std::make_shared<model::Model>(nullptr, nullptr);
        binary::BinaryReader reader(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
        // A bad chunk in a single mesh makes the whole model fail to load. The id is printed in
        // hex to tell which round went wrong.
        EXPECT_FALSE(model->load(reader, renderer)) << std::hex << id;
    }
}

TEST_F(UserMeshTest, ASetSizeNeedsNoTextureSize)
{
    // Without GL the image has no size; a mesh with its own size still gets
    // its rectangle, hung from the anchor (the GL tests cover the texture size).
    struct Case {
        glm::vec2 anchor;
        glm::vec4 expected;
    };
    // The rectangle is x, y, width, height, starting at minus anchor times size. Anchor (0.5, 0.5)
    // with 100 by 20 gives (-50, -10); anchor (0, 1) gives (0, -20).
    for (const Case c :
        { Case { { 0.5f, 0.5f }, { -50, -10, 100, 20 } }, Case { { 0, 1 }, { 0, -20, 100, 20 } } }) {
        const auto object = objectOf(textMesh(c.anchor, { 100, 20 }));
        object->setText("Ron!");
        object->draw(renderer, render::RenderParam());
        ASSERT_TRUE(object->builtMesh());
        EXPECT_EQ(rectOf(*object).positionRect(), c.expected);
        // The first bitmap row lies along the upper edge.
        EXPECT_EQ(rectOf(*object).textureRect(), glm::vec4(0, 1, 1, -1));
        EXPECT_EQ(object->builtMesh()->type(), model::UserMeshObject::builtMeshType);
    }
}

TEST_F(UserMeshTest, TextIsRenderedOnceUntilItChanges)
{
    const auto object = objectOf(textMesh({ 0, 0 }));
    object->setText("Tsumo");
    object->setText("Tsumo");
    object->draw(renderer, render::RenderParam());
    object->draw(renderer, render::RenderParam());
    // The bitmap is made in draw, not in setText, and then kept: two equal texts and two draws
    // cost one render.
    EXPECT_EQ(texts().renders, 1);
    const auto first = object->builtMesh();

    object->setText("Ron");
    EXPECT_TRUE(object->isInvalidated());
    object->draw(renderer, render::RenderParam());
    object->draw(renderer, render::RenderParam());
    EXPECT_EQ(texts().renders, 2);
    EXPECT_EQ(texts().lastText, "Ron");
    // The first draw after the change builds a new mesh and clears the flag, which is why the
    // second one does not render again.
    EXPECT_NE(object->builtMesh(), first);
    EXPECT_FALSE(object->isInvalidated());
}

TEST_F(UserMeshTest, NothingToShowIsTriedAgainAtTheNextDraw)
{
    const auto object = objectOf(textMesh({ 0, 0 }));
    object->draw(renderer, render::RenderParam()); // empty text: no bitmap
    EXPECT_FALSE(object->builtMesh());
    // A failed build is not remembered, so this draw asks the text manager once more and the count
    // reaches 2.
    object->draw(renderer, render::RenderParam());
    EXPECT_EQ(texts().renders, 2);
    object->setText("Pon");
    object->draw(renderer, render::RenderParam());
    EXPECT_TRUE(object->builtMesh());

    // Without an embedded material there is nothing to copy: nothing is built.
    auto bare = textMesh({ 0, 0 });
    bare->setMaterial(nullptr);
    const auto orphan = objectOf(bare);
    // Text is set here, so the missing material is the sole reason for building nothing.
    orphan->setText("Chi");
    orphan->draw(renderer, render::RenderParam());
    EXPECT_FALSE(orphan->builtMesh());
}

TEST_F(UserMeshTest, StyleOfTheMeshIsUsed)
{
    auto mesh = textMesh({ 0, 0 });
    mesh->setStyleId(5);
    const auto object = objectOf(mesh);
    object->setText("x");
    object->draw(renderer, render::RenderParam());
    EXPECT_EQ(texts().lastStyleSize, 20);
    mesh->setStyleId(99); // unknown: the default style
    // The object already has a mesh built for "x" and would go on using it; invalidating makes the
    // next draw look up the style again.
    object->invalidate();
    object->draw(renderer, render::RenderParam());
    // 32 is the size of the default style, used because findStyle gives null for 99.
    EXPECT_EQ(texts().lastStyleSize, 32);
}

TEST_F(UserMeshTest, ObjectsOfOneMeshKeepTheirOwnTextures)
{
    auto mesh = textMesh({ 0, 0 });
    auto placeholder = std::make_shared<render::Texture>();
    // The same placeholder goes into two places: place 0 is where the text image goes, and place 1
    // shows what happens to the others.
    mesh->material()->setTexture(0, placeholder);
    mesh->material()->setTexture(1, placeholder);
    const auto east = objectOf(mesh);
    const auto south = objectOf(mesh);
    east->setText("East");
    south->setText("South");
    east->draw(renderer, render::RenderParam());
    south->draw(renderer, render::RenderParam());

    // Reads from the material of the built geometry, which is the object's own copy and not the
    // one embedded in the mesh.
    const auto textureOf = [](const model::UserMeshObject& object, size_t index) {
        return object.builtMesh()->geometries().at(0)->material()->textures()->at(index);
    };
    EXPECT_NE(textureOf(*east, 0), textureOf(*south, 0));
    EXPECT_NE(textureOf(*east, 0), placeholder);
    EXPECT_EQ(textureOf(*east, 1), placeholder); // the other places are shared
    EXPECT_EQ(mesh->material()->textures()->at(0), placeholder); // the embedded material is untouched
    // The built meshes are retained by the renderer for deferred deletion.
    EXPECT_GE(renderer.retainedCount(), 2u);
}

TEST_F(UserMeshTest, TheBuiltGeometryFollowsTheMeshBone)
{
    const auto object = objectOf(textMesh({ 0, 0 }));
    object->setText("x");
    // The bone list can be read only after this, as the geometry is made during the draw.
    object->draw(renderer, render::RenderParam());
    // The mesh has no bone: the rectangle is drawn unskinned.
    EXPECT_TRUE(object->builtMesh()->geometries().at(0)->boneList().empty());
}
