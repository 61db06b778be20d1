#pragma once

// The pass phrase of one game-server session: 16 characters drawn uniformly
// and independently from the protocol's 92-character alphabet (digits,
// upper-case and lower-case letters, then !"#$%&'()*+,-./:;<=>?[\]^_{|}~;
// no at sign, no grave accent). It keys the session's AES cipher, so it is
// drawn from the operating system's cryptographic random source, never from
// a seeded generator whose state a recorded login would give away.
//
// An empty text when the random source fails. Any thread.

#include <string>
#include <string_view>

namespace kren::server {

inline constexpr std::string_view kPassphraseAlphabet = "0123456789"
                                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                        "abcdefghijklmnopqrstuvwxyz"
                                                        "!\"#$%&'()*+,-./:;<=>?[\\]^_{|}~";
inline constexpr std::size_t kPassphraseLength = 16;

std::string makeSessionPassphrase();

} // namespace kren::server
