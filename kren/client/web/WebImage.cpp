/*
 * Downloads one picture with libcurl and decodes it. The constructor sets up a curl handle that
 * points back at the object; `downloadImage` then runs the transfer, during which `writeCallback`
 * gathers the body in memory and the progress callback asks the abort check. The finished body is
 * checked by status and decoded before it replaces the held picture.
 */
#include "kren/client/web/WebImage.h"

#include "engine/render/Texture.h"
#include "kren/render/ImageBridge.h"

#include <curl/curl.h>

#include <mutex>

namespace kren::client {

WebImage::WebImage(const std::string& url)
    : m_url(url)
{
    // libcurl's global setup is done once per process, even when several threads build their first
    // object together.
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* handle = curl_easy_init();
    m_handle = handle;
    // Without a handle the object stays usable, but `downloadImage` returns false each time.
    if (handle == nullptr)
        return;
    // Keeps libcurl from using signals for its timeouts, which is unsuitable with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WebImage::writeCallback);
    // curl keeps this raw pointer, so the object must stay at its address; copying is deleted for
    // that reason too.
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTimeoutSeconds);
    // The address comes from a server: nothing but web addresses, no redirects.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    // The progress callback runs only when this option is 0; without it the abort check would not
    // be asked.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(
        handle, CURLOPT_XFERINFOFUNCTION,
        +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            const auto& abort = static_cast<WebImage*>(self)->m_abort;
            return abort && abort() ? 1 : 0;
        });
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
}

WebImage::~WebImage()
{
    if (m_handle != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

std::size_t WebImage::writeCallback(char* data, std::size_t size, std::size_t count, void* self)
{
    WebImage& image = *static_cast<WebImage*>(self);
    const std::size_t length = size * count;
    // A body without a declared length is cut off here instead.
    if (image.m_body.size() + length > kMaxBodyBytes) {
        image.m_tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    image.m_body.insert(image.m_body.end(), data, data + length);
    return length;
}

bool WebImage::downloadImage()
{
    if (m_handle == nullptr)
        return false;
    m_body.clear();
    m_tooLarge = false;
    CURL* handle = static_cast<CURL*>(m_handle);
    if (curl_easy_perform(handle) != CURLE_OK || m_tooLarge)
        return false;
    m_responseCode = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &m_responseCode);
    // A redirect's body is a page about the move, never the picture.
    if (m_responseCode < 200 || m_responseCode > 299)
        return false;
    cv::Mat picture = render::decodeImage(m_body);
    if (picture.empty())
        return false;
    m_picture = std::make_shared<render::Image>(std::move(picture));
    // Frees the encoded bytes after success. After a bad status or a failed decode they stay
    // readable through `body()`.
    m_body.clear();
    return true;
}

std::shared_ptr<zek::render::Texture> makeTexture(std::shared_ptr<zek::render::Image> image)
{
    return std::make_shared<zek::render::Texture>(std::move(image));
}

} // namespace kren::client
