// The tools' terminal prompt, which both tools fall back to without a
// display, and the choice between it and the dialog prompt.

#include "tools/common/Prompt.h"
#include "tools/common/TerminalPrompt.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace vosk::tools {
namespace {

// A terminal prompt over an input text and an output file read back after.
class Terminal {
public:
    explicit Terminal(const std::string& input)
        : m_input(std::tmpfile())
        , m_output(std::tmpfile())
        , m_prompt(m_input, m_output)
    {
        std::fwrite(input.data(), 1, input.size(), m_input);
        std::rewind(m_input);
    }
    ~Terminal()
    {
        std::fclose(m_input);
        std::fclose(m_output);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    TerminalPrompt& prompt() { return m_prompt; }
    std::string output() const
    {
        std::fflush(m_output);
        std::rewind(m_output);
        std::string text;
        for (int c = std::fgetc(m_output); c != EOF; c = std::fgetc(m_output))
            text.push_back(static_cast<char>(c));
        return text;
    }

private:
    std::FILE* m_input;
    std::FILE* m_output;
    TerminalPrompt m_prompt;
};

const PromptMessage kQuestion { "Caption", "Go on?", PromptButtons::YesNo, PromptIcon::Question };

TEST(PromptTest, TheTerminalTakesYesOnlyFromAYesLine)
{
    struct Case {
        const char* input;
        PromptAnswer answer;
    };
    const Case cases[] = {
        { "y\n", PromptAnswer::Yes },
        { "Y\n", PromptAnswer::Yes },
        { "yes\n", PromptAnswer::Yes },
        { "Yes\n", PromptAnswer::Yes },
        { "はい\n", PromptAnswer::Yes },
        // A line from a Windows-made script, or with trailing blanks, is the same line.
        { "y\r\n", PromptAnswer::Yes },
        { "yes  \n", PromptAnswer::Yes },
        { "y", PromptAnswer::Yes }, // the last line without its line feed
        { "n\n", PromptAnswer::No },
        { "\n", PromptAnswer::No },
        { "YES\n", PromptAnswer::No },
        { " y\n", PromptAnswer::No },
        { "yess\n", PromptAnswer::No },
        // Nobody left to ask.
        { "", PromptAnswer::No },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Terminal terminal(c.input);
        EXPECT_EQ(terminal.prompt().show(kQuestion), c.answer);
        EXPECT_EQ(terminal.output(),
            std::string("[Caption]\nGo on?\n[y/N] ") + (c.answer == PromptAnswer::Yes ? "yes\n" : "no\n"));
    }
}

TEST(PromptTest, TheTerminalTellsWithoutReadingAndNamesTheFolder)
{
    Terminal terminal("y\nn\n");
    // A message without a caption, as the debugger's own boxes have none.
    EXPECT_EQ(
        terminal.prompt().show({ "", "Told.", PromptButtons::Ok, PromptIcon::Error }), PromptAnswer::Ok);
    // The message read nothing: the first question still gets the first line.
    EXPECT_EQ(terminal.prompt().show(kQuestion), PromptAnswer::Yes);
    EXPECT_EQ(terminal.prompt().show(kQuestion), PromptAnswer::No);
    terminal.prompt().openFolder("/tmp/reports/");
    EXPECT_EQ(terminal.output(),
        "Told.\n"
        "[Caption]\nGo on?\n[y/N] yes\n"
        "[Caption]\nGo on?\n[y/N] no\n"
        "folder: /tmp/reports/\n");
}

TEST(PromptTest, WithoutADisplayTheDesktopPromptIsTheTerminal)
{
    const qvtest::ScopedEnvironment x11("DISPLAY", std::nullopt);
    const qvtest::ScopedEnvironment wayland("WAYLAND_DISPLAY", ""); // empty counts as none
    char name[] = "tool";
    char* argv[] = { name, nullptr };
    int argc = 1;
    const std::unique_ptr<Prompt> prompt = makeDesktopPrompt(argc, argv);
    EXPECT_NE(dynamic_cast<TerminalPrompt*>(prompt.get()), nullptr);
}

} // namespace
} // namespace vosk::tools
