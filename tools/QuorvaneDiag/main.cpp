// The entry point of the report tool.

#include "DiagTool.h"

#include "tools/common/Paths.h"

int main(int argc, char** argv)
{
    // Owned here for the whole run; services holds only a bare pointer to it.
    std::unique_ptr<vosk::tools::Prompt> prompt = vosk::tools::makeDesktopPrompt(argc, argv);
    const std::vector<std::string> arguments(argv, argv + argc);
    vosk::tools::diag::DiagServices services;
    services.prompt = prompt.get();
    // Deferred in a lambda, so the facts are gathered when runDiagTool asks for them, after the
    // confirmation.
    services.gatherFacts = [] {
        return vosk::tools::gatherReportFacts(
            vosk::tools::MachineSources::system(vosk::tools::getModuleDirectory()));
    };
    return vosk::tools::diag::runDiagTool(arguments, services);
}
