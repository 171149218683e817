// A folder made the working directory for a while, where the game reads
// "data/...", and the demo game's own folder, which tests read in place.
#pragma once

#include <filesystem>

// Makes folder the working directory; puts the old one back when it goes.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

inline std::filesystem::path demoFolder() { return std::filesystem::path(STROVA_SOURCE_DIR) / "demo"; }
