/*
 * Checks the content files against the constants of the area choice: the dialog rows and texts
 * named here must exist, and no dialog text may ask for more parameters than its dialog is given.
 * Both tests read the text table into a map from id to text; the dialog test then follows each
 * row's message, title and yes columns through that map. Placeholders count from 1, so the highest
 * one compares directly with the number of parameters.
 */
#include "kren/home_v2/AreaDialogs.h"
#include "kren/home_v2/AreaTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>

namespace kren::home_v2 {
namespace {

nlohmann::json readContent(const char* relative)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/content/system/" + relative);
    // Exceptions are off, so a missing or malformed file gives a discarded value here rather than
    // a parse error.
    return nlohmann::json::parse(in, nullptr, false);
}

std::map<std::uint32_t, std::string> textTable()
{
    std::map<std::uint32_t, std::string> texts;
    // Held in a named local because the loop walks a reference into it; before C++23 a temporary
    // would be destroyed ahead of the first row.
    const nlohmann::json table = readContent("text.json");
    for (const auto& row : table["tables"]["text"]["rows"])
        texts[row["id"].get<std::uint32_t>()] = row["ja"].get<std::string>();
    return texts;
}

// The highest "{n}" of a text, 0 for none.
int highestPlaceholder(const std::string& text)
{
    int highest = 0;
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
        const std::size_t end = text.find('}', at);
        // Skips an empty pair of braces and an unclosed one. What remains must start with a
        // number, or std::stoi throws; "{1} of {3}" gives 3.
        if (end != std::string::npos && end > at + 1)
            highest = std::max(highest, std::stoi(text.substr(at + 1, end - at - 1)));
    }
    return highest;
}

TEST(AreaContentTest, EveryDialogOfTheAreaChoiceHasARowAndUsesOnlyItsParameters)
{
    const auto texts = textTable();
    ASSERT_FALSE(texts.empty());
    std::map<std::uint32_t, nlohmann::json> rows;
    const nlohmann::json dialogs = readContent("dialog.json");
    for (const auto& row : dialogs["tables"]["dialog"]["rows"])
        rows[row["type"].get<std::uint32_t>()] = row;

    // The dialog texts write parameter n as "{n+1}".
    const struct {
        std::uint32_t type;
        int parameters;
    } cases[] = {
        { area_dialog::areaInformation, 1 },
        { area_dialog::noModeSwitch, 1 },
        { area_dialog::textDialog, 2 },
        { area_dialog::assetsLacking, 4 },
        { area_dialog::feeStonesLacking, 5 },
        { area_dialog::feeLackingWithStones, 5 },
        { area_dialog::feeLacking, 5 },
        { area_dialog::privateStonesLacking, 2 },
        { area_dialog::deskStonesLacking, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto row = rows.find(c.type);
        ASSERT_TRUE(row != rows.end()) << "no dialog row";
        for (const char* column : { "message", "title", "yes" }) {
            const auto text = texts.find(row->second[column].get<std::uint32_t>());
            ASSERT_TRUE(text != texts.end()) << "no text for the " << column;
            // A text may leave parameters out, but a "{3}" in a dialog with two parameters fails.
            EXPECT_LE(highestPlaceholder(text->second), c.parameters) << column << ": " << text->second;
        }
    }
    // The two stone dialogs show what they are given.
    for (const std::uint32_t type : { area_dialog::privateStonesLacking, area_dialog::deskStonesLacking }) {
        const std::string& message = texts.at(rows.at(type)["message"].get<std::uint32_t>());
        // The upper bound above also lets through a message without placeholders, which gives 0,
        // so these two must reach exactly 2.
        EXPECT_EQ(highestPlaceholder(message), 2) << message;
    }
}

TEST(AreaContentTest, EveryTextTheAreaChoiceNamesIsInTheTextTable)
{
    const auto texts = textTable();
    std::vector<std::uint32_t> ids = { area_text::descriptionSuffix, area_text::codeEntryTitle,
        area_text::codeEntryMessage, area_text::wrongCodeMessage, area_text::wrongCodeTitle,
        area_text::deskEntryTitle, area_text::deskEntryMessage };
    for (const AreaGroup& group : areaGroupTable)
        ids.push_back(group.tabLabelText);
    for (const std::uint32_t id : ids) {
        const auto text = texts.find(id);
        // Fatal, because the next line reads through the iterator and the at() calls after the
        // loop would throw on an absent id.
        ASSERT_TRUE(text != texts.end()) << "no text " << id;
        EXPECT_FALSE(text->second.empty()) << id;
    }
    // The daily-code entry and the desk entry ask for different things.
    EXPECT_NE(texts.at(area_text::codeEntryTitle), texts.at(area_text::deskEntryTitle));
}

} // namespace
} // namespace kren::home_v2
