#pragma once
// A data root in a temporary folder with the text system's content: the text
// and style tables written by the content toolkit's table writer and font
// files copied from the system's packages, and a game context whose file
// manager reads from it.

#include "../support/TestContext.h"
#include "TempDir.h"
#include "content/TableSchemas.h"
#include "content/TableWriter.h"
#include "engine/file/FileManager.h"
#include "kren/text/TextManager.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace krentest {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

struct FontRow {
    int64_t id;
    std::string file;
};
struct StyleRow {
    int64_t style;
    int64_t font;
    int64_t size;
    int64_t outline;
    int64_t underline;
    double yscale;
    double slant;
    int64_t height;
};
struct TextRow {
    int64_t id;
    std::string ja;
};

class TextTables {
public:
    // Copies a font file to "resource/font/<stem>.ttf".
    void addFont(const std::string& stem, const char* source) const
    {
        const std::filesystem::path folder = dir.path() / "resource/font";
        const std::filesystem::path file = folder / (stem + ".ttf");
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(source, file);
    }

    bool writeStyles(const std::vector<FontRow>& fonts, const std::vector<StyleRow>& styles) const
    {
        content::TableWriter writer(systemFolder() + "/textstyle.db");
        writer.table(content::schema::font());
        for (const FontRow& row : fonts) {
            writer.row({ row.id, row.file });
        }
        writer.table(content::schema::style());
        for (const StyleRow& row : styles) {
            writer.row({ row.style, row.font, row.size, row.outline, row.underline, row.yscale, row.slant,
                row.height });
        }
        return writer.finish();
    }

    bool writeTexts(const std::vector<TextRow>& texts) const
    {
        content::TableWriter writer(systemFolder() + "/text.db");
        // A second language column, so the query must pick its own.
        writer.table(content::schema::text({ "en", "ja" }));
        for (const TextRow& row : texts) {
            writer.row({ row.id, "en:" + row.ja, row.ja });
        }
        return writer.finish();
    }

    // A context reading from this data root (not initialised).
    std::shared_ptr<TestContext> context() const
    {
        auto made = std::make_shared<TestContext>();
        made->getFileManager().setRootDirectory(dir.str() + "/");
        return made;
    }

    std::shared_ptr<kren::text::TextManager> load() const
    {
        return std::make_shared<kren::text::TextManager>(context(), kren::text::Language::japanese);
    }

    std::string systemFolder() const
    {
        const std::filesystem::path folder = dir.path() / "resource/system";
        std::filesystem::create_directories(folder);
        return folder.string();
    }

    qvtest::TempDir dir;
};

} // namespace krentest
