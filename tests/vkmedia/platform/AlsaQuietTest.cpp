// A sound device that cannot be opened: ALSA's library keeps its own error lines to itself and the
// endpoint factory says in one line that sound is off, then serves the null back end.

#include "platform/EndpointFactory.h"
#include "platform/NullEndpoint.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(AlsaQuiet, AMissingDeviceGivesOneLineAndTheNullBackEnd)
{
    using vk::platform::EndpointFactory;
    // Unknown names make ALSA evaluate its configuration and complain, as "default" does without a
    // sound card.
    for (const char* name : { "qv_no_such_pcm", "hw:CARD=QvNoSuchCard" }) {
        EndpointFactory::select(vk::platform::EndpointKind::kAlsa, name);
        testing::internal::CaptureStderr();
        const auto endpoint = EndpointFactory::create();
        const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(std::dynamic_pointer_cast<vk::platform::NullEndpoint>(endpoint)) << name;
        ASSERT_EQ(lines.size(), 1U) << name << ": " << (lines.empty() ? "" : lines.front());
        EXPECT_NE(lines[0].find("WARN | sound: no sound device (ALSA \"" + std::string(name) + "\": "),
            std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("sound off"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("ALSA lib"), std::string::npos) << lines[0];
    }
    EndpointFactory::select(vk::platform::EndpointKind::kAutomatic);
}
