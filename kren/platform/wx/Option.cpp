#include "kren/platform/wx/Option.h"

#include "engine/file/FileFunctions.h"
#include "engine/util/Utf8.h"
#include "kren/platform/linux/store/AtomicFile.h"
#include "kren/platform/linux/store/UserDirs.h"
#include "tov/FormatTime.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kren::platform::wx {
namespace {

// Far above any real settings file; a bigger one is not read whole.
constexpr std::size_t kMaxFileBytes = 16u << 20;

wxString fullKey(std::string_view key)
{
    std::string path(Option::kGroup);
    path += key;
    return wxString::FromUTF8(path.data(), path.size());
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// One line on standard error, time-stamped; it names files and counts, never a setting's text.
void logLine(const std::string& text)
{
    const std::string line = tov::formatTime("%F %T") + " settings: " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

// Names for a copy of the settings file kept aside: "<file>.damaged", then "<file>.damaged-2" and so
// on, so that an earlier copy is never replaced.
std::string asideName(const std::string& path, int attempt)
{
    return path + ".damaged" + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
}

constexpr int kAsideAttempts = 100;

// Moves the file to the first free aside name; the name, or nothing with errno set.
std::optional<std::string> moveAside(const std::string& path)
{
    for (int attempt = 1; attempt <= kAsideAttempts; ++attempt) {
        const std::string aside = asideName(path, attempt);
        // A hard link fails on an existing name, so no earlier copy is replaced.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) {
                const int error = errno;
                ::unlink(aside.c_str());
                errno = error;
                return std::nullopt;
            }
            return aside;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

// Writes `bytes` under the first free aside name with mode 0600; the name, or nothing.
std::optional<std::string> copyAside(const std::string& path, std::string_view bytes)
{
    for (int attempt = 1; attempt <= kAsideAttempts; ++attempt) {
        const std::string aside = asideName(path, attempt);
        const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                break;
            done += static_cast<std::size_t>(wrote);
        }
        const bool whole = done == bytes.size() && ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!whole) {
            ::unlink(aside.c_str());
            errno = error;
            return std::nullopt;
        }
        return aside;
    }
    errno = EEXIST;
    return std::nullopt;
}

bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// A line the file configuration's reader takes as it is: blank, a comment, a group header or an entry
// with a name before its "=".
bool isSoundLine(std::string_view line)
{
    while (!line.empty() && isLineBlank(line.front()))
        line.remove_prefix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#')
        return true;
    if (line.front() == '[')
        return line.find(']') != std::string_view::npos;
    const std::size_t equals = line.find('=');
    std::string_view name = line.substr(0, equals == std::string_view::npos ? 0 : equals);
    while (!name.empty() && isLineBlank(name.back()))
        name.remove_suffix(1);
    return !name.empty();
}

// The sound lines of a settings text, and as a phrase for the log what the reader would have skipped
// or misread (empty when the text is sound). The toolkit keeps every line it was given and writes it
// back, so a broken line would stay in the file, and be found again, at every start.
std::string takeSoundLines(std::string& text)
{
    std::size_t brokenLines = 0;
    std::string sound;
    sound.reserve(text.size());
    // A byte-order mark is the text conversion's to read, not part of the first line.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    std::size_t at
        = std::string_view(text).substr(0, byteOrderMark.size()) == byteOrderMark ? byteOrderMark.size() : 0;
    sound.append(text, 0, at);
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (isSoundLine(line)) {
            sound.append(line);
            sound += '\n';
        } else {
            ++brokenLines;
        }
    }
    std::string damage;
    const auto add = [&](const std::string& phrase) { damage += damage.empty() ? phrase : ", " + phrase; };
    if (brokenLines != 0)
        add(std::to_string(brokenLines) + (brokenLines == 1 ? " line is" : " lines are") + " no setting");
    if (!text.empty() && text.back() != '\n')
        add("it ends inside a line (cut short?)");
    if (!zek::util::isValidUtf8(text))
        add("it is not UTF-8 text");
    text = std::move(sound);
    return damage;
}

} // namespace

Option::Option(std::string filePath, framework::SaveTimer::Now now)
    : m_filePath(std::move(filePath))
    , m_timer(std::move(now))
{
    std::string text;
    struct stat status { };
    if (::stat(m_filePath.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            logLine("cannot reach " + m_filePath + ": " + std::strerror(errno)
                + "; using defaults and leaving the file as it is");
            m_mayFlush = false;
        }
    } else if (!S_ISREG(status.st_mode)) {
        logLine("cannot read " + m_filePath + ": it is not a file; using defaults and leaving it as it is");
        m_mayFlush = false;
    } else {
        std::optional<std::string> read = gnulinux::readFileCapped(m_filePath, kMaxFileBytes);
        // The toolkit's reader ends a text at a NUL byte: every key after it would be lost, and
        // then written over with its default. Such a file is not read at all.
        const char* unreadable = !read              ? "it cannot be read"
            : read->find('\0') != std::string::npos ? "it holds a NUL byte"
                                                    : nullptr;
        if (unreadable != nullptr) {
            read.reset();
            if (const std::optional<std::string> aside = moveAside(m_filePath)) {
                logLine(m_filePath + " cannot be read whole (" + unreadable + "); it is kept as " + *aside
                    + " and the game starts on default settings");
            } else {
                logLine(m_filePath + " cannot be read whole (" + unreadable + ") nor moved aside ("
                    + std::strerror(errno) + "); the game starts on default settings and never saves them");
                m_mayFlush = false;
            }
        } else {
            text = *read;
            if (const std::string damage = takeSoundLines(text); !damage.empty()) {
                // The readable keys are used; the next save rewrites the file, so the damaged text
                // is kept beside it first.
                const std::optional<std::string> copy = copyAside(m_filePath, *read);
                logLine(m_filePath + " is damaged (" + damage + "); the keys that read are used"
                    + (copy ? ", and a copy is kept as " + *copy
                            : std::string(", but no copy could be kept: ") + std::strerror(errno)));
            }
        }
    }
    wxMemoryInputStream input(text.data(), text.size());
    {
        // A broken line is skipped; the toolkit's complaint would show the
        // line, which may hold a secret, in a message box.
        wxLogNull quiet;
        m_config = std::make_unique<wxFileConfig>(input, wxConvAuto());
    }
    // Texts are stored as they are: "$NAME" in a value is not a variable.
    m_config->SetExpandEnvVars(false);

    zek::file::makeDirectories(folderOf(m_filePath), 0755);
    m_config->SetPath(wxString::FromUTF8(std::string(kGroup.substr(1, kGroup.size() - 2))));

    if (migrate(readString(kVersionKey)))
        writeString(kVersionKey, kCurrentVersion);
}

Option::~Option()
{
    // As the toolkit would when its configuration goes away: a change since
    // the last flush is written.
    bool changed = false;
    {
        std::lock_guard lock(m_configMutex);
        changed = m_changedSinceFlush;
    }
    if (changed)
        flush();
}

bool Option::save()
{
    std::lock_guard saving(m_saveMutex);
    m_timer.clear();
    if (!framework::Option::save())
        return false;
    return flush();
}

void Option::markDirty()
{
    m_timer.markDirty();
}

void Option::tick()
{
    if (m_timer.takeDue())
        save();
}

void Option::writeString(std::string_view key, std::string_view text)
{
    std::lock_guard lock(m_configMutex);
    m_config->Write(fullKey(key), wxString::FromUTF8(text.data(), text.size()));
    m_changedSinceFlush = true;
}

std::string Option::readString(std::string_view key)
{
    std::lock_guard lock(m_configMutex);
    wxString value;
    if (!m_config->Read(fullKey(key), &value, wxString()))
        return {};
    const wxScopedCharBuffer utf8 = value.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool Option::flush()
{
    std::lock_guard lock(m_configMutex);
    if (!m_mayFlush)
        return false;
    wxMemoryOutputStream output;
    if (!m_config->Save(output, wxConvUTF8))
        return false;
    const wxStreamBuffer* buffer = output.GetOutputStreamBuffer();
    const std::string_view bytes(static_cast<const char*>(buffer->GetBufferStart()), output.GetSize());
    if (!gnulinux::writeFileAtomically(m_filePath, bytes, 0600))
        return false;
    m_changedSinceFlush = false;
    return true;
}

} // namespace kren::platform::wx

namespace kren::framework {

std::unique_ptr<Option> createOption()
{
    const std::string path = platform::gnulinux::settingsFile();
    auto option = std::make_unique<platform::wx::Option>(path);
    option->load();
    return option;
}

} // namespace kren::framework
