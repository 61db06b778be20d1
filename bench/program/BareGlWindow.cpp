// The peer of the program's start-up, memory and idle figures: a toolkit
// frame holding one GL canvas of the program's size (1280x720) with the
// program's display attributes (RGBA, 16-bit depth, double buffer, a sample
// buffer when the display has one; "--plain" leaves the sample buffer out).
// Every frame clears and swaps, paced to 60 frames per second as the
// program's frame loop is: frames are due on a grid of 1/60 s, so a timer
// that wakes a little early or late does not change the rate (a repeating
// 16 ms timer ran at up to 62.5 frames per second, beyond the program's cap).

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/timer.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

bool g_plain = false;

class BareCanvas : public wxGLCanvas {
public:
    BareCanvas(wxWindow* parent, const wxGLAttributes& attributes)
        : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxSize(1280, 720))
    {
        wxGLContextAttrs context;
        context.PlatformDefaults().CompatibilityProfile().MajorVersion(2).MinorVersion(1).EndList();
        m_context = new wxGLContext(this, nullptr, &context);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
        m_due = Clock::now();
        m_timer.StartOnce(1);
    }
    ~BareCanvas() override
    {
        m_timer.Stop();
        delete m_context;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPeriod = std::chrono::nanoseconds(1'000'000'000 / 60);

    void tick()
    {
        draw();
        const auto now = Clock::now();
        m_due += kPeriod;
        // A frame later than a whole period starts the grid again, as the
        // program's pacer does, instead of racing to catch up.
        if (m_due + kPeriod < now)
            m_due = now;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_due - now).count();
        m_timer.StartOnce(static_cast<int>(std::max<long long>(wait, 1)));
    }

    void draw()
    {
        if (!IsShownOnScreen())
            return;
        SetCurrent(*m_context);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapBuffers();
    }

    wxGLContext* m_context = nullptr;
    wxTimer m_timer;
    Clock::time_point m_due;
};

class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        for (int i = 1; i < argc; ++i)
            g_plain = g_plain || std::strcmp(argv[i].utf8_str(), "--plain") == 0;
        wxGLAttributes wanted;
        wanted.PlatformDefaults().RGBA().Depth(16).DoubleBuffer();
        if (!g_plain)
            wanted.SampleBuffers(1);
        wanted.EndList();
        wxGLAttributes plain;
        plain.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().EndList();
        const wxGLAttributes& attributes = wxGLCanvas::IsDisplaySupported(wanted) ? wanted : plain;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare");
        new BareCanvas(frame, attributes);
        frame->SetClientSize(1280, 720);
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BareApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
