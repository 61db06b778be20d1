#pragma once

// One protocol message: a command id from the name table, a sequence number,
// ordered arguments, key/value parameters and an optional binary payload.
// On the wire it is one line "number name key=value... argument..." ended by
// CR LF (the socket layer adds the terminator and sends the payload after it).

#include "tov/CommandId.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tov {

class Command {
public:
    using Payload = std::vector<std::uint8_t>;

    // What `dataSize` answers for a "datasize" that is not a decimal number
    // fitting 64 bits; it is above every payload cap, so readers reject it.
    static constexpr std::uint64_t kBadDataSize = UINT64_MAX;
    // Tokens a line may hold (number, name, parameters and arguments); a line
    // with more fails its parse, so a line of spaces cannot become a million
    // arguments.
    static constexpr std::size_t kMaxTokens = 1024;

    explicit Command(std::int32_t id = kCmdNull, std::int32_t number = 0);

    std::int32_t id() const { return m_id; }
    void setId(std::int32_t id) { m_id = id; }
    std::int32_t number() const { return m_number; }
    void setNumber(std::int32_t number) { m_number = number; }

    void addArg(const char* text);
    void addArgString(std::string text);
    // Appends the name of a command id, the way flags and offered answers are written.
    void addNameArg(std::int32_t id);
    std::size_t argCount() const { return m_arguments.size(); }
    // The argument at `index`, or a shared empty string when out of range.
    const std::string& getArg(std::size_t index) const;
    const std::vector<std::string>& arguments() const { return m_arguments; }
    bool hasNameArg(std::int32_t id) const;

    void set(const std::string& key, std::string value);
    void erase(const std::string& key);
    bool hasKey(const std::string& key) const;
    // The value of `key`, or a shared empty string when absent.
    const std::string& get(const std::string& key) const;
    // Copies the value into `out` when present; leaves `out` alone otherwise.
    bool get(const std::string& key, std::string& out) const;
    const std::map<std::string, std::string>& parameters() const { return m_parameters; }

    bool hasReconnect() const;
    // Drops every parameter but "name" and "tov" (resets the greeting template).
    void keepIdentity();

    // Stores the payload and sets "datasize" to its length.
    void setData(std::shared_ptr<Payload> data);
    const std::shared_ptr<Payload>& data() const { return m_data; }
    // "datasize" as an unsigned decimal number; 0 when absent, kBadDataSize when malformed.
    std::uint64_t dataSize() const;

    void setSentCallback(std::function<void()> callback) { m_sentCallback = std::move(callback); }
    const std::function<void()>& sentCallback() const { return m_sentCallback; }

    // The line without its terminator; `escape` is true on the wire, false for logs.
    std::string toString(bool escape) const;

    // Replaces this command by the one read from a zero-terminated line. A failed
    // parse keeps what the steps before the failure produced (see Command.cpp).
    // A malformed percent escape or more than kMaxTokens tokens fail the line.
    bool parse(const char* line);
    // The same over a bounded view; it still stops at the first zero byte.
    bool parse(std::string_view line);

private:
    std::int32_t m_id;
    std::int32_t m_number;
    std::vector<std::string> m_arguments;
    std::map<std::string, std::string> m_parameters; // std::less<std::string> compares bytes unsigned
    std::shared_ptr<Payload> m_data; // shared between copies
    std::function<void()> m_sentCallback; // run by the socket thread once written
};

} // namespace tov
