/*
 * Pops up achievement records one at a time on a single level node, steered by the clip that node
 * is playing. onLevelLoaded has to find the node first; until then showNext does nothing. While no
 * record is held and the enabled bit is set, onUpdate lets showNext take a record, fill the node's
 * meshes and start the appear clip. While one is held, onUpdate follows it instead: marked at the
 * shown clip, dropped at the gone clip. release begins the closing and leaves its end to onUpdate.
 */
#include "kren/ui/AchievementPop.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "kren/client/records/AchievementModel.h"
#include "kren/framework/Context.h"
#include "kren/framework/ContextClient.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/resource/TextIds.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/text/DateFormat.h"
#include "kren/text/Markup.h"
#include "kren/ui/AtlasCell.h"

#include <charconv>
#include <optional>

namespace kren::ui {

namespace {

namespace clip = resource::scene::clip;
namespace pop = resource::scene::achievementPop;

// The whole text as a decimal number; none when it is not one.
std::optional<int64_t> decimal(const std::string& text)
{
    // from_chars stops at the first character it cannot use, so "99" gives 99 while "99x" leaves a
    // rest and gives none. A leading space, an empty text or a number beyond int64_t gives none as
    // well.
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

AchievementPop::AchievementPop(const std::shared_ptr<framework::Context>& context)
    : OverlayBase(context, std::string(resource::ui::achievementPopLevel))
{
}

std::shared_ptr<zek::level::Level> AchievementPop::makeLevel()
{
    return std::make_shared<UiLevel>(getUiManager());
}

void AchievementPop::onLevelLoaded()
{
    openLevel();
    // The level opens suppressed, since there is no record to show yet; showNext lifts this once
    // the node is filled.
    setSuppressed(true);
    m_pop = level() ? level()->findObject(pop::pop) : nullptr;
    if (m_pop) {
        m_pop->setText(textOf(resource::text_id::achievementAchieved), pop::headingMesh);
    }
}

void AchievementPop::release()
{
    // Clearing the bit stops further records but keeps m_record, which onUpdate still needs to see
    // the closing through.
    m_flags &= ~enabledBit;
    if (m_record && m_pop) {
        const uint32_t current = m_pop->currentAnimationId();
        // A node already closing or gone is left alone, so a second release does not restart the
        // closing clip.
        if (current == clip::appear || current == clip::shown) {
            m_pop->playAnimation(clip::disappear);
        }
    }
}

void AchievementPop::onUpdate(std::shared_ptr<zek::framework::Context>)
{
    if (m_record) {
        // A missing node counts as gone; otherwise the record would be held forever and block the
        // ones after it.
        const uint32_t current = m_pop ? m_pop->currentAnimationId() : clip::gone;
        if (current == clip::gone) {
            m_record.reset();
            setSuppressed(true);
        } else if (current == clip::shown && !m_record->isMarked()) {
            // Marking waits for the shown clip: a record closed while still appearing is not
            // marked here and can come up again. The isMarked test keeps this to one run per
            // record, though the clip lasts many updates.
            m_record->setMarked(true);
            if (const auto held = context()) {
                if (const auto& client = held->getClient()) {
                    // The marker is the date the marked bookkeeping compares against.
                    client->setAchievementMarker(m_record->activeDate);
                }
            }
        }
        return;
    }
    if (isEnabled()) {
        showNext();
    }
}

void AchievementPop::showNext()
{
    const auto held = context();
    if (!held || !m_pop || !held->getClient()) {
        return;
    }
    client::AchievementStore* store = held->getClient()->getAchievementStore();
    // The earliest record not yet shown, so that records pop up in the order they were reached.
    std::shared_ptr<client::AchievementRecord> record = store ? store->getRecords()->nextUnmarked() : nullptr;
    if (!record || !record->master) {
        return;
    }
    // From here onUpdate watches the clip, so the appear clip must start before this call ends: an
    // update that still saw the gone clip would drop the record at once.
    m_record = record;
    const client::Achievement& achievement = *record->master;
    m_pop->setText(text::formatPlaceholders(textOf(resource::text_id::achievementNumber),
                       { std::to_string(achievement.getOrder()) }),
        pop::numberMesh);
    m_pop->setText(achievement.name, pop::nameMesh);
    if (const auto icon = m_pop->findMeshObject(pop::iconMesh, 0)) {
        // Icon 10, for example, lies in column 2 of row 1 of the 8 x 8 sheet, giving the offset
        // (0.25, 0.125).
        const glm::vec2 cell = atlasCell8x8(achievement.icon);
        icon->setUvOffset(cell.x, cell.y);
    }
    if (const auto grade = m_pop->findMeshObject(pop::gradeMesh, 0)) {
        const glm::vec2 cell = atlasCell2x2(achievement.grade);
        grade->setUvOffset(cell.x, cell.y);
    }
    const uint32_t timeText = achievement.isRepeatable() ? resource::text_id::achievementLastTime
                                                         : resource::text_id::achievementTime;
    m_pop->setText(
        text::formatPlaceholders(textOf(timeText), { text::formatDateTime(record->date) }), pop::timeMesh);
    // Stays empty for an achievement that cannot repeat, and is set all the same, because the node
    // is reused and would keep the previous record's count.
    std::string countText;
    if (achievement.isRepeatable()) {
        // A limit text that is no number sets no limit: the count is shown as it is.
        const std::optional<int64_t> limit = decimal(textOf(resource::text_id::achievementCountLimit));
        // With a limit of 99, a count of 99 is shown as it is, while 100 switches to the "above"
        // text with 99 in it.
        if (limit && record->count > *limit) {
            countText = text::formatPlaceholders(
                textOf(resource::text_id::achievementCountAbove), { std::to_string(*limit) });
        } else {
            countText = text::formatPlaceholders(
                textOf(resource::text_id::achievementCount), { std::to_string(record->count) });
        }
    }
    m_pop->setText(countText, pop::countMesh);
    m_pop->setHidden(pop::countMesh, false);
    m_pop->playAnimation(clip::appear);
    setSuppressed(false);
    if (sound::SoundPlayer* player = held->getSoundManager()) {
        player->playSe(resource::effect::achievementPop, 1.0f);
    }
}

} // namespace kren::ui
