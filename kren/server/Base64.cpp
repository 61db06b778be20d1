#include "kren/server/Base64.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace kren::server {
namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BioChain = std::unique_ptr<BIO, BioFree>;

// A base64 filter without line breaks pushed onto `sink`; empty when either
// BIO could not be made (`sink` is freed then).
BioChain base64Over(BIO* sink)
{
    if (sink == nullptr)
        return nullptr;
    BIO* filter = BIO_new(BIO_f_base64());
    if (filter == nullptr) {
        BIO_free(sink);
        return nullptr;
    }
    BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    return BioChain(BIO_push(filter, sink));
}

} // namespace

std::string base64Encode(const std::uint8_t* bytes, std::size_t n)
{
    if (n == 0 || bytes == nullptr)
        return {};
    BioChain chain = base64Over(BIO_new(BIO_s_mem()));
    if (!chain)
        return {};
    // BIO_write takes an int; longer inputs go in pieces. The filter keeps
    // the remainder of a piece that is not a multiple of 3, so the pieces
    // join seamlessly.
    for (std::size_t done = 0; done < n;) {
        const int piece = static_cast<int>(std::min<std::size_t>(n - done, INT_MAX / 2));
        if (BIO_write(chain.get(), bytes + done, piece) != piece)
            return {};
        done += static_cast<std::size_t>(piece);
    }
    if (BIO_flush(chain.get()) != 1)
        return {};
    BUF_MEM* memory = nullptr;
    BIO_get_mem_ptr(BIO_next(chain.get()), &memory);
    if (memory == nullptr)
        return {};
    return std::string(memory->data, memory->length);
}

std::vector<std::uint8_t> base64Decode(std::string_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    BioChain chain = base64Over(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!chain)
        return {};
    std::vector<std::uint8_t> bytes(text.size());
    std::size_t got = 0;
    while (got < bytes.size()) {
        const int read = BIO_read(chain.get(), bytes.data() + got, static_cast<int>(bytes.size() - got));
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace kren::server
