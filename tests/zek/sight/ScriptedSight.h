#pragma once
// A sight whose gates a test sets and whose hooks and events go to a shared log
// as "<name>.<hook>", plus a stage that runs the sight manager frame by frame
// at a fixed 4 frames per second (a quarter second per frame, exact in binary).

#include "engine/event/Event.h"
#include "engine/event/InputEvent.h"
#include "engine/framework/Context.h"
#include "engine/sight/FadeTransition.h"
#include "engine/sight/SightManager.h"

#include <memory>
#include <string>
#include <vector>

namespace zektest {

using Log = std::vector<std::string>;

class ScriptedSight : public zek::sight::Sight {
public:
    ScriptedSight(std::string name, Log& log)
        : m_name(std::move(name))
        , m_log(&log)
    {
    }

    bool canLoad() const override { return gateLoad; }
    bool canEnter() const override { return gateEnter; }
    bool canUnload() const override { return gateUnload; }
    bool canDispose() const override { return gateDispose; }
    bool skipFadeIn() const override { return skipIn; }
    bool skipFadeOut() const override { return skipOut; }

    void onCreate() override { note("create"); }
    void onLoad() override { note("load"); }
    void onEnter() override { note("enter"); }
    void onEntered() override { note("entered"); }
    void onLeave() override { note("leave"); }
    void onLeft() override { note("left"); }
    void onUnload() override { note("unload"); }
    void onDispose() override { note("dispose"); }
    void onEvent(std::shared_ptr<zek::event::Event> event) override
    {
        note(dynamic_cast<zek::event::InputEvent*>(event.get()) ? "input" : "event");
    }

    bool gateLoad = true;
    bool gateEnter = true;
    bool gateUnload = true;
    bool gateDispose = true;
    bool skipIn = false;
    bool skipOut = false;

private:
    void note(const char* what) { m_log->push_back(m_name + "." + what); }

    std::string m_name;
    Log* m_log;
};

struct Stage {
    Log log;
    std::shared_ptr<zek::framework::Context> context = std::make_shared<zek::framework::Context>();
    std::shared_ptr<zek::sight::SightManager> manager = std::make_shared<zek::sight::SightManager>();

    Stage() { context->setFixedFrameRate(4.0); }

    std::shared_ptr<ScriptedSight> sight(const std::string& name)
    {
        return std::make_shared<ScriptedSight>(name, log);
    }
    // Half a second out and in unless told otherwise.
    static std::shared_ptr<zek::sight::FadeTransition> fade(double out = 0.5, double in = 0.5)
    {
        return std::make_shared<zek::sight::FadeTransition>(
            glm::vec3(0.0f), zek::util::Duration { out, 1 }, zek::util::Duration { in, 1 });
    }
    // The log of everything since the last call, space-separated.
    std::string take()
    {
        std::string joined;
        for (const auto& line : log) {
            joined += (joined.empty() ? "" : " ") + line;
        }
        log.clear();
        return joined;
    }
    // One frame; answers its log.
    std::string frame()
    {
        take();
        context->updateFrame();
        manager->update(context);
        return take();
    }
    std::vector<std::string> frames(int count)
    {
        std::vector<std::string> result;
        for (int i = 0; i < count; ++i) {
            result.push_back(frame());
        }
        return result;
    }
    // Brings `s` on screen as the first sight with no fades.
    void show(const std::shared_ptr<ScriptedSight>& s)
    {
        manager->changeSight(s, fade(0, 0));
        frame();
    }
};

} // namespace zektest
