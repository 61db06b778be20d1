#pragma once
// A TrueType or OpenType font file, or a "ttcf" collection of them, as a
// resource: its bytes, and one face per face of the file that passes the
// font check, in file order (faces that fail it are left out, so `fonts`
// may be shorter than the file's face count, or empty). Through the resource
// manager the bytes are read on the loader thread and the faces parsed in
// `onLoaded` on the update thread; `loadNow` does both at once.
//
// Faces read the bytes in place and keep the buffer alive themselves.

#include "engine/resource/Resource.h"
#include "engine/text/FontFace.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zek::file {
class FileManager;
}

namespace zek::text {

class FontResource : public resource::Resource {
public:
    // One face of the file.
    using Font = FontFace;

    explicit FontResource(std::string path);
    ~FontResource() override;

    // Reads and parses the file at once, outside the resource manager; empty
    // when the file is missing or unreadable. A file that is no font gives a
    // loaded resource without faces.
    static std::shared_ptr<FontResource> loadNow(file::FileManager& fileManager, std::string_view path);

    // Update thread: parses the faces.
    void onLoaded(resource::ResourceManager& manager) override;
    // Also true once loadNow has parsed the faces.
    bool isLoaded() const override;

    const std::vector<std::shared_ptr<Font>>& fonts() const { return m_fonts; }

private:
    void parseFonts();

    std::vector<std::shared_ptr<Font>> m_fonts;
    bool m_loadedNow = false; // set by loadNow before the resource is handed out
};

} // namespace zek::text
