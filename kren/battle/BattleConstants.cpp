/*
 * Works out the table's fixed geometry from the tile's width, height and depth, so a change to
 * those measures moves every derived point along with it. Rotations are defined first, because the
 * locator table further down is built from them during the same static initialisation. The lookup
 * functions guard their indexes, by clamping, masking or an empty result.
 */
#include "kren/battle/BattleConstants.h"

#include "tov/mj/Tile.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <numbers>

namespace kren::battle {

namespace {

constexpr float W = tileWidth;
constexpr float H = tileHeight;
constexpr float D = tileDepth;

const float sin45 = std::sin(std::numbers::pi_v<float> / 4.0f);
const float cos45 = std::cos(std::numbers::pi_v<float> / 4.0f);
// glm takes (w, x, y, z). qa lays a tile face up, qb face down, qc face up and turned a quarter.
const glm::quat qa(cos45, -sin45, 0.0f, 0.0f);
const glm::quat qb(cos45, sin45, 0.0f, 0.0f);
// Equals a quarter turn about the vertical axis applied after qa.
const glm::quat qc(0.5f, -0.5f, 0.5f, 0.5f);

zek::math::Locator at(float x, float z, const glm::quat& rotation)
{
    return zek::math::Locator(glm::vec3(x, 0.0f, z), rotation);
}

// The offset is in the seat's own axes and is turned with it about the table's centre. Seat 1 maps
// (x, y, z) to (z, y, -x), so (-7, 0.1, 17.5) lands at (17.5, 0.1, 7).
glm::mat4 seatFrame(int seat, const glm::vec3& offset)
{
    const glm::mat4 turn = glm::rotate(
        glm::mat4(1.0f), static_cast<float>(seat) * std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0));
    return glm::translate(turn, offset);
}

// The order must follow suit x 9 + number - 1: three suits of nine, then the winds and dragons as
// a fourth suit.
constexpr std::array<std::string_view, 34> labels = {
    "一",
    "二",
    "三",
    "四",
    "五",
    "六",
    "七",
    "八",
    "九", //
    "①",
    "②",
    "③",
    "④",
    "⑤",
    "⑥",
    "⑦",
    "⑧",
    "⑨", //
    "１",
    "２",
    "３",
    "４",
    "５",
    "６",
    "７",
    "８",
    "９", //
    "東",
    "南",
    "西",
    "北",
    "白",
    "発",
    "中",
};

} // namespace

const CallWordTable& callWords()
{
    // Built on the first call and shared from then on. The words view string literals, so copies
    // of an entry stay valid.
    static const CallWordTable table = {
        { 34, { "ポン", 1313796660u, 2028277445u } },
        { 33, { "チー", 1313796660u, 404916000u } },
        { 35, { "カン", 1313796660u, 1864742838u } },
        { 29, { "カン", 1313796660u, 1864742838u } },
        { 30, { "カン", 1313796660u, 1864742838u } },
        { 28, { "リーチ", 1234378656u, 1982653964u } },
        { 36, { "ロン", 1305093722u, 19650202u } },
        { 18, { "ツモ", 1305093722u, 525288249u } },
        { 38, { "ノーテン", 2068538596u, 1749578671u } },
        { 37, { "テンパイ", 808618063u, 1900093973u } },
    };
    return table;
}

std::string_view tileLabel(const tov::mj::Tile* tile)
{
    if (tile == nullptr || tile->isUnknown()) {
        return {};
    }
    // Suit 1, number 5 gives 13, the label ⑤. Suit 3, number 8 would give 34, one past the end,
    // and is turned away below.
    const int index = tile->suit() * 9 + tile->number() - 1;
    if (index < 0 || index >= static_cast<int>(labels.size())) {
        return {};
    }
    return labels[static_cast<std::size_t>(index)];
}

// The factor 24 has to agree with AgariHand::pixelsPerUnit; the result is 24 x 31.2.
const glm::vec2 agariTileSize(W * 0.5f * 24.0f, H * 0.5f * 24.0f);
const glm::vec3 layoutPointE(-(14.25f * W + 0.2f) * layoutScale * 0.5f, D* layoutScale, H* layoutScale);
const glm::vec3 layoutPointF(0.5f * W - 11.0f, 0.0f, -0.5f * W);
// Four tile widths to the right of layoutPointF: x is -2 instead of -10.
const glm::vec3 layoutPointG(0.5f * W - 11.0f + 4.0f * W, 0.0f, -0.5f * W);
const float layoutOffsetH = -W - 1.5f * H;
const glm::mat4 richiStickOffset = glm::translate(glm::mat4(1.0f), glm::vec3(1.375f * W, 0.125f, 1.375f * W));
const glm::mat4 diceTransform = glm::translate(glm::mat4(1.0f), glm::vec3(-2.8f * W, 0.5f, 1.375f * W));

const glm::vec3& anchorA()
{
    static const glm::vec3 value(-2.5f * W, 0.5f * D, 0.5f * H + 3.0f * W);
    return value;
}

const glm::vec3& anchorB()
{
    static const glm::vec3 value(25.0f, 0.5f * D, 25.0f);
    return value;
}

const glm::vec3& anchorC()
{
    static const glm::vec3 value(-6.0f * W, 0.0f, 1.5f * H + 8.5f * W + 1.9f);
    return value;
}

const glm::vec3& anchorD()
{
    static const glm::vec3 value(8.0f * W + 1.8f, 0.5f * D, 0.5f * H + 8.5f * W - 0.6f);
    return value;
}

// Four entries for each sideways index, measured from the meld's left front corner. In the first
// three groups the fourth entry lies behind the sideways tile, one tile width further back. In the
// last group the outer tiles are face down and the two turned ones share the middle. For index 1
// the centres are at x = 1, 3.3 and 5.6.
const std::array<zek::math::Locator, meldLocatorCount> meldLocators = {
    at(0.5f * H, -0.5f * W, qc),
    at(0.5f * W + H, -0.5f * H, qa),
    at(1.5f * W + H, -0.5f * H, qa),
    at(0.5f * H, -1.5f * W, qc),
    at(0.5f * W, -0.5f * H, qa),
    at(0.5f * H + W, -0.5f * W, qc),
    at(1.5f * W + H, -0.5f * H, qa),
    at(0.5f * H + W, -1.5f * W, qc),
    at(0.5f * W, -0.5f * H, qa),
    at(1.5f * W, -0.5f * H, qa),
    at(0.5f * H + 2.0f * W, -0.5f * W, qc),
    at(0.5f * H + 2.0f * W, -1.5f * W, qc),
    at(0.5f * W, -0.5f * H, qb),
    at(0.5f * H + W, -0.5f * W, qc),
    at(1.5f * W + H, -0.5f * H, qb),
    at(0.5f * H + W, -1.5f * W, qc),
};

const zek::math::Locator& meldLocator(int sideways, int position)
{
    const int s = std::clamp(sideways, 0, 3);
    const int p = std::clamp(position, 0, 3);
    return meldLocators[static_cast<std::size_t>(s * 4 + p)];
}

glm::mat4 seatTurn(int relativeSeat)
{
    // The mask wraps negative seats as well: -1 becomes 3.
    return seatFrame(relativeSeat & 3, glm::vec3(0.0f));
}

const std::array<glm::mat4, 4> seatMatricesLayout2 = {
    seatFrame(0, { -7.0f * W, 0.1f, 5.125f * W }),
    seatFrame(1, { -3.5f * W, 0.1f, 8.75f * W }),
    seatFrame(2, { -7.0f * W, 0.1f, 5.5f * W }),
    seatFrame(3, { -3.625f * W, 0.1f, 8.75f * W }),
};

} // namespace kren::battle
