#pragma once
// The toolkit application: finds the data root directory (the program's folder,
// or the "D"/"dir" option) and owns the engine context, made on first request
// through `createContext`. As a tree node its only child is the context, so
// input events dispatched to it reach the whole tree.

#include "engine/framework/Component.h"

#include <memory>
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/string.h>

namespace zek::framework {
class Context;
}

namespace zek::platform::wx {

// wxApp is already the event filter of the toolkit application.
class Application : public wxApp, public framework::Component {
public:
    Application();
    ~Application() override;

    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    int OnExit() override;

    // A new context; the engine's default is a plain engine context.
    virtual std::shared_ptr<framework::Context> createContext();

    void forEachChild(const ChildFunction& function) override;

    // Made and initialised on the first call (window thread, before the frame
    // loop starts).
    std::shared_ptr<framework::Context> getContext();
    bool hasContext() const { return m_context != nullptr; }

    const wxString& rootDirectory() const { return m_rootDirectory; }

private:
    std::shared_ptr<framework::Context> m_context;
    wxString m_rootDirectory;
};

} // namespace zek::platform::wx
