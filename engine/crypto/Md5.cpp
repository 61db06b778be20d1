/*
 * Feeds data to an OpenSSL digest context, with one flag that starts as the set-up result and
 * stops later steps once any step has failed.
 */
#include "engine/crypto/Md5.h"

#include <openssl/evp.h>

namespace zek::crypto {

Md5::Md5()
    : m_context(EVP_MD_CTX_new())
{
    m_ok = m_context != nullptr && EVP_DigestInit_ex(m_context, EVP_md5(), nullptr) == 1;
}

Md5::~Md5()
{
    EVP_MD_CTX_free(m_context);
}

bool Md5::update(const void* data, std::size_t length)
{
    if (m_ok && length > 0)
        m_ok = EVP_DigestUpdate(m_context, data, length) == 1;
    return m_ok;
}

std::optional<Md5::Digest> Md5::finish()
{
    if (!m_ok)
        return std::nullopt;
    // Cleared before finalising, so a second finish or a later update fails instead of reaching a
    // finalised context.
    m_ok = false;
    Digest digest {};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_context, digest.data(), &size) != 1 || size != digest.size())
        return std::nullopt;
    return digest;
}

} // namespace zek::crypto
