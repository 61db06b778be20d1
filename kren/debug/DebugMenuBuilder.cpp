/*
 * Fills a debug menu page with lines according to its number, and gives the lines the functions
 * that run when they are clicked. A build reads the settings and context first, then one switch
 * case adds the lines through small local helpers for links, toggles and choices. The helpers live
 * only during the build while the functions they make run later, so these copy what they need,
 * above all the `Links` value with its weak pointers. A typical action locks the context, writes
 * the settings store and then asks the manager to close the page or the whole menu.
 */
#include "kren/debug/DebugMenuBuilder.h"

#include "kren/battle/Player.h"
#include "kren/client/session/Client.h"
#include "kren/debug/DebugMenu.h"
#include "kren/debug/DebugMenuManager.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/sight/Sight.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace kren::debug {

namespace {

constexpr const char* programVersion = "2.05.00.009";
constexpr const char* backLine = "(戻る)";

using framework::Context;
using framework::Option;

// `number` must be 0 to 31, since a wider shift of a 32-bit value is undefined; bit(7) is 0x80.
uint32_t bit(int number)
{
    return 1u << static_cast<uint32_t>(number);
}

// What every action of one page holds: weak references and the page's own closing steps.
struct Links {
    std::weak_ptr<Context> context;
    std::weak_ptr<client::Client> client;
    std::weak_ptr<sight::Sight> scene;
    std::weak_ptr<DebugMenuManager> manager;
    std::weak_ptr<DebugMenu> page;

    void closePage() const
    {
        const auto held = manager.lock();
        if (held) {
            // The manager also closes the pages stacked above this one. If the page has gone,
            // lock() gives null, which is not on the stack, and nothing is closed.
            held->closeTo(page.lock());
        }
    }
    void closeMenu() const
    {
        if (const auto held = manager.lock()) {
            held->closeAll();
        }
    }
    // Stacks the new page on top and leaves this one open beneath it, so going back shows this
    // page as it was built.
    void openPage(MenuId number) const
    {
        if (const auto held = manager.lock()) {
            held->open(number);
        }
    }
    // Runs `body` with the settings store while the context lives.
    std::function<void()> withOption(std::function<void(Context&, Option&)> body) const
    {
        // The lock keeps the context alive while the body runs. If the context has gone the body
        // is skipped, along with any closing step inside it.
        return [weak = context, body = std::move(body)] {
            if (const auto held = weak.lock()) {
                body(*held, held->getOption());
            }
        };
    }
};

} // namespace

// The manager owns this builder, so a strong pointer back would keep both alive for ever.
DebugMenuBuilder::DebugMenuBuilder(std::weak_ptr<DebugMenuManager> manager)
    : m_manager(std::move(manager))
{
}

std::shared_ptr<Context> DebugMenuBuilder::getContext() const
{
    const auto manager = m_manager.lock();
    const auto scene = manager ? manager->scene() : nullptr;
    return scene ? scene->getContext() : nullptr;
}

std::string DebugMenuBuilder::getText(uint32_t id) const
{
    const auto context = getContext();
    return context ? context->getText(id) : std::string();
}

void DebugMenuBuilder::buildDebugMenu(const std::shared_ptr<DebugMenu>& page, MenuId number)
{
    const auto manager = m_manager.lock();
    const auto scene = manager ? manager->scene() : nullptr;
    const auto context = scene ? scene->getContext() : nullptr;
    if (!page || !context) {
        return;
    }
    Option& option = context->getOption();
    Links links { context, std::dynamic_pointer_cast<client::Client>(context->getClient()), scene, manager,
        page };
    // One reading serves all flag toggles of the page, so a check mark agrees with the value its
    // line will flip.
    const uint32_t flags = option.developFlags.load();

    // A link line to page `target`, titled as that page.
    const auto link = [&](const std::string& title, MenuId target) {
        page->addItem("> " + title, [links, target] { links.openPage(target); });
    };
    const auto header = [&](const std::string& title) {
        page->addLabel(title);
        page->addItem(backLine, [links] { links.closePage(); });
    };
    // A toggle of development flag `flag`: flips the value read now, then closes the page.
    const auto flagToggle = [&](const std::string& label, int flag, std::function<void(Option&)> after = {}) {
        // The click goes by `was`, not by a new reading, so it moves away from the state the check
        // mark shows. Flag 9 shown off leads to fetch_or(0x200), shown on to fetch_and(~0x200).
        // These atomic operations change that bit alone and keep changes made to other flags since
        // the build.
        const bool was = (flags & bit(flag)) != 0;
        page->addToggle(
            label,
            [links, flag, was, after] {
                if (const auto held = links.context.lock()) {
                    Option& store = held->getOption();
                    if (was) {
                        store.developFlags.fetch_and(~bit(flag));
                    } else {
                        store.developFlags.fetch_or(bit(flag));
                    }
                    if (after) {
                        after(store);
                    }
                }
                links.closePage();
            },
            [was] { return was; });
    };
    // A choice line: checked when the field held the value as the page was built.
    const auto choice = [&](const std::string& label, int current, int value,
                            std::function<void(Option&)> store, std::function<void(Context&)> announce = {}) {
        page->addToggle(
            label,
            [links, store, announce] {
                if (const auto held = links.context.lock()) {
                    store(held->getOption());
                    // The announcement follows the store, so a receiver that reads the settings
                    // finds the new value.
                    if (announce) {
                        announce(*held);
                    }
                }
                links.closePage();
            },
            [checked = current == value] { return checked; });
    };
    // A display-bit toggle of the context; `closeMenu` says what closes after it.
    const auto displayToggle = [&](const std::string& label, uint32_t mask, bool closeMenu) {
        const bool was = (context->hideFlags() & mask) != 0;
        page->addToggle(
            label,
            [links, mask, was, closeMenu] {
                if (const auto held = links.context.lock()) {
                    // The flags are read again so that other bits changed since the build survive:
                    // with 0x41 now and mask 0x1 shown on, the result is 0x40.
                    const uint32_t now = held->hideFlags();
                    held->setHideFlags(was ? (now & ~mask) : (now | mask));
                }
                if (closeMenu) {
                    links.closeMenu();
                } else {
                    links.closePage();
                }
            },
            [was] { return was; });
    };

    switch (number) {
    case 0: {
        // Every build of the root page turns automatic play off. The change comes after `flags`
        // was read, but no line of this page uses that copy.
        option.developFlags.fetch_and(~bit(automaticPlayFlag));
        page->addLabel(std::string("Ver.") + programVersion);
        page->addItem("閉じる", [links] { links.closeMenu(); });
        page->addItem("タイトルに戻る", [links] {
            if (const auto held = links.context.lock()) {
                if (!held->isSightBusy() && !held->isChangingSight()) {
                    held->postJump(false);
                }
            }
            links.closeMenu();
        });
        link("カメラ", 1);
        link(getText(0x4878b928), 2);
        link("[開発]", 10);
        break;
    }
    case 1: {
        header("カメラ");
        const int last = option.maxCameraIndex.load();
        const int chosen = std::min(option.cameraIndex.load(), last);
        for (int i = 0; i <= last && i < 4; ++i) {
            page->addToggle("カメラ：" + std::to_string(i),
                links.withOption([i, links](Context&, Option& store) {
                    store.cameraIndex.store(i);
                    store.markDirty();
                    links.closeMenu();
                }),
                [checked = i == chosen] { return checked; });
        }
        if (last < 0) {
            const uint32_t run = option.runFlags.load();
            if ((run & 0x2u) != 0) {
                // The look depends on whether a modal is open while the page is built; a modal
                // closed later does not enable the line.
                const bool free = !scene->isModalOpen();
                page->addGuardedItem(
                    "カメラチェック",
                    [links] {
                        if (const auto held = links.context.lock()) {
                            held->postOpenDialog(6);
                        }
                        links.closeMenu();
                    },
                    {}, [free] { return free; });
            } else {
                page->addGuardedItem((run & 0x1u) != 0 ? "なし" : "オフ", {}, {}, [] { return false; });
            }
        }
        break;
    }
    case 2: {
        header(getText(0x4878b928));
        link(getText(0x083d1346), 3);
        link(getText(0x4981da85), 4);
        link(getText(0x50888b3f), 5);
        link(getText(0x278fbba9), 6);
        link(getText(0x05240597), 7);
        const bool tipsOff = option.battleTipsOff.load();
        page->addToggle(
            getText(0x3bb8dcfe),
            [links, tipsOff] {
                if (const auto held = links.context.lock()) {
                    held->getOption().battleTipsOff.store(!tipsOff);
                    held->getOption().markDirty();
                }
                links.closePage();
            },
            [tipsOff] { return tipsOff; });
        link(getText(0x1e589c96), 9);
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        struct ChoicePage {
            uint32_t title;
            std::atomic<int> Option::*field;
            int32_t setting;
            std::vector<uint32_t> texts;
        };
        // The rows follow the page numbers, so page 5 takes index 2, battleToggle2, and a new row
        // must stand in the same place as its case label. A text's position is the value stored:
        // the third text of page 3 sets battleLayout to 2, so reordering texts changes what they
        // do.
        static const std::array<ChoicePage, 5> choicePages { {
            { 0x083d1346, &Option::battleLayout, 0, { 0x388c03fa, 0x21855240, 0x568262d6 } },
            { 0x4981da85, &Option::battleToggle1, 1, { 0x46068a53, 0x602943d2, 0x14f7767d, 0x2bc47bd7 } },
            { 0x50888b3f, &Option::battleToggle2, 1, { 0x48898db0, 0x0b1ef8d1, 0x0d15107c, 0x5c5aa927 } },
            { 0x278fbba9, &Option::battleToggle3, 1, { 0x04238d2e, 0x64dc93ef, 0x4c9bcfbc, 0x47ffe548 } },
            { 0x05240597, &Option::battleTenpai, 2, { 0x5173e816, 0x1502b557, 0x707e47c2 } },
        } };
        const ChoicePage& chosen = choicePages[static_cast<size_t>(number - 3)];
        header(getText(chosen.title));
        const int current = (option.*chosen.field).load();
        for (size_t value = 0; value < chosen.texts.size(); ++value) {
            const int v = static_cast<int>(value);
            choice(
                getText(chosen.texts[value]), current, v,
                [field = chosen.field, v](Option& store) {
                    (store.*field).store(v);
                    store.markDirty();
                },
                [setting = chosen.setting](Context& held) { held.postBattleSetting(setting); });
        }
        break;
    }
    case 9: {
        header(getText(0x1e589c96));
        struct Set {
            uint32_t text;
            int layout; // -1 leaves it
            int toggles;
            int tenpai;
        };
        for (const Set set :
            { Set { 0x57e35e5a, 0, 0, 0 }, Set { 0x4eea0fe0, 1, 1, 1 }, Set { 0x39ed3f76, -1, 2, 1 } }) {
            page->addItem(getText(set.text), [links, set] {
                if (const auto held = links.context.lock()) {
                    Option& store = held->getOption();
                    // The third set, with layout -1, writes 2 to the three toggles and 1 to
                    // battleTenpai and keeps the current layout.
                    if (set.layout >= 0) {
                        store.battleLayout.store(set.layout);
                        store.markDirty();
                    }
                    for (auto* toggle :
                        { &store.battleToggle1, &store.battleToggle2, &store.battleToggle3 }) {
                        toggle->store(set.toggles);
                        store.markDirty();
                    }
                    store.battleTenpai.store(set.tenpai);
                    store.markDirty();
                    // One announcement after all the writes covers the whole set, where the single
                    // choice pages post 0, 1 or 2.
                    held->postBattleSetting(3);
                }
                links.closePage();
            });
        }
        break;
    }
    case 10: {
        header("[開発]");
        link("[対局]牌譜", 11);
        flagToggle("自動プレイ", automaticPlayFlag, [](Option& store) {
            // The toggle has already changed the bit, so this acts only when it was turned on: it
            // adds 0xE0, flags 5, 6 and 7, the same three that the presets of page 12 share.
            // Turning it off leaves those three as they are.
            if ((store.developFlags.load() & bit(automaticPlayFlag)) != 0) {
                store.developFlags.fetch_or(bit(5) | bit(6) | bit(7));
            }
        });
        flagToggle("自動プレイで対局中断", 3);
        flagToggle("自動プレイ操作をAIに", 4);
        page->addItem("対局を中断", [links] {
            if (const auto held = links.context.lock()) {
                held->postAbortBattle();
            }
            links.closeMenu();
        });
        link("[対局]一括設定", 12);
        flagToggle("[対局]CPUキャラ即時呼び出し許可", 7);
        flagToggle("[対局]着席順", 9);
        flagToggle("[対局]一局精算", 10);
        flagToggle("[対局]手牌公開", 11);
        link("[対局]BOT", 13);
        link("[対局]積み込み", 14);
        link("[対局]乱数シード", 15);
        page->addItem("> [対局]AI", [links] { links.openPage(16); });
        page->addItem("[対局]FAKE代走中", [links] {
            if (const auto client = links.client.lock()) {
                for (const auto& seat : client->players()) {
                    const auto player = std::dynamic_pointer_cast<battle::Player>(seat);
                    if (player && !player->isLocal()) {
                        player->setDisconnected(true);
                    }
                }
            }
            links.closeMenu();
        });
        // Closing goes through closeAll(), which leaves the hide bits alone. The manager's
        // toggle() clears both, so the UI and 3D come back the next time a hold opens the menu.
        displayToggle("UI非表示", hideUiBit, true);
        displayToggle("3D非表示", hide3dBit, true);
        page->addItem("全非表示", [links] {
            if (const auto held = links.context.lock()) {
                held->setHideFlags(held->hideFlags() | hideUiBit | hide3dBit);
            }
            links.closeMenu();
        });
        displayToggle("[エリア選択]Ver.2", areaChoiceV2Bit, false);
        page->addItem("アカウント情報を削除", [links] {
            if (const auto held = links.context.lock()) {
                Option& store = held->getOption();
                // The account, the agreement and the user data are cleared before the jump is
                // asked for, so the jump already finds them gone.
                store.setAccount(0, "");
                store.isAgreed.store(false);
                store.markDirty();
                store.clearUserData();
                held->jumpToTitle(false);
            }
            links.closeMenu();
        });
        break;
    }
    case 11: {
        const auto& records = context->gameRecords();
        page->addLabel(std::string("[対局]牌譜 ")
            + (records.empty() ? std::string("(なし)") : "全" + std::to_string(records.size()) + "件"));
        page->addItem(backLine, [links] { links.closePage(); });
        // The label gives the full count while the loop stops at 20: 45 records show 全45件 and 20
        // lines.
        for (size_t i = 0; i < records.size() && i < maxListedRecords; ++i) {
            const std::string entry = records[i];
            page->addItem(entry, [links, entry] {
                if (const auto held = links.context.lock()) {
                    // The part before the first space is passed on, so "abc 3" gives "abc".
                    // Without a space find() returns npos and the whole entry is used.
                    held->openGameRecordPage(entry.substr(0, entry.find(' ')), 0);
                }
                links.closePage();
            });
        }
        break;
    }
    case 12: {
        header("[対局]一括設定");
        struct Preset {
            const char* label;
            std::vector<int> set;
            std::vector<int> cleared;
            int tsumikomi; // -1 leaves it
            bool resetSeed;
        };
        const std::vector<int> quickFlags { 5, 6, 7 };
        // Adds flags to the shared three: with({ 10 }) is 5, 6, 7 and 10, or 0x4E0 as a mask.
        const auto with = [&](std::vector<int> more) {
            std::vector<int> all = quickFlags;
            all.insert(all.end(), more.begin(), more.end());
            return all;
        };
        // Presets pile up: each changes only what it lists, so flags left by an earlier one stay
        // until リセット clears them. That row does not touch flags 1, 3 and 4, the automatic play
        // toggles of page 10.
        const std::vector<Preset> presets {
            { "リセット", {}, { 5, 6, 7, 9, 10, 11, 13, 14, 15, 16 }, 0, true },
            { "自由に対局 (CPU即時呼出+場代資産無視)", with({}), {}, -1, false },
            { "手配公開 (CPU即時呼出+場代資産無視+手配公開)", with({ 11 }), {}, -1, false },
            { "一局精算 (CPU即時呼出+場代資産無視+一局精算)", with({ 10 }), {}, -1, false },
            { "すぐに対局終了 (CPU即時呼出+場代資産無視+一局精算+萬子123積込)", with({ 10 }), {}, 4, false },
            { "即ツモ和了 (CPU即時呼出+場代資産無視+着席順+萬子123積込)", with({ 9 }), {}, 4, false },
            { "自分勝利テスト (CPU即時呼出+場代資産無視+着席順+一局精算+CPU和了らない+萬子123積込)",
                with({ 9, 10, 16 }), {}, 4, false },
            { "自分敗北テスト (CPU即時呼出+場代資産無視+着席順+一局精算+萬子123積込)", with({ 9, 10 }),
                { 16 }, 4, false },
            { "流局テスト (CPU即時呼出+場代資産無視+手配公開+CPU和了らない)", with({ 11, 16 }), {}, -1,
                false },
            { "自分鳴きテスト (CPU即時呼出+場代資産無視+手配公開+CPU沈黙+萬子積込)", with({ 11, 13, 15, 16 }),
                {}, 3, false },
            { "CPU鳴きテスト (CPU即時呼出+場代資産無視+手配公開+CPUよく鳴く+萬子積込)",
                with({ 11, 14, 15, 16 }), {}, 3, false },
        };
        for (const Preset& preset : presets) {
            page->addItem(preset.label, [links, preset] {
                if (const auto held = links.context.lock()) {
                    Option& store = held->getOption();
                    // Clearing comes before setting, so a flag in both lists would end up set.
                    // 自分敗北テスト relies on its clear: after 自分勝利テスト flags 5, 6, 7, 9, 10 and 16 are
                    // on, and it takes 16 off again.
                    for (const int flag : preset.cleared) {
                        store.developFlags.fetch_and(~bit(flag));
                    }
                    for (const int flag : preset.set) {
                        store.developFlags.fetch_or(bit(flag));
                    }
                    // 0 is a real choice, so -1 has to mark no change; 3 and 4 are 萬子 and 萬子123 on
                    // page 14.
                    if (preset.tsumikomi >= 0) {
                        store.tsumikomi.store(preset.tsumikomi);
                    }
                    if (preset.resetSeed) {
                        store.randomSeed.store(0);
                    }
                }
                links.closePage();
            });
        }
        break;
    }
    case 13: {
        header("[対局]BOT");
        flagToggle("鳴かない", 13);
        flagToggle("よく鳴く", 14);
        flagToggle("リーチしない", 15);
        flagToggle("和了らない", 16);
        break;
    }
    case 14: {
        header("[対局]積み込み");
        const int current = option.tsumikomi.load();
        // The stored number is the pair's second value, not its position. 1 is not offered, and
        // with 1 in the store no line is checked.
        const std::pair<const char*, int> kinds[] = { { "なし", 0 }, { "国士無双", 2 }, { "萬子", 3 },
            { "萬子123", 4 }, { "萬子赤牌混成+風牌", 5 }, { "ピンズソウズ", 6 }, { "タンヤオ", 7 } };
        for (const auto& [label, value] : kinds) {
            choice(label, current, value, [v = value](Option& store) { store.tsumikomi.store(v); });
        }
        break;
    }
    case 15: {
        header("[対局]乱数シード");
        const int current = option.randomSeed.load();
        choice("ノーマル", current, 0, [](Option& store) { store.randomSeed.store(0); });
        // Seed 0 is the normal setting and 1 to 10 are the fixed ones; a stored seed outside 0 to
        // 10 leaves every line unchecked.
        for (int seed = 1; seed <= 10; ++seed) {
            choice("固定値:" + std::to_string(seed), current, seed,
                [seed](Option& store) { store.randomSeed.store(seed); });
        }
        break;
    }
    case 16: {
        header("[対局]BOT");
        const int current = option.botAiType.load();
        const std::pair<const char*, int> types[]
            = { { "Original", 0 }, { "GentleMan", 1 }, { "GentleMan2", 2 } };
        for (const auto& [label, value] : types) {
            choice(label, current, value, [v = value](Option& store) { store.botAiType.store(v); });
        }
        break;
    }
    // The manager has already put the page on its stack with a background, but it gets no lines
    // and so no back line; closing it has to come from the manager.
    default:
        break;
    }
}

} // namespace kren::debug
