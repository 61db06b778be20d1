/*
 * Steps through an archive's table and points the inherited stream at each entry's data in turn.
 * Once m_corrupt is set, by a bad table or a bad entry, next keeps answering false.
 */
#include "engine/binary/ArchiveReader.h"

namespace zek::binary {

ArchiveReader::ArchiveReader(const std::uint8_t* archive, std::uint32_t size)
    : m_archive(archive, size)
    , m_corrupt(!m_archive.isValid())
{
}

bool ArchiveReader::next()
{
    if (m_corrupt)
        return false;
    const auto following = m_archive.nextEntry(m_entry);
    // The normal end leaves m_corrupt false, which is how a caller tells it from damage.
    if (!following)
        return false;
    const auto window = m_archive.entryData(*following);
    if (!window) {
        m_corrupt = true;
        return false;
    }
    m_entry = following;
    reset(window->data(), static_cast<std::uint32_t>(window->size()));
    return true;
}

} // namespace zek::binary
