// The shop and payment replies: the shop list, the order that opens the payment page, and the purchase
// with game currency. Every event of a reply is posted only after all its members were read; a malformed
// reply (a missing payment text or purchase code, a present member of another type) throws first, and the
// reply dispatch reports it as unreadable.

#include "kren/client/records/ShopItems.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/RixReaders.h"
#include "kren/client/web/WebService.h"
#include "kren/event/Event.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/event/PaymentEvent.h"
#include "kren/event/PaymentOrderEvent.h"
#include "kren/event/PurchaseEvent.h"
#include "kren/platform/WebView.h"
#include "kren/server/Curl.h"
#include "kren/text/Markup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace kren::client {

namespace {

using nlohmann::json;

constexpr const char* kItemKeys[] = { "sku_id", "name", "type", "price", "discount" };

// The page is shown in the game's own window with the player's payment on it: only over TLS, and only
// with a host to hold the close button to.
bool isSecurePage(const std::string& address)
{
    constexpr std::string_view scheme = "https://";
    if (address.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i])
            return false;
    }
    return !text::urlHost(address).empty();
}

std::string textOrEmpty(const json& body, const char* key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

void RixClient::onGetShopList(const json& items)
{
    if (!items.is_array())
        throw std::invalid_argument("items is no list");
    const int64_t reference = m_owner.getMarkerValue(WebService::shop);
    auto list = std::make_shared<ShopItemList>();
    for (const json& element : items) {
        if (!element.is_object()
            || !std::all_of(std::begin(kItemKeys), std::end(kItemKeys),
                [&](const char* key) { return element.contains(key); }))
            continue;
        list->emplace_back(reference, member::requiredInt(element, "sku_id"),
            member::requiredString(element, "name"), member::requiredInt(element, "type"),
            member::requiredInt(element, "price"), member::requiredInt(element, "discount"),
            member::optionalDate(element, "start", false), member::optionalDate(element, "end", false));
    }
    auto loaded = std::make_shared<event::Event>(event::Event::shopListLoaded);
    loaded->shopItems = std::move(list);
    postEvent(std::move(loaded));
}

void RixClient::onOrderShopItem(server::Curl& request)
{
    const json& body = request.reply().at("body");
    std::string paymentId = member::requiredString(body, "payment_id");
    std::string start = member::requiredString(body, "payment_start");
    std::string success = member::requiredString(body, "payment_success");
    std::string failure = member::requiredString(body, "payment_failure");
    if (!isSecurePage(start))
        throw std::invalid_argument("the payment page is no https address");

    auto param = std::make_shared<platform::WebView::Param>(start);
    param->setValue(success, std::make_shared<event::PaymentEvent>());
    param->setValue(failure, std::make_shared<zek::event::Event>());
    param->options |= platform::WebView::kOptionBareView;
    auto open = std::make_shared<event::OpenUrlEvent>(param);
    open->onNavigated = [host = text::urlHost(start)](platform::WebViewHelper& helper,
                            const std::string& url) { helper.enableCloseButton(text::urlHost(url) == host); };

    postEvent(std::make_shared<event::PaymentOrderEvent>(
        std::move(paymentId), std::move(start), std::move(success), std::move(failure)));
    postEvent(std::move(open));
}

void RixClient::onPurchaseHCShop(server::Curl& request)
{
    const json& body = request.reply().at("body");
    const int32_t code = member::requiredInt(body, "code");
    std::string confirm = textOrEmpty(body, "confirm");
    std::string result = textOrEmpty(body, "result");
    const auto sent = request.request().find("body");
    if (sent == request.request().end())
        throw std::invalid_argument("a purchase request without body");
    const bool check = member::requiredInt64(*sent, "check") != 0;
    postEvent(std::make_shared<event::PurchaseEvent>(code, std::move(confirm), std::move(result), check));
}

} // namespace kren::client
