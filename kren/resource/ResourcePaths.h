#pragma once

// Every resource file the game opens by name, relative to the data root, one
// group per subsystem. The game's code names these constants rather than
// writing paths of its own, and the content tests check that the compiled
// pack holds a file for each: a missing resource fails the build's tests
// instead of showing a blank screen. A subsystem that opens a new file adds
// its path here and the file's source to content/manifest.json.

#include <array>
#include <cstdint>
#include <string_view>

namespace kren::resource {

namespace text {
inline constexpr std::string_view textTable = "resource/system/text.db";
inline constexpr std::string_view styleTable = "resource/system/textstyle.db";
// Font paths are made from this format and the style table's file stems.
inline constexpr std::string_view fontFormat = "resource/font/%s.ttf";
} // namespace text

namespace ui {
inline constexpr std::string_view dialogTable = "resource/system/dialog.db";
} // namespace ui

namespace client {
inline constexpr std::string_view guideTable = "resource/system/guide.db";
} // namespace client

namespace capture {
inline constexpr std::string_view faceCascade = "resource/capture/haarcascade_frontalface_alt.xml";
} // namespace capture

namespace render {
inline constexpr std::string_view shaderFolder = "resource/shader/";
// The game's shader programs: the id each is registered under, its vertex
// and fragment files below shaderFolder.
struct ShaderProgramFiles {
    std::uint32_t id;
    std::string_view vertex;
    std::string_view fragment;
};
inline constexpr std::array shaderPrograms = {
    ShaderProgramFiles { 0x04694142, "drawer.vert", "drawer.frag" },
    ShaderProgramFiles { 0x70ea0bc8, "model.vert", "model.frag" },
    ShaderProgramFiles { 0x312f2009, "cluster.vert", "cluster.frag" },
    ShaderProgramFiles { 0x1a8cc606, "negative.vert", "negative.frag" },
    ShaderProgramFiles { 0x240ffd6e, "shadow.vert", "shadow.frag" },
    ShaderProgramFiles { 0x7b9a194c, "map.vert", "map.frag" },
    ShaderProgramFiles { 0x1a122b73, "wipe.vert", "wipe.frag" },
    ShaderProgramFiles { 0x038c7cd4, "agari.vert", "agari.frag" },
    ShaderProgramFiles { 0x7ef37a0c, "grayscale.vert", "grayscale.frag" },
};
} // namespace render

namespace sound {
inline constexpr std::string_view effectArchive = "resource/sound/se.tmar";
inline constexpr std::array music = {
    std::string_view("resource/sound/bgm/bgm_001.vcd"),
    std::string_view("resource/sound/bgm/bgm_002.vcd"),
    std::string_view("resource/sound/bgm/bgm_003.vcd"),
    std::string_view("resource/sound/bgm/bgm_004.vcd"),
    std::string_view("resource/sound/bgm/bgm_005.vcd"),
};
} // namespace sound

namespace movie {
inline constexpr std::string_view logo = "resource/movie/vosklogo.ogv";
} // namespace movie

namespace battle {
// Models find their textures at <model folder>/<texture folder>/<name>.bin.
inline constexpr std::string_view tileModel = "resource/model/mdl001a/mdl001a.tmmdlx";
inline constexpr std::string_view diceModel = "resource/model/mdl100a/mdl100a.tmmdlx";
inline constexpr std::string_view stickModel = "resource/model/mdl200a/mdl200a.tmmdlx";
inline constexpr std::string_view diceTextureFolder = "tex000";
inline constexpr std::string_view stickTextureFolder = "tex000";
// The tile model's texture folder by area index.
inline constexpr std::array<std::string_view, 30> tileTextureFolderByArea = {
    "tex001",
    "tex002",
    "tex003",
    "tex004",
    "tex000",
    "tex000",
    "tex005",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex000",
    "tex003",
    "tex003",
    "tex003",
    "tex003",
    "tex002",
    "tex006",
    "tex006",
};
// The table map: the path is made from this format with the map name in both places.
inline constexpr std::string_view mapFormat = "resource/map/%s/%s.tmmdlx";
struct MapChoice {
    std::string_view map;
    std::string_view textureFolder;
};
inline constexpr std::array<MapChoice, 30> mapByArea = {
    MapChoice { "map000a", "tex000" },
    MapChoice { "map000a", "tex001" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex003" },
    MapChoice { "map001a", "tex000" },
    MapChoice { "map001a", "tex001" },
    MapChoice { "map000a", "tex006" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex002" },
    MapChoice { "map000a", "tex000" },
    MapChoice { "map000a", "tex000" },
    MapChoice { "map000a", "tex000" },
    MapChoice { "map000a", "tex000" },
    MapChoice { "map000a", "tex001" },
    MapChoice { "map001a", "tex000" },
    MapChoice { "map001a", "tex000" },
};
} // namespace battle

namespace ui {
// The album's piece masks for piece counts 1 to 7: thumbnails first, then the viewer's.
inline constexpr std::array albumMasks = {
    std::string_view("resource/ui/album/thumb_mask_1.bin"),
    std::string_view("resource/ui/album/thumb_mask_2.bin"),
    std::string_view("resource/ui/album/thumb_mask_3.bin"),
    std::string_view("resource/ui/album/thumb_mask_4.bin"),
    std::string_view("resource/ui/album/thumb_mask_5.bin"),
    std::string_view("resource/ui/album/thumb_mask_6.bin"),
    std::string_view("resource/ui/album/thumb_mask_7.bin"),
    std::string_view("resource/ui/album/image_mask_1.bin"),
    std::string_view("resource/ui/album/image_mask_2.bin"),
    std::string_view("resource/ui/album/image_mask_3.bin"),
    std::string_view("resource/ui/album/image_mask_4.bin"),
    std::string_view("resource/ui/album/image_mask_5.bin"),
    std::string_view("resource/ui/album/image_mask_6.bin"),
    std::string_view("resource/ui/album/image_mask_7.bin"),
};
inline constexpr std::string_view wipeFrame = "resource/ui/battle3d/wipe_frame.bin";
// The battle table's effect and portrait objects.
inline constexpr std::string_view battle3dCluster = "resource/ui/battle3d/battle3d.tmclsx";
// The message boxes' parts, and the loading mark overlay.
inline constexpr std::string_view dialogCluster = "resource/ui/dialog/dialog.tmclsx";
inline constexpr std::string_view loadingLevel = "resource/ui/loading/loading.tmlvlx";
inline constexpr std::string_view logoLevel = "resource/ui/logo/logo.tmlvlx";
inline constexpr std::string_view titleLevel = "resource/ui/title/title.tmlvlx";
// The battle screen's 2D layer and its cluster.
inline constexpr std::string_view battle2dLevel = "resource/ui/battle2d/battle2d.tmlvlx";
inline constexpr std::string_view battle2dCluster = "resource/ui/battle2d/battle2d.tmclsx";
// The overlays every scene shows over its own levels.
inline constexpr std::string_view achievementPopLevel = "resource/ui/achievement/achievementpop.tmlvlx";
inline constexpr std::string_view noticeLevel = "resource/ui/notice/notice.tmlvlx";
inline constexpr std::string_view frontLevel = "resource/ui/front/front.tmlvlx";
} // namespace ui

// The fixed paths above, for checks that walk them all.
inline constexpr std::array fixedPaths = {
    text::textTable,
    text::styleTable,
    ui::dialogTable,
    client::guideTable,
    capture::faceCascade,
    sound::effectArchive,
    sound::music[0],
    sound::music[1],
    sound::music[2],
    sound::music[3],
    sound::music[4],
    movie::logo,
    battle::tileModel,
    battle::diceModel,
    battle::stickModel,
    ui::wipeFrame,
    ui::battle3dCluster,
    ui::dialogCluster,
    ui::loadingLevel,
    ui::logoLevel,
    ui::titleLevel,
    ui::battle2dLevel,
    ui::battle2dCluster,
    ui::achievementPopLevel,
    ui::noticeLevel,
    ui::frontLevel,
};

} // namespace kren::resource
