#pragma once

// The game's file manager: the engine's, which resolves resource names
// against the data root and serves registered in-memory files, plus the two
// per-user folders of the game. Both folder queries read the environment
// each time and create nothing.

#include "engine/file/FileManager.h"

#include <string>

namespace kren::framework {

class FileManager : public zek::file::FileManager {
public:
    explicit FileManager(const std::shared_ptr<zek::framework::Context>& context);
    ~FileManager() override;

    // Local (not roaming) data such as the album cache:
    // $XDG_DATA_HOME/vosk/Quorvane.
    std::string getLocalDataDir() const;
    // The settings folder, which also holds the game server's public key:
    // $XDG_CONFIG_HOME/vosk/Quorvane. Always ends with "/vosk/Quorvane".
    std::string getDataDir() const;
};

} // namespace kren::framework
