#pragma once
// A real engine context for content tests: a temporary resource root, the
// context's own resource manager with its loader thread, and a renderer that
// is either inert (no GL) or the system one (GL tests make a context current
// first). `step` runs one update step and one render step of the manager, as
// the frame thread and the window thread would, one after the other.

#include "NullGl.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "engine/file/FileManager.h"
#include "engine/framework/Context.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zektest {

class HarnessContext : public zek::framework::Context {
public:
    explicit HarnessContext(bool withGl)
        : m_withGl(withGl)
    {
    }

    std::unique_ptr<zek::render::Renderer> createRenderer() override
    {
        return std::make_unique<zek::render::Renderer>(
            self(), m_withGl ? zek::render::GlApi::system() : nullGl());
    }

private:
    bool m_withGl;
};

class ContentHarness {
public:
    explicit ContentHarness(bool withGl = false)
        : m_context(std::make_shared<HarnessContext>(withGl))
    {
        m_context->getFileManager().setRootDirectory(m_dir.str() + "/");
        m_context->getRenderer();
        m_context->getResourceManager();
    }

    ~ContentHarness()
    {
        // The loader stops before the files go; GL objects go with the renderer.
        m_context->finalize();
    }

    void write(const std::string& path, const std::vector<std::uint8_t>& bytes) const
    {
        m_dir.write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    void write(const std::string& path, const std::optional<std::vector<std::uint8_t>>& bytes) const
    {
        write(path, bytes.value());
    }

    const std::shared_ptr<HarnessContext>& context() const { return m_context; }
    zek::resource::ResourceManager& resources() { return m_context->getResourceManager(); }
    zek::render::Renderer& renderer() { return m_context->getRenderer(); }

    void step()
    {
        resources().onUpdate(m_context);
        resources().draw(renderer(), zek::render::RenderParam());
    }

    // Steps until every request has been uploaded; false after the deadline.
    bool loadAll()
    {
        return qvtest::waitFor([&] {
            step();
            return resources().isIdle();
        });
    }

private:
    qvtest::TempDir m_dir;
    std::shared_ptr<HarnessContext> m_context;
};

} // namespace zektest
