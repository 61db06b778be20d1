#include "engine/text/FontResource.h"

#include "engine/text/FontCheck.h"

namespace zek::text {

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
    for (const uint32_t offset : findFaceOffsets(bytes)) {
        if (std::shared_ptr<Font> face = Font::create(bytes, offset, owner)) {
            m_fonts.push_back(std::move(face));
        }
    }
}

} // namespace zek::text
