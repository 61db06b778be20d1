/*
 * Supplies the default loading steps and manages the bytes they work on. m_data and m_size are a
 * view, either into the shared buffer filled by loadBytes or onto outside memory given to setData,
 * and makeReader reads through that view. The default steps do nothing except upload, which sets
 * the loaded flag.
 */
#include "engine/resource/Resource.h"

#include "engine/file/FileManager.h"

namespace zek::resource {

Resource::Resource(std::string path)
    : m_path(std::move(path))
    , m_bytes(std::make_shared<Bytes>())
{
}

Resource::~Resource() = default;

bool Resource::load()
{
    return true;
}

void Resource::onLoaded(ResourceManager&)
{
}

void Resource::upload(ResourceManager&, render::Renderer&)
{
    // Release pairs with the acquire in flags(): a thread that sees the flag also sees what an
    // override wrote before calling this.
    m_flags.fetch_or(loadedFlag, std::memory_order_release);
}

bool Resource::isLoaded() const
{
    return (flags() & loadedFlag) != 0;
}

void Resource::onRequested(ResourceManager&)
{
}

void Resource::onReleased(ResourceManager&)
{
}

std::uint32_t Resource::getMemorySize() const
{
    return 0;
}

bool Resource::loadBytes(file::FileManager& fileManager)
{
    if (!fileManager.readFile(m_path, *m_bytes)) {
        return false;
    }
    // The file layer refuses files of 4 GiB or more, so the size fits.
    m_data = m_bytes->data();
    m_size = static_cast<std::uint32_t>(m_bytes->size());
    return true;
}

void Resource::setData(const std::uint8_t* data, std::uint32_t size)
{
    m_data = data;
    m_size = size;
}

void Resource::clearData()
{
    // Must be worked out before the buffer is replaced or cleared; data given to setData from
    // elsewhere is kept.
    const bool pointedIn = m_data != nullptr && m_data == m_bytes->data();
    // A count above 1 means another holder, so clearing in place would pull the bytes from under
    // it.
    if (m_bytes.use_count() > 1) {
        // Someone reads the bytes in place: leave them to it.
        m_bytes = std::make_shared<Bytes>();
    } else {
        m_bytes->clear();
    }
    if (pointedIn) {
        m_data = nullptr;
        m_size = 0;
    }
}

binary::BinaryReader Resource::makeReader() const
{
    return binary::BinaryReader(m_data, m_data != nullptr ? m_size : 0);
}

} // namespace zek::resource
