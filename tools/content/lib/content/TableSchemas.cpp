/*
 * Builds the column lists that compileTable checks JSON rows against and TableWriter turns into
 * SQL. Order matters twice: cells are inserted by position, and the first column is the key that
 * compileTable tests for duplicates. A new or moved column therefore changes the file's layout.
 */
#include "content/TableSchemas.h"

#include <cstdio>

namespace content::schema {

namespace {
constexpr ColumnType I = ColumnType::Integer;
constexpr ColumnType R = ColumnType::Real;
constexpr ColumnType T = ColumnType::Text;
} // namespace

TableSchema text(const std::vector<std::string>& languages)
{
    // Language names are not checked here; TableWriter::table() refuses one that is not a plain
    // identifier.
    TableSchema schema { "text", { { "id", I } } };
    for (const std::string& language : languages)
        schema.columns.push_back({ language, T });
    return schema;
}

TableSchema font()
{
    return { "font", { { "font", I }, { "file", T } } };
}

TableSchema style()
{
    return { "style",
        { { "style", I }, { "font", I }, { "size", I }, { "outline", I }, { "underline", I }, { "yscale", R },
            { "slant", R }, { "height", I } } };
}

TableSchema dialog()
{
    return { "dialog",
        { { "type", I }, { "error", T }, { "message", I }, { "title", I }, { "yes", I }, { "no", I },
            { "command", I }, { "close", I }, { "bg", I }, { "stop", I } } };
}

TableSchema guide()
{
    TableSchema schema { "guide",
        { { "id", I }, { "situation", I }, { "areatype", I }, { "battleresult", I }, { "battleduration", I },
            { "battledurationcond", I }, { "battleinterval", I }, { "battleintervalcond", I } } };
    // Id and status alternate: achievementid01, achievementstatus01, up to achievementstatus10.
    // The longest name takes 19 characters plus its NUL, so it fits the 24-byte buffers.
    for (int i = 1; i <= 10; ++i) {
        char id[24];
        char status[24];
        std::snprintf(id, sizeof id, "achievementid%02d", i);
        std::snprintf(status, sizeof status, "achievementstatus%02d", i);
        schema.columns.push_back({ id, I });
        schema.columns.push_back({ status, I });
    }
    for (const char* name : { "priority", "probability", "groupid", "once", "emotion" })
        schema.columns.push_back({ name, I });
    schema.columns.push_back({ "text", T });
    return schema;
}

} // namespace content::schema
