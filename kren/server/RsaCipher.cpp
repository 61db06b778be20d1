/*
 * Encrypts bytes with an RSA public key through OpenSSL. loadPublicKey must succeed before encrypt
 * gives anything; it stores the parsed key and its size together, and encrypt derives its chunk
 * and output sizes from that size. Both clear OpenSSL's error queue before their calls, so that
 * what logError then reports belongs to the step that failed.
 */
#include "kren/server/RsaCipher.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>

namespace kren::server {

namespace {

// PKCS#1 v1.5 padding takes 11 bytes of every block.
constexpr int kPaddingBytes = 11;

} // namespace

struct RsaCipher::State {
    BIO* reader = BIO_new(BIO_s_mem());
    EVP_PKEY* key = nullptr;
    ~State()
    {
        // Both free functions accept null, so a State without a key or reader can be destroyed
        // too.
        EVP_PKEY_free(key);
        BIO_free(reader);
    }
};

RsaCipher::RsaCipher()
    : m_state(std::make_unique<State>())
{
}

RsaCipher::~RsaCipher() = default;

bool RsaCipher::loadPublicKey(std::string_view pem)
{
    m_error.clear();
    ERR_clear_error();
    // BIO_write takes the length as an int, hence the upper limit.
    if (!m_state->reader || pem.empty() || pem.size() > INT_MAX)
        return false;
    // Each load reads a fresh text: whatever an earlier load left unread goes.
    (void)BIO_reset(m_state->reader);
    if (BIO_write(m_state->reader, pem.data(), static_cast<int>(pem.size()))
        != static_cast<int>(pem.size())) {
        logError("BIO_write");
        return false;
    }
    EVP_PKEY* key = PEM_read_bio_PUBKEY(m_state->reader, nullptr, nullptr, nullptr);
    if (key == nullptr) {
        logError("PEM_read_bio_PUBKEY");
        return false;
    }
    const int size = EVP_PKEY_get_size(key);
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || size <= kPaddingBytes) {
        EVP_PKEY_free(key);
        return false;
    }
    // Replaced only now that the new key has passed each check, so a failed load leaves the
    // earlier key and size in use.
    EVP_PKEY_free(m_state->key);
    m_state->key = key;
    m_keySize = size;
    return true;
}

std::vector<std::uint8_t> RsaCipher::encrypt(std::string_view text)
{
    return encrypt(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::vector<std::uint8_t> RsaCipher::encrypt(const std::uint8_t* bytes, std::size_t n)
{
    if (m_state->key == nullptr || n == 0 || bytes == nullptr)
        return {};
    ERR_clear_error();
    const auto k = static_cast<std::size_t>(m_keySize);
    const std::size_t chunkSize = k - kPaddingBytes;
    // Rounded up: with a 256-byte key a chunk is 245 bytes, so 300 bytes make 2 blocks and 512
    // bytes of output.
    const std::size_t blocks = (n + chunkSize - 1) / chunkSize;
    std::vector<std::uint8_t> out(blocks * k);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new(m_state->key, nullptr), &EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) {
        logError("EVP_PKEY_encrypt_init");
        return {};
    }
    std::size_t written = 0;
    for (std::size_t done = 0; done < n;) {
        const std::size_t chunk = std::min(n - done, chunkSize);
        // Goes in as the room left in the output and comes back as the bytes written for this
        // block.
        std::size_t produced = out.size() - written;
        if (EVP_PKEY_encrypt(context.get(), out.data() + written, &produced, bytes + done, chunk) != 1
            || produced > out.size() - written) {
            logError("EVP_PKEY_encrypt");
            return {};
        }
        written += produced;
        done += chunk;
    }
    out.resize(written);
    return out;
}

} // namespace kren::server
