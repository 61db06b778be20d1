// The icon reply: the icon pictures kept by icon key in the icon store. The reply is read whole before the
// store changes; a malformed one (it throws; the dispatch reports it) changes nothing.

#include "kren/client/records/IconStore.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/RixReaders.h"
#include "kren/server/Base64.h"
#include "kren/server/Curl.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kren::client {

namespace {

using nlohmann::json;

} // namespace

void RixClient::onGetIcon(server::Curl& request)
{
    std::vector<std::pair<std::string, IconStore::Bytes>> icons;
    for (const json& entry : member::requiredArray(member::body(request.reply()), "icon")) {
        member::asObject(entry);
        std::string name = member::requiredString(entry, "name");
        IconStore::Bytes bytes;
        const auto image = entry.find("image");
        if (image != entry.end() && image->is_string())
            bytes = std::make_shared<const std::vector<uint8_t>>(
                server::base64Decode(image->get<std::string>()));
        icons.emplace_back(std::move(name), std::move(bytes));
    }
    IconStore& store = m_owner.getIconStore();
    for (auto& [name, bytes] : icons)
        store.storeIcon(name, std::move(bytes));
}

} // namespace kren::client
