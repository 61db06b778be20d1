/*
 * Builds a protocol command in memory, writes it as one text line and reads such a line back.
 * Parameters live in a map sorted by key and arguments in a vector whose order matters; toString
 * writes number, name, parameters, then arguments. parse sorts tokens into the same two stores and
 * then takes the first two arguments as number and name. The payload stays outside the line, which
 * carries only its length as "datasize".
 */
#include "tov/Command.h"

#include "tov/PercentEscape.h"

#include <cstring>
#include <limits>

namespace tov {

namespace {

const std::string kEmpty;

// Optional sign and leading digits; 0 without digits. Saturates instead of
// overflowing, so a hostile number cannot wrap.
std::int32_t leadingInt32(std::string_view text)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    // One above the int32 maximum, which is the magnitude of the minimum, so "-2147483648" is read
    // exactly while "2147483648" becomes 2147483647. Clamping after each digit also keeps the next
    // multiplication within 64 bits.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, limit - 1));
}

} // namespace

Command::Command(std::int32_t id, std::int32_t number)
    : m_id(id)
    , m_number(number)
{
}

// A null text becomes an empty argument, so later arguments keep their positions.
void Command::addArg(const char* text)
{
    m_arguments.emplace_back(text ? text : "");
}

void Command::addArgString(std::string text)
{
    m_arguments.push_back(std::move(text));
}

void Command::addNameArg(std::int32_t id)
{
    m_arguments.emplace_back(commandName(id));
}

// The reference points into the argument list, so adding arguments or parsing can invalidate it.
const std::string& Command::getArg(std::size_t index) const
{
    return index < m_arguments.size() ? m_arguments[index] : kEmpty;
}

bool Command::hasNameArg(std::int32_t id) const
{
    const std::string_view name = commandName(id);
    for (const auto& argument : m_arguments) {
        if (argument == name)
            return true;
    }
    return false;
}

void Command::set(const std::string& key, std::string value)
{
    m_parameters.insert_or_assign(key, std::move(value));
}

void Command::erase(const std::string& key)
{
    m_parameters.erase(key);
}

bool Command::hasKey(const std::string& key) const
{
    return m_parameters.contains(key);
}

const std::string& Command::get(const std::string& key) const
{
    const auto found = m_parameters.find(key);
    return found == m_parameters.end() ? kEmpty : found->second;
}

bool Command::get(const std::string& key, std::string& out) const
{
    const auto found = m_parameters.find(key);
    if (found == m_parameters.end())
        return false;
    out = found->second;
    return true;
}

bool Command::hasReconnect() const
{
    return hasKey("reconnect");
}

// Arguments, id, number and payload stay as they are.
void Command::keepIdentity()
{
    std::erase_if(
        m_parameters, [](const auto& entry) { return entry.first != "name" && entry.first != "tov"; });
}

// Null data still leaves the key present, with the value "0".
void Command::setData(std::shared_ptr<Payload> data)
{
    set("datasize", std::to_string(data ? data->size() : 0));
    m_data = std::move(data);
}

std::uint64_t Command::dataSize() const
{
    const auto found = m_parameters.find("datasize");
    if (found == m_parameters.end())
        return 0;
    const std::string& text = found->second;
    // A present but empty value is malformed, unlike an absent key, which means 0.
    if (text.empty())
        return kBadDataSize;
    std::uint64_t value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return kBadDataSize;
        const auto next = static_cast<std::uint64_t>(digit - '0');
        // Tests before multiplying, so the sum cannot wrap or equal kBadDataSize:
        // 18446744073709551614 is accepted, 18446744073709551615 is not.
        if (value > (kBadDataSize - 1 - next) / 10)
            return kBadDataSize;
        value = value * 10 + next;
    }
    return value;
}

// Id kCmdHello with number 3, parameter name=a and argument x gives "3 hello name=a x". An empty
// argument leaves just its separating space, which parse reads back as an empty argument.
std::string Command::toString(bool escape) const
{
    std::string line = std::to_string(m_number);
    line += ' ';
    line += commandName(m_id);
    for (const auto& [key, value] : m_parameters) {
        line += ' ';
        line += key;
        line += '=';
        line += escape ? percentEscape(value.c_str()) : value;
    }
    for (const auto& argument : m_arguments) {
        line += ' ';
        line += escape ? percentEscape(argument.c_str()) : argument;
    }
    return line;
}

bool Command::parse(const char* line)
{
    return parse(std::string_view(line ? line : ""));
}

// The line must not view this command's own strings, since they are cleared before it is read. The
// sent callback survives, while the payload is dropped even if the line names a "datasize".
bool Command::parse(std::string_view line)
{
    m_id = kCmdNull;
    m_number = 0;
    m_arguments.clear();
    m_parameters.clear();
    m_data.reset();

    // The line ends at its first zero byte, as the zero-terminated form does.
    if (const auto zero = line.find('\0'); zero != std::string_view::npos)
        line = line.substr(0, zero);

    // Every single space separates two tokens, so empty tokens count too.
    std::size_t start = 0;
    std::size_t tokens = 0;
    std::string text;
    while (true) {
        if (++tokens > kMaxTokens)
            return false;
        const std::size_t space = line.find(' ', start);
        const std::string_view token
            = line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
        const std::size_t equals = token.find('=');
        // Only the first '=' splits, so a value may contain more of them, and a token starting
        // with '=' is an argument. Keys are stored without unescaping, and a repeated key keeps
        // its last value.
        if (equals != std::string_view::npos && equals > 0) {
            const std::string_view value = token.substr(equals + 1);
            if (!percentUnescape(value.data(), value.size(), text))
                return false;
            set(std::string(token.substr(0, equals)), std::move(text));
        } else {
            if (!percentUnescape(token.data(), token.size(), text))
                return false;
            m_arguments.push_back(std::move(text));
        }
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }

    // Number and name are the first two arguments wherever parameters stand: "name=a 7 hello x"
    // gives number 7, id kCmdHello and argument x.
    if (m_arguments.size() < 2)
        return false;
    m_number = leadingInt32(m_arguments.front());
    m_arguments.erase(m_arguments.begin());
    const std::int32_t id = commandIdByName(m_arguments.front());
    // commandIdByName answers 0 both for "NULL" and for an unknown name.
    if (id == kCmdNull && m_arguments.front() != commandName(kCmdNull))
        return false;
    m_id = id;
    // With number and name gone, getArg(0) is the first real argument.
    m_arguments.erase(m_arguments.begin());
    return true;
}

} // namespace tov
