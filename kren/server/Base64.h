#pragma once

// Standard base64 with "=" padding and no line breaks anywhere, over
// OpenSSL's base64 filter. Bad input is a result, never an exception: text
// from which nothing decodes gives an empty vector.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kren::server {

std::string base64Encode(const std::uint8_t* bytes, std::size_t n);
// Reads at most as many bytes as the text has characters and answers the
// bytes actually decoded.
std::vector<std::uint8_t> base64Decode(std::string_view text);

} // namespace kren::server
