// BattleUi's table displays: the round label with the deposit, the wall counter, the declaration
// pop-ups and the call marks over the local hand.

#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleUi.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/framework/Context.h"
#include "kren/text/Markup.h"
#include "tov/bignum.h"
#include "tov/mj/Game.h"

#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/model/TextMeshObject.h"

#include <array>
#include <string>
#include <string_view>

namespace kren::battle {

namespace {

// Writes round, deposit and wall values into UI objects looked up by id, and places short-lived
// pop-ups and call marks over the table. showRoundInfo takes its values from the game it is given
// and hides the wall counters, so showWallCount has to come after it; updateWallCount changes the
// text alone. showAnnouncement records its pop-ups in m_announcements, which
// dropFinishedAnnouncements has to sweep. Call marks are matched to hand tiles by index and need
// updateCallMarks to run repeatedly to follow them.
constexpr std::uint32_t roundLabelId = 2087033988;
constexpr std::uint32_t counterMesh = 74312468;
constexpr std::uint32_t depositId = 2008729600;
constexpr std::uint32_t wallCounterId = 124358254;
constexpr std::uint32_t wallCounterMateId = 687512691;
constexpr std::uint32_t wallCountText = 1711076306;
// The local hand's enlargement in the wide table layout.
constexpr float handEnlargement = 1.85f;
constexpr std::array<std::uint32_t, 4> announcementNodes { 646024658, 1065933928, 1217391870, 1458272605 };

} // namespace

void BattleUi::showRoundInfo(const tov::mj::Game& game)
{
    static constexpr std::array<std::string_view, 4> winds { "東", "南", "西", "北" };
    static constexpr std::array<std::string_view, 4> hands { "一", "二", "三", "四" };
    if (const Object label = object(roundLabelId)) {
        // Round 5 gives wind 1 and hand 1, so 南二局. C++ division rounds toward zero, so -1 gives
        // wind 0 and hand -1, and the label becomes 東局.
        const int wind = game.roundNumber() / 4;
        const int hand = game.roundNumber() % 4;
        // Indices outside the tables (a corrupt round number) leave their part out.
        std::string text;
        if (wind >= 0 && wind < 4) {
            text += winds[static_cast<std::size_t>(wind)];
        }
        if (hand >= 0 && hand < 4) {
            text += hands[static_cast<std::size_t>(hand)];
        }
        text += "局";
        label->setText(text, roundLabelId);
        if (const auto counter = label->findTextMeshObject(counterMesh)) {
            // The mesh keeps its old text, so a count of zero has to hide it and a later one show
            // it again.
            if (game.honba() >= 1) {
                counter->setText(std::to_string(game.honba()) + "本場");
                counter->setHidden(false);
            } else {
                counter->setHidden(true);
            }
        }
    }
    if (const Object deposit = object(depositId)) {
        // The deposit is shown in thousands, 2000 as 2; a quotient of zero hides the element.
        const tov::Bignum thousands = game.deposit() / tov::Bignum(1000);
        if (thousands > tov::Bignum(0)) {
            deposit->setVisible(true);
            const std::string text = thousands.toString();
            if (const auto mesh = deposit->setText(text, 0)) {
                mesh->setHidden(text.empty());
            }
        } else {
            deposit->setVisible(false);
        }
    }
    hideWallCount();
    placeRoundInfo();
    rememberViewportSize();
}

void BattleUi::placeRoundInfo()
{
    const auto context = getContext();
    if (!context) {
        return;
    }
    const float height = context->designHeight();
    const std::pair<std::uint32_t, float> places[] = { { roundLabelId, 8.0f }, { depositId, 64.0f } };
    for (const auto& [id, drop] : places) {
        if (const Object placed = object(id)) {
            glm::vec3 position = placed->locator().getPosition();
            // The height is where the element's top edge goes, a little below the top of the
            // design frame; the element's own origin is its middle, so it stands half its height
            // lower (its model's upper bound, scaled as drawn).
            float top = 0.0f;
            // Without a known maximum, top stays 0 and the element's origin, not its top edge,
            // lands on the height.
            if (const auto model = placed->cluster();
                model && (model->boundsFlags() & zek::model::Model::maximumFlag) != 0) {
                top = model->boundsMaximum().y * placed->locator().getScale().y;
            }
            // Only y changes. For a design height of 1280 the base is (1280 + 720) / 2 = 1000; a
            // label whose top is 20 then stands at 1000 - 8 - 20 = 972.
            position.y = (height + 960.0f - 240.0f) * 0.5f - drop - top;
            placed->locator().setPosition(position);
        }
    }
}

// Hides both counters, while showWallCount brings back just the first; neither it nor
// updateWallCount shows the mate again.
void BattleUi::hideWallCount()
{
    for (const std::uint32_t id : { wallCounterId, wallCounterMateId }) {
        if (const Object hidden = object(id)) {
            hidden->setVisible(false);
        }
    }
}

void BattleUi::showWallCount()
{
    if (const Object counter = object(wallCounterId)) {
        counter->setVisible(true);
    }
}

void BattleUi::updateWallCount()
{
    const Object counter = object(wallCounterId);
    BattleUiHost* services = host();
    if (counter && services != nullptr) {
        counter->setText(
            text::formatPlaceholders(getText(wallCountText), { std::to_string(services->wallCount()) }), 0);
    }
}

void BattleUi::showAnnouncement(std::int32_t seat, std::uint32_t wordId)
{
    if (seat < 0 || seat > 3) {
        return;
    }
    const auto anchor = findNode(0, announcementNodes[static_cast<std::size_t>(seat)]);
    if (!anchor) {
        return;
    }
    const auto found = callWords().find(wordId);
    // An unknown word ends here without a sound, whereas a known one is heard even if its object
    // could not be made.
    if (found == callWords().end()) {
        return;
    }
    const auto manager = getClusterManager();
    if (const Object made = manager ? manager->createObject(found->second.clusterId) : nullptr) {
        made->setText(found->second.word, 0);
        // A copy of the anchor's transform at this moment, so later moves of the anchor do not
        // carry over.
        made->locator().setMatrix(anchor->worldMatrix());
        made->playAnimation(clipAppear);
        // Taken away once its entry has played, so pop-ups do not pile up over the table.
        m_announcements.push_back(made);
    }
    playEffect(found->second.soundId);
}

void BattleUi::dropFinishedAnnouncements()
{
    // Entries are weak, so one whose object is already gone is dropped without a detach. A living
    // pop-up stays while clipAppear is current and is detached once another clip is.
    std::erase_if(m_announcements, [](const std::weak_ptr<zek::cluster::ClusterObject>& weak) {
        const Object popUp = weak.lock();
        if (popUp && popUp->currentAnimationId() == clipAppear) {
            return false;
        }
        if (popUp) {
            popUp->detach();
        }
        return true;
    });
}

void BattleUi::updateCallMarks()
{
    BattleUiHost* services = host();
    if (services == nullptr || !services->hasLocalPlayer()) {
        // Nothing below runs without a local player, so marks from before are hidden here.
        for (const Object& mark : m_callMarks) {
            mark->setVisible(false);
        }
        return;
    }
    const std::vector<BattleUiHost::HandTile> tiles = services->localHandTiles();
    const bool layout2 = layout() == 2;
    for (std::size_t i = 0; i < m_callMarks.size(); ++i) {
        const Object& mark = m_callMarks[i];
        if (i >= tiles.size()) {
            mark->setVisible(false);
            continue;
        }
        const BattleUiHost::HandTile& tile = tiles[i];
        if (!tile.marked) {
            // A tile that lost its flag keeps its mark until the clip has reached clipGone, so an
            // exit can play out.
            if (mark->currentAnimationId() == clipGone) {
                mark->setVisible(false);
            }
            continue;
        }
        // True just in the frame of the marking, so the entry clip starts once instead of
        // restarting with each update.
        if (tile.sameKindAsMarkedNow) {
            mark->setVisible(true);
            mark->setText("鳴", 0);
            mark->playAnimation(clipAppear);
        }
        glm::vec3 point = tile.position;
        if (layout2) {
            point.z -= tileHeight * handEnlargement;
        }
        const std::optional<glm::vec2> screen = services->projectToUi(point);
        // With no table camera the mark keeps its last position.
        if (screen) {
            mark->locator().setPosition({ screen->x, screen->y, 0.0f });
        }
        if (layout2) {
            mark->locator().setScale(glm::vec3(handEnlargement));
        }
    }
}

void BattleUi::onHandEnd()
{
    removeResult();
    hideWallCount();
}

} // namespace kren::battle
