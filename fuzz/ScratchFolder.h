// A scratch data folder for the fuzz programs whose readers fetch further
// files by name (sub-definitions, maps named by a list). It is made once in
// memory (/dev/shm when there is one) and removed when the program ends; a
// ScratchFolder object makes it the working directory for one input and
// goes back afterwards, so libFuzzer's own relative paths (corpus folders,
// inputs to replay) keep their meaning.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    ScratchFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(Folder::path()); }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes bytes to path (relative to the folder), making its folders.
    static void write(const std::string& path, const std::string& bytes)
    {
        std::filesystem::path file(path);
        std::error_code ignored;
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    }
    static void remove(const std::string& path)
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

private:
    class Folder {
    public:
        static const std::string& path()
        {
            static Folder folder;
            return folder.path_;
        }

    private:
        Folder()
        {
            std::error_code error;
            const char* base = std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "/tmp";
            std::string pattern = std::string(base) + "/strova-fuzz-XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
                std::abort();
            path_ = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
        std::string path_;
    };

    std::filesystem::path previous_;
};
