#pragma once

// The file-backed stand-in for the system registry that the game and the
// setup tools share. The root folder is $QUORVANE_REGISTRY_ROOT when set,
// else /var/lib/vosk/registry. A key such as HKLM\SOFTWARE\vosk\Quorvane is
// the folder <root>/HKLM/SOFTWARE/vosk/Quorvane; a string value is a UTF-8
// file named after the value inside its key's folder, written atomically.
//
// Key paths are backslash-separated names below one of the roots HKLM, HKCU,
// HKCR, HKU and HKCC; names and value names are checked so that no text
// (".", "..", "/", control characters) can reach outside the root. A check
// that fails makes the operation fail.
//
// Threads: an object holds only its root; operations on distinct values may
// run at once, and a reader never sees a value half written.

#include <optional>
#include <string>
#include <string_view>

namespace kren::platform::gnulinux {

class Registry {
public:
    // Values longer than this are refused on writing and not read.
    static constexpr std::size_t kMaxValueBytes = 1u << 20;

    // The root folder of the process: $QUORVANE_REGISTRY_ROOT, else
    // /var/lib/vosk/registry.
    static std::string defaultRoot();

    explicit Registry(std::string root = defaultRoot());

    // The text of a string value; nothing when the key or the value is
    // missing, the path is not allowed, or the value is not UTF-8.
    std::optional<std::string> readString(std::string_view key, std::string_view valueName) const;
    // Creates the key (and its parents) when needed and writes the value.
    bool writeString(std::string_view key, std::string_view valueName, std::string_view text) const;
    bool deleteValue(std::string_view key, std::string_view valueName) const;

    bool keyExists(std::string_view key) const;
    bool createKey(std::string_view key) const;
    // Refuses a key that has sub-keys, as the system registry does; its
    // values go with it.
    bool deleteKey(std::string_view key) const;

    const std::string& root() const { return m_root; }

    // The folder of a key, or nothing when the key path is not allowed.
    std::optional<std::string> keyFolder(std::string_view key) const;

private:
    std::optional<std::string> valueFile(std::string_view key, std::string_view valueName) const;

    std::string m_root;
};

} // namespace kren::platform::gnulinux
