/*
 * Drives the shop from an item list to a finished purchase, mostly as a chain of replies handled
 * in `onEvent`. `open` requests the list, its arrival builds the rows, and a row click copies the
 * item into `m_pending`, whose nonzero `skuId` is the busy state the other steps test. After the
 * press delay `startPurchase` takes one of two paths: kind 1 is ordered and paid in the web view,
 * with an account link first if needed; other kinds pass a balance check, a check request and a
 * confirm dialog. Both paths meet in `refreshAfterPurchase`, and clearing `m_pending` is what
 * makes the window clickable again.
 */
#include "kren/ui/ShopWindow.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/model/MeshObject.h"
#include "kren/client/records/ShopItems.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/Event.h"
#include "kren/event/PaymentOrderEvent.h"
#include "kren/event/PaymentStatusEvent.h"
#include "kren/event/PurchaseEvent.h"
#include "kren/event/VoskIdLinkEvent.h"
#include "kren/event/VoskIdLoginEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/sight/Sight.h"
#include "kren/text/Markup.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/WindowLayout.h"
#include "tov/bignum.h"

#include <algorithm>
#include <limits>

namespace kren::ui {

namespace {

constexpr uint32_t headerFirstText = 0x6984b1d8;
constexpr uint32_t headerSecondText = 0x4017a8ee;

constexpr uint32_t rowName = 0x39a29827;
constexpr uint32_t rowIcon = 0x7e63bb04;
constexpr uint32_t rowStoneMark = 0x0fd73dfd;
constexpr uint32_t rowDiscountLabel = 0x43f27d3c;
constexpr uint32_t rowDiscountFrame = 0x7ebc52da;
constexpr uint32_t rowDiscountPrice = 0x0f81933d;
constexpr uint32_t rowPrice = 0x15eb136c;
constexpr uint32_t rowNewMark = 0x78b32b85;
constexpr uint32_t discountText = 0x4db893f1;

constexpr uint32_t soundAccept = resource::effect::buttonOrHintOn;
constexpr uint32_t clipRowAdded = resource::scene::clip::shown;

// Sight flag 8: queued invitations wait while the shop is open.
constexpr uint32_t inviteHold = 0x08;
constexpr zek::util::Duration pressDelay { 0.2, 1.0 };

// Atlas of 36-pixel cells, 7 per row, in a 256-pixel texture.
constexpr float atlasCell = 36.0f / 256.0f;
// Seven whole cells fill 7 * 36 = 252 of the 256 pixels, which is why the cell size is taken from
// pixels and not as 1/7 of the texture.
constexpr int32_t atlasColumns = 7;

// Ties a payment kind to its price text and to the error detail posted when the balance is too
// low. A kind without a row here gets no price, icon or marks in the list and skips the balance
// check, so a new kind needs a row here and, to be checked, a case in `checkBalance`.
struct KindRow {
    int32_t kind;
    uint32_t priceTemplate;
    int32_t shortDetail; // 0: no balance check
};
constexpr KindRow kinds[] = {
    { 1, 0x3649f67a, 0 },
    { 2, 0x18b6e0b4, 11001 },
    { 3, 0x683561cf, 11000 },
    { 4, 0x6f5a4ea5, 11002 },
};

const KindRow* findKind(int32_t kind)
{
    for (const KindRow& row : kinds) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

// --- the account control

const ShopWindow::VoskIdControl::Remap ShopWindow::VoskIdControl::remaps[6] = {
    { 0x41189128, 0x48c0bf85 },
    { 0x7389a158, 0x23de7ff9 },
    { 0x4342b6dd, 0x26ec3ecb },
    { 0x5169c35a, 0x46618591 },
    { 0x3753a69c, 0x7e52f553 },
    { 0x07ee4a67, 0x3c996f8b },
};

// The parameter has the member's name and has been moved from, so the body has to read
// `this->context`. Without a context or a dialog table the control still works as a holder of
// `param` and `state`, just without remaps.
ShopWindow::VoskIdControl::VoskIdControl(std::shared_ptr<framework::Context> context)
    : context(std::move(context))
{
    if (const auto table
        = this->context ? std::static_pointer_cast<DialogTable>(this->context->dialogTable()) : nullptr) {
        for (const Remap& remap : remaps) {
            table->setTypeRemap(remap.type, remap.shownAs);
        }
    }
}

// Clears the remaps by original type, whoever set them. Two controls on one context must therefore
// not overlap: the end of the first would remove the entries of the second.
ShopWindow::VoskIdControl::~VoskIdControl()
{
    if (const auto table
        = context ? std::static_pointer_cast<DialogTable>(context->dialogTable()) : nullptr) {
        for (const Remap& remap : remaps) {
            table->clearTypeRemap(remap.type);
        }
    }
}

// Compares with the replacement ids only; the original type of a link dialog gives false.
bool ShopWindow::VoskIdControl::isLinkDialog(uint32_t type)
{
    return std::any_of(
        std::begin(remaps), std::end(remaps), [type](const Remap& r) { return r.shownAs == type; });
}

// --- the window

ShopWindow::~ShopWindow() = default;

std::shared_ptr<ShopWindow> ShopWindow::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<ShopWindow>(scene, "resource/ui/shop/shop.tmlvlx");
}

void ShopWindow::open()
{
    layout();
    showWindow();
    window::setCaption(*this, headerFirstText, headerSecondText);
    m_list = window::findList(*this);
    if (const auto scene = getSight()) {
        // Remembers whether the hold was already set by someone else, so it must be read before
        // `setSceneFlags` below. `closeWindow` lifts the hold only when this bit is clear.
        m_flags = (scene->sceneFlags() & inviteHold) != 0 ? (m_flags | hadInviteHold)
                                                          : (m_flags & ~hadInviteHold);
        scene->setSceneFlags(inviteHold);
    }
    if (const auto held = client()) {
        held->requestShopList();
    }
}

// A close click queues this call, so it can come more than once; without the open bit it returns
// before it touches the invite hold. When this window set the hold, the hold is cleared first and
// then the next waiting invitation is asked for.
void ShopWindow::closeWindow()
{
    if (!isOpenBitSet()) {
        return;
    }
    m_rows.clear();
    const auto scene = getSight();
    if (scene && (m_flags & hadInviteHold) == 0) {
        scene->clearSceneFlags(inviteHold);
        scene->showNextInvite();
    }
    FeatureWindow::closeWindow();
}

std::string ShopWindow::priceText(int32_t kind, int32_t price) const
{
    const KindRow* row = findKind(kind);
    return row ? text::replacePlaceholder(getText(row->priceTemplate), 1, std::to_string(price))
               : std::string();
}

// Rebuilds the list from scratch. The old rows are dropped even when there is no list mesh, so a
// click cannot match a row of an earlier list.
void ShopWindow::fillList(const client::ShopItemList& items)
{
    m_rows.clear();
    if (!m_list) {
        return;
    }
    m_list->clearItems();
    // Rows are placed from the top of the view downwards, y falling by `rowHeight` for each item.
    float y = m_list->getViewSize().y;
    for (const client::ShopItem& item : items) {
        addRow(y, item);
        y -= rowHeight;
    }
    // After the loop y is the lower edge of the last row, and the part below 0 is what can be
    // scrolled. With a view height of 400, ten rows end at 400 - 640 = -240, so the minimum is
    // -240; three rows end at 208, which is capped to 0 and leaves nothing to scroll.
    m_list->scrollMin = { 0.0f, std::min(y, 0.0f) };
    m_list->scrollMax = { 0.0f, 0.0f };
    if (const auto held = client()) {
        held->setShopMarker(items.getLatestStart());
    }
}

// Relies on `fillList` having checked `m_list`. If the row object cannot be created the item is
// left out of `m_rows` too, while its place in the list stays empty.
void ShopWindow::addRow(float y, const client::ShopItem& item)
{
    const auto manager = getClusterManager();
    const auto row = manager ? manager->createObject(rowModel) : nullptr;
    if (!row) {
        return;
    }
    row->locator().setPosition({ 0.0f, y, 0.0f });
    // The name is the server's text; the text mesh reads markup.
    row->setText(text::htmlEscape(item.name), rowName);
    const int32_t kind = item.kind;
    std::string price;
    if (findKind(kind)) {
        if (const auto icon = row->findMeshObject(rowIcon, 0)) {
            const int32_t cell = item.getIconIndex();
            // Column and row of the cell, turned into texture coordinates. Index 9 is column 9 % 7
            // = 2 and row 9 / 7 = 1, so the offset is 72/256 and 36/256.
            icon->setUvOffset(static_cast<float>(cell % atlasColumns) * atlasCell,
                static_cast<float>(cell / atlasColumns) * atlasCell);
        }
        price = priceText(kind, item.price);
        row->setVisible(rowStoneMark, kind == 2 || kind == 3);
        const bool discounted = item.discount != 0;
        row->setVisible(rowDiscountLabel, discounted);
        row->setVisible(rowDiscountFrame, discounted);
        row->setVisible(rowDiscountPrice, discounted);
        row->setVisible(rowPrice, !discounted);
        // The same `item.price` is shown either way; the discount value only selects which mesh
        // carries it and whether the label and frame appear.
        if (discounted) {
            row->setText(price, rowDiscountPrice);
            row->setText(getText(discountText), rowDiscountLabel);
        } else {
            row->setText(price, rowPrice);
        }
        row->setHidden(rowNewMark, !item.isNew);
    }
    row->playAnimation(clipRowAdded);
    window::addToList(*m_list, row);
    // Row nodes share the id `rowModel`, so the node pointer kept here is what lets `onClick` find
    // the item. `price` is moved out and must not be read after this.
    m_rows.push_back({ item.skuId, kind, item.name, item.price, std::move(price), row });
}

// The timer holds a weak pointer, so a waiting action does not keep a released window alive.
void ShopWindow::afterPress(void (ShopWindow::*action)())
{
    const auto scene = getSight();
    if (!scene) {
        return;
    }
    std::weak_ptr<ShopWindow> weak = std::static_pointer_cast<ShopWindow>(shared_from_this());
    scene->timers().addTimer(pressDelay, [weak, action] {
        if (const auto window = weak.lock()) {
            (window.get()->*action)();
        }
    });
}

void ShopWindow::onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    if (!node || isPurchasePending()) {
        return;
    }
    const uint32_t id = node->getId();
    if (id == closeButton || id == closeButtonToo) {
        playSound(closeSound);
        node->playAnimation(window::pressClip);
        if (const auto cluster = findLevelClusterOf(node)) {
            cluster->clearObject();
        }
        afterPress(&ShopWindow::closeWindow);
        return;
    }
    if (id != rowModel) {
        return;
    }
    playSound(soundAccept);
    node->playAnimation(window::rowPressClip);
    // Matches by node identity; a row that is no longer in `m_rows`, as after a list reload,
    // starts nothing.
    const auto found
        = std::find_if(m_rows.begin(), m_rows.end(), [&](const ItemRow& row) { return row.row == node; });
    if (found == m_rows.end()) {
        return;
    }
    clearPendingOrder();
    // The cast assigns the `ItemRow` part alone, so the payment fields, `confirmType` and
    // `purchased` get their defaults from the clear before it. The order is set here and not after
    // the delay, so a second click within the 0.2 s is already ignored.
    static_cast<ItemRow&>(m_pending) = *found;
    afterPress(&ShopWindow::startPurchase);
}

void ShopWindow::startPurchase()
{
    const auto held = client();
    const auto context = getContext();
    // The order is tested again because an error event during the press delay may have cleared it.
    if (!held || !context || !isPurchasePending()) {
        return;
    }
    const client::ShopItem item(0, m_pending.skuId, m_pending.name, 0, m_pending.price, 0, 0, 0);
    if (m_pending.kind == 1) {
        if (context->getOption().hasVoskId) {
            orderItem();
        } else {
            openAccountPage();
        }
        return;
    }
    // On success only a check is requested. Its `PurchaseEvent` with `check` set opens the confirm
    // dialog, and a yes there sends the real purchase from `onCloseDialog`.
    if (checkBalance()) {
        held->purchaseShopItemChecked(item);
    }
}

// Returns true when the purchase may go on, which includes the cases it cannot judge: no client,
// an unknown kind, or a kind without a `shortDetail`. The comparison is strict, so a balance equal
// to the price is enough: 5 stones pay for a price of 5.
bool ShopWindow::checkBalance()
{
    const auto held = client();
    const KindRow* row = findKind(m_pending.kind);
    if (!held || !row || row->shortDetail == 0) {
        return true;
    }
    bool shortOf = false;
    switch (m_pending.kind) {
    case 2:
        shortOf = held->getRemainingOfferStones() < m_pending.price;
        break;
    case 3:
        shortOf = held->getOfferCapacity() < m_pending.price;
        break;
    case 4: {
        const auto own = held->getOwnUser();
        shortOf = (own ? own->getMoney() : tov::Bignum()) < tov::Bignum(m_pending.price);
        break;
    }
    default:
        break;
    }
    if (!shortOf) {
        return true;
    }
    // The posted error does more than inform the player: when it comes back through `onEvent`, its
    // detail differs from `keepOrderDetail`, so it also clears the pending order.
    held->postEvent(
        std::make_shared<event::ErrorEvent>(0, 0, row->shortDetail, std::string(), std::string()));
    return false;
}

// Reached directly for a linked account or after a `VoskIdLinkEvent`, by which time the order may
// be gone, hence the pending test. The reply is a `PaymentOrderEvent` that fills in the payment
// fields.
void ShopWindow::orderItem()
{
    if (const auto held = client(); held && isPurchasePending()) {
        held->orderShopItem(
            client::ShopItem(0, m_pending.skuId, m_pending.name, 0, m_pending.price, 0, 0, 0));
    }
}

void ShopWindow::openAccountPage()
{
    // The old control must be destroyed before the new one is made. Plain assignment would
    // construct the new one first, and the old destructor would then clear the remaps just set.
    dropAccountControl();
    m_accountControl = std::make_shared<VoskIdControl>(getContext());
    m_accountControl->state = 1;
    if (const auto held = client()) {
        held->openAccountLoginPage();
    }
}

// Ends an order: without `purchased`, a client or a scene it only clears it, so callers set
// `purchased` first. Otherwise the user's data and achievements are requested again and the result
// dialog is left for when the scene is idle.
void ShopWindow::refreshAfterPurchase(uint32_t dialogType)
{
    const auto held = client();
    const auto scene = getSight();
    if (!m_pending.purchased || !held || !scene) {
        clearPendingOrder();
        return;
    }
    held->loadUserInfo();
    held->requestAchievements();
    std::weak_ptr<ShopWindow> weak = std::static_pointer_cast<ShopWindow>(shared_from_this());
    // The dialog text reads the name from `m_pending` when the callback runs, so the order is
    // cleared there and not before. Until then clicks stay blocked.
    scene->timers().postWhenIdle([weak, dialogType] {
        const auto window = weak.lock();
        if (!window) {
            return;
        }
        if (const auto owner = window->getSight()) {
            owner->showDialogWithParams(dialogType, { text::htmlEscape(window->m_pending.name) }, 0);
        }
        window->clearPendingOrder();
    });
}

void ShopWindow::onCloseDialog(uint32_t type, int32_t result)
{
    if (!isPurchasePending()) {
        return;
    }
    // `confirmType` is 0 until a check reply sets it, so the first test keeps a dialog of type 0
    // from being taken for the confirmation. After a yes the order stays pending until the
    // purchase reply or an error ends it.
    if (m_pending.confirmType != 0 && type == m_pending.confirmType) {
        if (result == Dialog::resultYes) {
            if (const auto held = client()) {
                held->purchaseShopItem(
                    client::ShopItem(0, m_pending.skuId, m_pending.name, 0, m_pending.price, 0, 0, 0));
            }
        } else {
            clearPendingOrder();
        }
        return;
    }
    // Closing a link dialog gives up the order whatever its result was, and dropping the control
    // restores the normal dialog types.
    if (VoskIdControl::isLinkDialog(type)) {
        clearPendingOrder();
        dropAccountControl();
    }
}

void ShopWindow::onCloseUrl(const std::string& address)
{
    if (!isPurchasePending()) {
        return;
    }
    const auto held = client();
    // The closed payment page does not tell whether the player paid, so the order is looked up and
    // the outcome arrives as a `PaymentStatusEvent`. `paymentStart` is empty until the order reply
    // fills it, and the test keeps it from matching before that.
    if (!m_pending.paymentStart.empty() && address == m_pending.paymentStart) {
        if (held) {
            held->checkShopOrder(m_pending.paymentId);
        }
        return;
    }
    // State 1 means no token event has come yet, so closing the account page now abandons the
    // purchase. Once the state is 0 the page may close without ending the order.
    if (held && address == held->addresses().accountPage && m_accountControl
        && m_accountControl->state == 1) {
        clearPendingOrder();
        dropAccountControl();
    }
}

void ShopWindow::onEvent(std::shared_ptr<zek::event::Event> event)
{
    if (!passedOpen(event)) {
        return;
    }
    zek::event::Event* raw = event.get();
    if (const auto* error = dynamic_cast<event::ErrorEvent*>(raw)) {
        if (error->detail != keepOrderDetail) {
            clearPendingOrder();
        }
    } else if (const auto* login = dynamic_cast<event::VoskIdLoginEvent*>(raw)) {
        // Without a control this window did not ask for the login, so the token is not its
        // concern.
        if (!m_accountControl) {
            return;
        }
        m_accountControl->state = 0;
        if (login->token.empty()) {
            return;
        }
        m_accountControl->param = client::LoginParam {};
        m_accountControl->param.token = login->token;
        const auto scene = getSight();
        const bool linkDialogOpen = scene
            && std::any_of(std::begin(VoskIdControl::remaps), std::end(VoskIdControl::remaps),
                [&](const VoskIdControl::Remap& r) { return scene->isDialogOpen(r.shownAs); });
        // While a link dialog is open the request is not sent from here; the token stays in the
        // control's `param`.
        if (!linkDialogOpen) {
            if (const auto held = client()) {
                held->linkVoskId(m_accountControl->param);
            }
        }
    } else if (dynamic_cast<event::VoskIdLinkEvent*>(raw)) {
        if (m_accountControl) {
            // The order that had to wait for the link is placed now. If it was cleared in the
            // meantime, `orderItem` does nothing and the control is still dropped.
            orderItem();
            dropAccountControl();
        }
    } else if (const auto* order = dynamic_cast<event::PaymentOrderEvent*>(raw)) {
        // A reply that arrives after the order was cleared is ignored, so it cannot leave payment
        // data behind for the next one.
        if (isPurchasePending()) {
            m_pending.paymentId = order->paymentId;
            m_pending.paymentStart = order->startAddress;
            m_pending.paymentSuccess = order->successAddress;
            m_pending.paymentFailure = order->failureAddress;
        }
    } else if (const auto* closed = dynamic_cast<event::CloseUrlEvent*>(raw)) {
        onCloseUrl(closed->getUrl());
    } else if (const auto* status = dynamic_cast<event::PaymentStatusEvent*>(raw)) {
        if (!isPurchasePending()) {
            return;
        }
        if (status->status == 1) {
            m_pending.purchased = true;
            refreshAfterPurchase(defaultResultDialog);
        } else {
            clearPendingOrder();
        }
    } else if (const auto* purchase = dynamic_cast<event::PurchaseEvent*>(raw)) {
        if (!isPurchasePending()) {
            return;
        }
        const auto context = getContext();
        const auto table = context ? std::static_pointer_cast<DialogTable>(context->dialogTable()) : nullptr;
        if (purchase->code != 0) {
            // A refused purchase ends here; otherwise the pending order would block every click,
            // the close buttons included, until some unrelated error arrived.
            clearPendingOrder();
        } else if (purchase->check) {
            // Stored before the dialog is shown, because `onCloseDialog` recognises the answer by
            // this type.
            m_pending.confirmType
                = table ? table->typeForError(purchase->confirm, defaultConfirmDialog) : defaultConfirmDialog;
            if (const auto scene = getSight()) {
                scene->showDialogWithParams(
                    m_pending.confirmType, { text::htmlEscape(m_pending.name), m_pending.priceText }, 0);
            }
        } else {
            const uint32_t resultType
                = table ? table->typeForError(purchase->result, defaultResultDialog) : defaultResultDialog;
            m_pending.purchased = true;
            refreshAfterPurchase(resultType);
        }
    } else if (const auto* dialogClosed = dynamic_cast<event::CloseDialogEvent*>(raw)) {
        if (const auto dialog = std::dynamic_pointer_cast<Dialog>(dialogClosed->dialog)) {
            onCloseDialog(dialog->getType(), dialog->getResult());
        }
    } else if (const auto* generic = dynamic_cast<event::Event*>(raw)) {
        // A list may arrive during a purchase: `m_pending` holds its own copy of the item, so
        // rebuilding the rows does not disturb the order.
        if (generic->kind == event::Event::shopListLoaded && generic->shopItems) {
            fillList(*generic->shopItems);
        }
    }
}

} // namespace kren::ui
