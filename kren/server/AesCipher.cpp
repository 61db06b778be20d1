#include "kren/server/AesCipher.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>

namespace kren::server {

namespace {

constexpr int kDerivationRounds = 2048;

// Leaves an empty error queue, so that a failing step reports its own errors
// only. Peeking first: clearing walks every slot of the queue, which cost
// more than the cipher itself on a short message.
void dropStaleErrors()
{
    if (ERR_peek_error() != 0)
        ERR_clear_error();
}

} // namespace

struct AesCipher::Contexts {
    // Fetched once: naming the cipher on every message would look it up again
    // under the provider lock each time.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    // Whether a context holds the current key's schedule; once it does, a
    // message only sets the IV again instead of expanding the key anew.
    bool encryptKeyed = false;
    bool decryptKeyed = false;
    ~Contexts()
    {
        EVP_CIPHER_CTX_free(encrypt);
        EVP_CIPHER_CTX_free(decrypt);
        EVP_CIPHER_free(cipher);
    }
};

AesCipher::AesCipher(const std::string& passphrase, const Salt& salt)
    : m_contexts(std::make_unique<Contexts>())
    , m_salt(salt)
{
    deriveAesKey(passphrase);
}

AesCipher::~AesCipher()
{
    OPENSSL_cleanse(m_key.data(), m_key.size());
    OPENSSL_cleanse(m_iv.data(), m_iv.size());
    OPENSSL_cleanse(m_passphrase.data(), m_passphrase.size());
}

bool AesCipher::deriveAesKey(const std::string& passphrase)
{
    m_passphrase = passphrase;
    m_iv.fill(0);
    m_key.fill(0);
    m_error.clear();
    m_contexts->encryptKeyed = false;
    m_contexts->decryptKeyed = false;
    ERR_clear_error();
    m_derivedLength = 0;
    if (passphrase.size() <= INT_MAX)
        m_derivedLength = EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha256(), m_salt.data(),
            reinterpret_cast<const unsigned char*>(passphrase.data()), static_cast<int>(passphrase.size()),
            kDerivationRounds, m_key.data(), m_iv.data());
    logError("EVP_BytesToKey");
    m_blockSize = m_derivedLength != 0 ? kBlockSize : 0;
    return m_blockSize != 0;
}

std::vector<std::uint8_t> AesCipher::encrypt(const std::uint8_t* bytes, std::size_t n)
{
    std::vector<std::uint8_t> out;
    encryptAppend(bytes, n, out);
    return out;
}

std::vector<std::uint8_t> AesCipher::decrypt(const std::uint8_t* bytes, std::size_t n)
{
    std::vector<std::uint8_t> out;
    decryptAppend(bytes, n, out);
    return out;
}

bool AesCipher::encryptAppend(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& out)
{
    if (m_blockSize == 0 || !m_contexts->cipher || !m_contexts->encrypt || (bytes == nullptr && n != 0)
        || n > INT_MAX - 2 * kBlockSize)
        return false;
    dropStaleErrors();
    EVP_CIPHER_CTX* context = m_contexts->encrypt;
    bool& keyed = m_contexts->encryptKeyed;
    const int initialised = keyed
        ? EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, m_iv.data())
        : EVP_EncryptInit_ex(context, m_contexts->cipher, nullptr, m_key.data(), m_iv.data());
    keyed = initialised == 1;
    if (!keyed) {
        logError("EVP_EncryptInit_ex");
        return false;
    }
    const std::size_t start = out.size();
    // The next multiple of the block size above n: padding always adds 1 to 16 bytes.
    out.resize(start + n + kBlockSize - (n + kBlockSize) % kBlockSize);
    int written = 0;
    int last = 0;
    if (EVP_EncryptUpdate(context, out.data() + start, &written, bytes, static_cast<int>(n)) != 1) {
        logError("EVP_EncryptUpdate");
        out.resize(start);
        return false;
    }
    if (EVP_EncryptFinal_ex(context, out.data() + start + written, &last) != 1) {
        logError("EVP_EncryptFinal_ex");
        out.resize(start);
        return false;
    }
    out.resize(start + static_cast<std::size_t>(written + last));
    return true;
}

bool AesCipher::decryptAppend(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& out)
{
    if (m_blockSize == 0 || !m_contexts->cipher || !m_contexts->decrypt || bytes == nullptr
        || n > INT_MAX - 2 * kBlockSize)
        return false;
    dropStaleErrors();
    EVP_CIPHER_CTX* context = m_contexts->decrypt;
    bool& keyed = m_contexts->decryptKeyed;
    const int initialised = keyed
        ? EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, m_iv.data())
        : EVP_DecryptInit_ex(context, m_contexts->cipher, nullptr, m_key.data(), m_iv.data());
    keyed = initialised == 1;
    if (!keyed) {
        logError("EVP_DecryptInit_ex");
        return false;
    }
    if (n < static_cast<std::size_t>(m_blockSize))
        return false;
    const std::size_t start = out.size();
    out.resize(start + n + kBlockSize);
    int written = 0;
    int last = 0;
    if (EVP_DecryptUpdate(context, out.data() + start, &written, bytes, static_cast<int>(n)) != 1) {
        logError("EVP_DecryptUpdate");
        out.resize(start);
        return false;
    }
    if (EVP_DecryptFinal_ex(context, out.data() + start + written, &last) != 1) {
        logError("EVP_DecryptFinal_ex");
        out.resize(start);
        return false;
    }
    out.resize(start + static_cast<std::size_t>(written + last));
    return true;
}

} // namespace kren::server
