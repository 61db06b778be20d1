#include "kren/platform/wx/Option.h"

#include "engine/file/FileFunctions.h"
#include "kren/framework/ApplicationId.h"
#include "kren/platform/linux/store/AtomicFile.h"
#include "kren/platform/linux/store/UserDirs.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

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

} // namespace

Option::Option(std::string filePath, framework::SaveTimer::Now now)
    : m_filePath(std::move(filePath))
    , m_timer(std::move(now))
{
    std::string text;
    struct stat status { };
    if (::stat(m_filePath.c_str(), &status) == 0) {
        std::optional<std::string> read = linux::readFileCapped(m_filePath, kMaxFileBytes);
        if (read) {
            text = std::move(*read);
        } else {
            std::cerr << "settings: cannot read " << m_filePath
                      << "; using defaults and leaving the file as it is\n";
            m_mayFlush = false;
        }
    } else if (errno != ENOENT) {
        std::cerr << "settings: cannot reach " << m_filePath << ": " << std::strerror(errno)
                  << "; using defaults and leaving the file as it is\n";
        m_mayFlush = false;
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
    if (!linux::writeFileAtomically(m_filePath, bytes, 0600))
        return false;
    m_changedSinceFlush = false;
    return true;
}

} // namespace kren::platform::wx

namespace kren::framework {

std::unique_ptr<Option> createOption()
{
    const std::string path = platform::linux::appConfigDir() + "/" + std::string(kApplicationId);
    auto option = std::make_unique<platform::wx::Option>(path);
    option->load();
    return option;
}

} // namespace kren::framework
