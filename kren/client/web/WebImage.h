#pragma once

// One picture fetched by address and decoded, for the picture jobs of the
// web-service worker. Only http and https addresses are fetched, redirects
// are not followed, and the body is capped; a reply counts as a picture only
// when it is a 2xx reply whose body decodes.
//
// Threads: one WebImage is used by one thread at a time (the worker); a
// download blocks for at most the transfer time limit, or until the abort
// check answers true (libcurl asks it about once a second while idle).

#include "kren/render/Image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zek::render {
class Image;
class Texture;
} // namespace zek::render

namespace kren::client {

class WebImage {
public:
    static constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;
    static constexpr long kTimeoutSeconds = 30;

    explicit WebImage(const std::string& url);
    ~WebImage();
    WebImage(const WebImage&) = delete;
    WebImage& operator=(const WebImage&) = delete;

    // True when a picture arrived and decoded; it then replaces picture().
    // A failure keeps the previous picture.
    bool downloadImage();

    const std::shared_ptr<render::Image>& picture() const { return m_picture; }
    long responseCode() const { return m_responseCode; }
    const std::vector<std::uint8_t>& body() const { return m_body; }

    static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* self);

    // Asked on the downloading thread during the transfer; true ends it as a failure.
    void setAbort(std::function<bool()> abort) { m_abort = std::move(abort); }

private:
    void* m_handle = nullptr; // CURL*, owned
    std::string m_url;
    std::vector<std::uint8_t> m_body;
    long m_responseCode = 0;
    std::shared_ptr<render::Image> m_picture;
    bool m_tooLarge = false;
    std::function<bool()> m_abort;
};

// An engine texture over a shared texture image (linear filtering, repeat
// wrapping: the texture's defaults).
std::shared_ptr<zek::render::Texture> makeTexture(std::shared_ptr<zek::render::Image> image);

} // namespace kren::client
