#pragma once
// The shop window: lists the shop's items in a scrolling list and runs a purchase when a row is
// clicked. Items paid with real money (kind 1) go through an order and the payment page in the web
// view, whose closing asks for the order status; an account not yet linked to the account service
// first passes the account page (`VoskIdControl`). Items paid with stones or money (kinds 2 to 4, and
// any other) are checked against the balance here, confirmed by the dialog the web service names and
// bought on yes. While a purchase is pending every click is ignored, the close buttons included.
//
// A purchase reply with a non-zero code ends the purchase (the pending order is cleared), so the shop
// is never left locked by a refused purchase. Item names from the server are escaped before they reach
// a text mesh or a dialog's markup.
//
// Threads: the frame thread only; web replies arrive as events through the client's event queue.

#include "kren/client/session/LoginParam.h"
#include "kren/ui/FeatureWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kren::client {
class ShopItemList;
class ShopItem;
class Client;
} // namespace kren::client
namespace kren::framework {
class Context;
}
namespace kren::cluster {
class ScrollMeshObject;
}

namespace kren::ui {

class ShopWindow : public FeatureWindow {
public:
    static constexpr uint32_t rowModel = 0x7a2d3182;
    static constexpr uint32_t closeButton = 0x314da8b2;
    static constexpr uint32_t closeButtonToo = 0x52e3c7cb;
    static constexpr float rowHeight = 64.0f;
    // The result dialog of a completed purchase when the service names none.
    static constexpr uint32_t defaultResultDialog = 0x22032a63;
    static constexpr uint32_t defaultConfirmDialog = 0x7090e246;
    // The one web error that leaves a pending purchase in place.
    static constexpr int32_t keepOrderDetail = 10105;

    struct ItemRow {
        int32_t skuId = 0;
        int32_t kind = 0;
        std::string name;
        int32_t price = 0;
        std::string priceText;
        std::shared_ptr<zek::cluster::ClusterObject> row;
    };
    struct PendingOrder : ItemRow {
        std::string paymentId;
        std::string paymentStart;
        std::string paymentSuccess;
        std::string paymentFailure;
        uint32_t confirmType = 0;
        bool purchased = false;
    };

    // While it lives, the context's dialog table shows the six account-link dialogs as their shop
    // variants.
    class VoskIdControl {
    public:
        explicit VoskIdControl(std::shared_ptr<framework::Context> context);
        ~VoskIdControl();
        VoskIdControl(const VoskIdControl&) = delete;
        VoskIdControl& operator=(const VoskIdControl&) = delete;

        // The link dialogs (the shop variants) and the types they replace.
        struct Remap {
            uint32_t type;
            uint32_t shownAs;
        };
        static const Remap remaps[6];
        static bool isLinkDialog(uint32_t type);

        std::shared_ptr<framework::Context> context;
        client::LoginParam param;
        // 1 while the account page is expected to deliver a token, 0 after a token event.
        int32_t state = 0;
    };

    using FeatureWindow::FeatureWindow;
    ~ShopWindow() override;

    static std::shared_ptr<ShopWindow> create(const std::shared_ptr<sight::Sight>& scene);

    void open();
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node) override;
    // Closes the level, releases the rows, restores the invite hold and tells the scene.
    void closeWindow();

    const std::vector<ItemRow>& rows() const { return m_rows; }
    const PendingOrder& pendingOrder() const { return m_pending; }
    bool isPurchasePending() const { return m_pending.skuId != 0; }
    const std::shared_ptr<VoskIdControl>& accountControl() const { return m_accountControl; }
    const std::shared_ptr<cluster::ScrollMeshObject>& list() const { return m_list; }

private:
    void fillList(const client::ShopItemList& items);
    void addRow(float y, const client::ShopItem& item);
    void startPurchase();
    bool checkBalance();
    void orderItem();
    void openAccountPage();
    void refreshAfterPurchase(uint32_t dialogType);
    void clearPendingOrder() { m_pending = PendingOrder {}; }
    void dropAccountControl() { m_accountControl.reset(); }
    void onCloseDialog(uint32_t type, int32_t result);
    void onCloseUrl(const std::string& address);
    // The price as the kind's template shows it; empty for kind 0.
    std::string priceText(int32_t kind, int32_t price) const;
    // Runs the action 0.2 s later while the window lives.
    void afterPress(void (ShopWindow::*action)());

    static constexpr uint32_t hadInviteHold = 1u << 0;

    std::shared_ptr<cluster::ScrollMeshObject> m_list;
    std::vector<ItemRow> m_rows;
    PendingOrder m_pending;
    std::shared_ptr<VoskIdControl> m_accountControl;
    uint32_t m_flags = 0;
};

} // namespace kren::ui
