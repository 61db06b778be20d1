// The context's web pages: the embedded web view shown for an open-url event, the pages shown in it
// (the inquiry and violator report forms, filled once loaded, the title-screen page and the
// self-closing pages) and the pages handed to the system's browser (the information page and the game
// records). The texts of the pages (form scripts, addresses) are WebPages.h's.
//
// Threads: the frame thread; the browser is asked on the window thread through a UI task, and the
// forms are filled by the page-loaded callbacks on the window thread.

#include "kren/framework/Context.h"

#include "engine/event/Event.h"
#include "engine/sight/Sight.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/WebPages.h"
#include "kren/platform/SystemInfo.h"
#include "tov/FormatTime.h"

#include <cstdio>

namespace kren::framework {

void Context::showWebView(const std::shared_ptr<event::OpenUrlEvent>& request)
{
    if (!request->request) {
        return;
    }
    auto view = createWebView(request->request);
    if (!view) {
        return;
    }
    view->onNavigated = request->onNavigated;
    view->onLoaded = request->onLoaded;
    view->onTitleChanged = request->onTitleChanged;
    view->onScriptResult = request->onScriptResult;
    // Only a weak reference: a view that outlives the context dispatches nothing.
    std::weak_ptr<Context> weak = std::static_pointer_cast<Context>(self());
    std::shared_ptr<const event::OpenUrlEvent> opening = request;
    view->onClosed = [weak, opening](std::shared_ptr<platform::WebView::Result> result) {
        if (const auto context = weak.lock()) {
            context->dispatchEvent(
                std::make_shared<event::CloseUrlEvent>(opening, result ? result->loadedUrl : std::string()));
        }
    };
    view->show(std::static_pointer_cast<Context>(self()));
}

void Context::openInBrowser(const std::string& address)
{
    if (!isWebAddress(address)) {
        std::fprintf(stderr, "%s not opened: not a web address\n", tov::formatTime("%F %T").c_str());
        return;
    }
    // The scene takes no input until the browser has been asked; the guard unlocks it when the task
    // that holds it is dropped, whether it ran or was discarded.
    std::shared_ptr<void> inputLock;
    if (auto sight = getCurrentSight()) {
        sight->lockInput();
        inputLock = std::shared_ptr<void>(nullptr, [sight](void*) { sight->unlockInput(); });
    }
    postUiTask([this, address, inputLock] {
        if (m_browserOpener) {
            m_browserOpener(address);
        }
    });
}

std::shared_ptr<event::OpenUrlEvent> Context::makeOpenUrlEvent(
    std::shared_ptr<platform::WebView::Param> request)
{
    return std::make_shared<event::OpenUrlEvent>(std::move(request));
}

void Context::openPageInView(const std::string& address,
    std::function<void(platform::WebViewHelper& helper, const std::string& url)> onLoaded)
{
    auto request = std::make_shared<platform::WebView::Param>(address);
    request->options |= platform::WebView::kOptionBareView;
    auto open = makeOpenUrlEvent(std::move(request));
    open->onLoaded = std::move(onLoaded);
    dispatchEvent(open);
}

void Context::openInquiryPage()
{
    if (!m_client) {
        return;
    }
    const std::string page = m_client->addresses().inquiryPage;
    const std::string playerId = std::to_string(m_client->getOwnPlayerId());
    const std::string name = m_client->getOwnDisplayName();
    std::weak_ptr<Context> weak = std::static_pointer_cast<Context>(self());
    openPageInView(
        page, [page, playerId, name, weak](platform::WebViewHelper& helper, const std::string& url) {
            const auto context = weak.lock();
            if (url != page || !context) {
                return;
            }
            const auto facts = context->createSystemInfo();
            if (!facts) {
                return;
            }
            helper.runScript(formScript({ { "userid", playerId }, { "name", name },
                { "machineid", facts->machineId() }, { "pcmaker", facts->manufacturer() },
                { "pcname", facts->model() }, { "pcos", facts->osName() }, { "pccpu", facts->cpuName() },
                { "pcmemory", facts->totalMemory() }, { "pcsystem", facts->osArchitecture() },
                { "time", formatDateTimeWithOffset(context->nowSeconds()) } }));
        });
}

void Context::openViolatorReportPage(const ViolatorReport& report)
{
    if (!m_client) {
        return;
    }
    const std::string page = m_client->addresses().violatorReportPage;
    const std::string playerId = std::to_string(m_client->getOwnPlayerId());
    const std::string name = m_client->getOwnDisplayName();
    std::weak_ptr<Context> weak = std::static_pointer_cast<Context>(self());
    openPageInView(
        page, [page, playerId, name, report, weak](platform::WebViewHelper& helper, const std::string& url) {
            const auto context = weak.lock();
            if (url != page || !context) {
                return;
            }
            const auto facts = context->createSystemInfo();
            helper.runScript(formScript({ { "userid", playerId }, { "username", name },
                { "machineid", facts ? facts->machineId() : std::string() },
                { "violatorid", std::to_string(report.violatorId) }, { "violatorname", report.violatorName },
                { "tableid", report.tableId }, { "start", formatDateTimeWithOffset(report.start) },
                { "end", formatDateTimeWithOffset(report.end) } }));
        });
}

void Context::openTitleScreenPage()
{
    if (m_client) {
        openPageInView(m_client->addresses().titleScreenPage, {});
    }
}

void Context::openSelfClosingPage(const std::string& address)
{
    auto request = std::make_shared<platform::WebView::Param>(address);
    request->options |= platform::WebView::kOptionBareView;
    request->setValue(selfClosingAddress(address), std::make_shared<zek::event::Event>());
    dispatchEvent(makeOpenUrlEvent(std::move(request)));
}

void Context::openInfoPage()
{
    if (m_client) {
        openInBrowser(m_client->addresses().infoPage);
    }
}

void Context::openGameRecordPage(const std::string& gameId, int32_t turn)
{
    if (!m_client) {
        return;
    }
    const auto& addresses = m_client->addresses();
    const std::string address
        = gameRecordAddress(addresses.gameRecordPattern, addresses.gameRecordBase, gameId, turn);
    if (!address.empty()) {
        openInBrowser(address);
    }
}

} // namespace kren::framework
