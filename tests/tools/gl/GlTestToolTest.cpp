/*
 * Runs the real OpenGL test tool as a child process and checks its output, first directly and then
 * as part of a report. The expected vendor and renderer come from a context that the test opens
 * itself on the same display, so no particular graphics driver is assumed. Each test therefore
 * calls displayFacts first and goes through QV_NEED_GL_CONTEXT before it uses the tool.
 */
#include "tools/common/ChildProcess.h"
#include "tools/common/Report.h"

#include "../../zek/gl/RenderGlContext.h"
#include "GlRequirement.h"
#include "TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <vector>

namespace vosk::tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A final line without a line end is kept, but a closing line end adds no extra entry: "a\n\n"
// gives "a" and "".
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Needs a current context. glGetString may return null, which must not reach std::string and
// becomes an empty text here.
std::string glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// What a GL context of this test's own reports on the same display.
struct DisplayFacts {
    bool ok = false;
    std::string vendor;
    std::string renderer;
};

// The strings are copied while the context is alive; it is gone when the function returns, before
// the tool is started.
DisplayFacts displayFacts()
{
    qvtest::RenderGlContext context;
    DisplayFacts facts;
    facts.ok = context.ok();
    if (facts.ok) {
        facts.vendor = glString(GL_VENDOR);
        facts.renderer = glString(GL_RENDERER);
    }
    return facts;
}

TEST(GlTestToolTest, TheToolPrintsTheSixLinesOfItsContextAndAnEmptyLine)
{
    const DisplayFacts display = displayFacts();
    QV_NEED_GL_CONTEXT(display.ok);

    const ChildResult result = runChild({ QV_GL_TEST_TOOL }, { 60s });
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0);
    // Only the tool's lines reach standard output; the toolkit may warn on
    // standard error, which shares the pipe, so the lines are looked up.
    const std::vector<std::string> lines = linesOf(result.output);
    const auto first = std::find(lines.begin(), lines.end(), "glewInit(): OK");
    ASSERT_NE(first, lines.end()) << result.output;
    // Six lines and the empty one after them. Without this check the copy below could run past the
    // end of the lines.
    ASSERT_GE(lines.end() - first, 7) << result.output;
    const std::vector<std::string> block(first, first + 7);
    EXPECT_TRUE(std::regex_match(block[1], std::regex("GLEW_VERSION: [0-9]+\\.[0-9]+\\.[0-9]+"))) << block[1];
    // The matches point into block[2], so block must outlive them.
    std::smatch version;
    ASSERT_TRUE(std::regex_match(block[2], version, std::regex("GL_VERSION: ([0-9]+)\\.([0-9]+).*")))
        << block[2];
    // Major and minor are joined into one number, 2.1 to 21 and 4.6 to 46, which orders correctly
    // while the minor version has one digit.
    EXPECT_GE(std::stoi(version[1]) * 10 + std::stoi(version[2]), 21) << "a 2.1 context was asked for";
    EXPECT_EQ(block[3], "GL_VENDOR: " + display.vendor);
    EXPECT_EQ(block[4], "GL_RENDERER: " + display.renderer);
    EXPECT_FALSE(display.vendor.empty());
    EXPECT_FALSE(display.renderer.empty());
    ASSERT_EQ(block[5].rfind("GL_EXTENSIONS: ", 0), 0u) << block[5];
    // The blank before the name also matches the first extension, because the prefix ends in one.
    EXPECT_NE(block[5].find(" GL_ARB_"), std::string::npos);
    EXPECT_EQ(block[6], "");
}

TEST(GlTestToolTest, TheReportCarriesTheToolsOutputWhenItStandsBesideTheReportTool)
{
    const DisplayFacts display = displayFacts();
    QV_NEED_GL_CONTEXT(display.ok);

    qvtest::TempDir dir;
    MachineSources sources = MachineSources::system(fs::path(QV_GL_TEST_TOOL).parent_path().string());
    // An empty folder in place of the registry keeps a real installation out of the facts.
    sources.registryRoot = dir.str();
    const ReportFacts facts = gatherReportFacts(sources);
    ASSERT_TRUE(facts.openGlOutput.has_value());
    EXPECT_NE(facts.openGlOutput->find("GL_RENDERER: " + display.renderer + "\n"), std::string::npos);

    const fs::path path = dir.path() / "out" / "QuorvaneReport.txt";
    ASSERT_TRUE(writeReport(facts, path.string()));
    const std::string bytes = reportBytes(facts);
    const std::string block = "\xEF\xBB\xBF\r\n" + std::string(80, '-') + "\r\n[OpenGL]\r\n";
    // The later searches start here, so the tool's lines must stand below the [OpenGL] heading.
    // The facts hold them with LF, the report with CR LF.
    const std::size_t at = bytes.find(block);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(bytes.find("glewInit(): OK\r\n", at), std::string::npos);
    EXPECT_NE(bytes.find("GL_VENDOR: " + display.vendor + "\r\n", at), std::string::npos);
}

} // namespace
} // namespace vosk::tools
