#pragma once

// The engine's block cipher: a 16-round Feistel cipher on 64-bit blocks with
// an 18-word P-array and four S-boxes, keyed from any number of key bytes.
// It differs from the textbook design in two ways that stored data relies
// on: the four S-boxes overlap (box j begins at S-area word 4 j, so only
// words 0 to 267 are used), and the round function's last step is an XOR.
//
// The initial table is passed in, not built in: the engine's ".bin" payloads
// use the table of PayloadSettings, the sound library's descrambler its own.
// This file pair depends on nothing else of the engine so that other
// libraries can compile it as it stands.
//
// A cipher object is a few kilobytes of key state; make one per call on the
// stack. Distinct objects may be used on distinct threads at once.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zek::crypto {

class BlockCipher {
public:
    static constexpr std::size_t kPArrayWords = 18;
    static constexpr std::size_t kSAreaWords = 1024;
    static constexpr std::size_t kInitialTableWords = kPArrayWords + 4 * 256;
    static constexpr std::size_t kBlockBytes = 8;

    // 18 P-array words, then the four 256-word S-boxes.
    using InitialTable = std::array<std::uint32_t, kInitialTableWords>;
    using BlockFunction = void (BlockCipher::*)(std::uint32_t& left, std::uint32_t& right) const;

    // The table must outlive the cipher.
    explicit BlockCipher(const InitialTable& table);

    // A fresh key schedule, then `buffer` enciphered (or deciphered) in place.
    // Whole 8-byte blocks only; the last length mod 8 bytes stay as they are.
    void encrypt(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* buffer, std::size_t length);
    void decrypt(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* buffer, std::size_t length);

    // Builds the key schedule from the initial table and the key bytes (taken
    // in turn, wrapping). An empty key leaves the P-array as the table has it.
    void setKey(const std::uint8_t* key, std::size_t keyLength);

    void encryptBlock(std::uint32_t& left, std::uint32_t& right) const;
    void decryptBlock(std::uint32_t& left, std::uint32_t& right) const;

    // Electronic codebook over the whole 8-byte blocks of `buffer`, each read
    // and written as two big-endian words (left first). Deciphering takes
    // eight blocks side by side: each waits on its own table look-ups only.
    void processBuffer(std::uint8_t* buffer, std::size_t length, BlockFunction function) const;

private:
    void decryptBuffer(std::uint8_t* buffer, std::size_t length) const;

    const InitialTable& m_table;
    std::array<std::uint32_t, kPArrayWords> m_p {};
    std::array<std::uint32_t, kSAreaWords> m_s {}; // box j, entry k is word 4 j + k
};

} // namespace zek::crypto
