// The "table" kind: one JSON source, {"languages": [...], "tables": {name:
// {"defaults": {...}, "rows": [{column: value, ...}]}}}, written as an SQLite
// file with the schemas the game reads. Every row names each column or takes
// it from the table's defaults; an unknown column is an error, so a typing
// mistake in a source never yields a silently empty field, and two rows with
// one key are an error, so one never hides the other.

#include "content/CompilerKinds.h"
#include "content/TableSchemas.h"
#include "content/TableWriter.h"

#include <set>
#include <sstream>
#include <string>
#include <variant>

namespace content::kinds {

namespace fs = std::filesystem;

namespace {

std::optional<TableSchema> schemaOf(const std::string& name, const std::vector<std::string>& languages)
{
    if (name == "text")
        return schema::text(languages);
    if (name == "font")
        return schema::font();
    if (name == "style")
        return schema::style();
    if (name == "dialog")
        return schema::dialog();
    if (name == "guide")
        return schema::guide();
    return std::nullopt;
}

std::optional<Cell> cellOf(const Column& column, const nlohmann::json& value)
{
    switch (column.type) {
    case ColumnType::Integer:
        // Ids are 32-bit hashes: stored as the signed value of the same bits,
        // which is what a 32-bit column read gives back.
        if (const auto id = readId(value))
            return Cell { static_cast<std::int64_t>(static_cast<std::int32_t>(*id)) };
        return std::nullopt;
    case ColumnType::Real:
        if (value.is_number())
            return Cell { value.get<double>() };
        return std::nullopt;
    case ColumnType::Text:
        if (value.is_string())
            return Cell { value.get<std::string>() };
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::string compileTable(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a table takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    std::vector<std::string> languages;
    if (document->contains("languages")) {
        for (const nlohmann::json& language : (*document)["languages"]) {
            if (!language.is_string() || !isPlainIdentifier(language.get<std::string>()))
                return "a language must be a plain name";
            languages.push_back(language.get<std::string>());
        }
    }
    const auto tables = document->find("tables");
    if (tables == document->end() || !tables->is_object() || tables->empty())
        return "no \"tables\" in " + job.sources[0].string();

    TableWriter writer(job.output.string());
    for (const auto& [name, table] : tables->items()) {
        const auto schema = schemaOf(name, languages);
        if (!schema)
            return "unknown table \"" + name + "\"";
        writer.table(*schema);
        const nlohmann::json defaults = table.value("defaults", nlohmann::json::object());
        const auto rows = table.find("rows");
        if (rows == table.end() || !rows->is_array())
            return "table \"" + name + "\" has no \"rows\" list";
        // The first column is the table's key: a second row with the same key would shadow the first
        // in the game's look-ups without a word.
        std::set<std::string> keys;
        for (const nlohmann::json& row : *rows) {
            if (!row.is_object())
                return "a row of \"" + name + "\" is not an object";
            for (const auto& [key, value] : row.items()) {
                bool known = false;
                for (const Column& column : schema->columns)
                    known = known || column.name == key;
                if (!known)
                    return "table \"" + name + "\" has no column \"" + key + "\": " + row.dump();
            }
            std::vector<Cell> cells;
            for (const Column& column : schema->columns) {
                const nlohmann::json* value = nullptr;
                if (row.contains(column.name))
                    value = &row[column.name];
                else if (defaults.contains(column.name))
                    value = &defaults[column.name];
                if (!value)
                    return "table \"" + name + "\": a row lacks \"" + column.name + "\": " + row.dump();
                auto cell = cellOf(column, *value);
                if (!cell)
                    return "table \"" + name + "\": bad \"" + column.name + "\" in " + row.dump();
                cells.push_back(std::move(*cell));
            }
            const std::string key = std::visit(
                [](const auto& value) {
                    std::ostringstream text;
                    text << value;
                    return text.str();
                },
                cells.front());
            if (!keys.insert(key).second)
                return "table \"" + name + "\": two rows with " + schema->columns.front().name + " " + key;
            writer.row(cells);
        }
    }
    if (!writer.finish())
        return writer.error();
    return {};
}

} // namespace content::kinds
