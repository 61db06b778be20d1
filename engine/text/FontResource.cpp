#include "engine/text/FontResource.h"

#include "engine/text/FontCheck.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace zek::text {

namespace {

// One line on standard error with the local time stamp, written at once so lines of several threads
// do not interleave.
void logLine(const std::string& text)
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%F %T", &local);
    }
    const std::string line = std::string(stamp) + " text: " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace

FontResource::FontResource(std::string path)
    : Resource(std::move(path))
{
}

FontResource::~FontResource() = default;

std::shared_ptr<FontResource> FontResource::loadNow(file::FileManager& fileManager, std::string_view path)
{
    auto resource = std::make_shared<FontResource>(std::string(path));
    if (!resource->loadBytes(fileManager)) {
        return {};
    }
    resource->parseFonts();
    resource->m_loadedNow = true;
    return resource;
}

void FontResource::onLoaded(resource::ResourceManager&)
{
    parseFonts();
}

bool FontResource::isLoaded() const
{
    return m_loadedNow || Resource::isLoaded();
}

void FontResource::parseFonts()
{
    m_fonts.clear();
    if (data() == nullptr) {
        return;
    }
    const std::span<const uint8_t> bytes(data(), size());
    // Data in the resource's own buffer is kept alive by the faces; data set
    // from elsewhere is the setter's to keep.
    std::shared_ptr<const void> owner;
    if (!bytes.empty() && data() == this->bytes()->data()) {
        owner = this->bytes();
    }
    const std::vector<uint32_t> offsets = findFaceOffsets(bytes);
    for (const uint32_t offset : offsets) {
        if (std::shared_ptr<Font> face = Font::create(bytes, offset, owner)) {
            m_fonts.push_back(std::move(face));
        }
    }
    // The texts of a face that is left out draw nothing; say so once, at the load.
    if (offsets.empty()) {
        logLine("font " + path() + " is damaged or no font file (" + std::to_string(bytes.size())
            + " bytes); it has no faces, so its texts draw nothing");
    } else if (m_fonts.size() < offsets.size()) {
        logLine("font " + path()
            + " is damaged (cut short?): " + std::to_string(offsets.size() - m_fonts.size()) + " of its "
            + std::to_string(offsets.size()) + " faces cannot be read and are left out");
    }
}

} // namespace zek::text
