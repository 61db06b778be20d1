#pragma once
// The cache and loader of every file loaded at run time. What stands so far is
// the part the engine context needs: made from the context's file manager and
// walked as the context's child. Requests, the loader thread and the hand-over
// of finished loads to the update and render steps come with the loader.

#include "engine/framework/Component.h"

#include <cstdint>

namespace zek::file {
class FileManager;
}

namespace zek::resource {

class ResourceManager : public framework::Component {
public:
    // The file manager is not owned; the context keeps it alive longer.
    explicit ResourceManager(file::FileManager* fileManager);
    ~ResourceManager() override;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Update step: takes finished loads from the loader thread (nothing to take
    // yet).
    void onUpdate(std::shared_ptr<framework::Context> context) override;

    // True when no request is pending.
    bool isIdle() const { return m_pending == 0; }
    file::FileManager* fileManager() const { return m_fileManager; }

private:
    file::FileManager* m_fileManager;
    int32_t m_pending = 0;
};

} // namespace zek::resource
