// EArchiveResourceLoader: mounts the game's data archives ("data.pak", then
// "data_hd.pak" or "data_sd.pak") from the data folder and remembers what it
// mounted. One process-wide instance, made on first use and deleted at
// shutdown. Mounting happens on the main thread only.
//
// The archive password is not part of the program: it is the first line of
// the key file "data.key" in the data folder (no file, or an empty line, means
// no password), the same for every data archive. It is read at each mount and
// never logged.
#pragma once

#include <string>
#include <vector>

class EArchiveResourceLoader {
public:
    static constexpr const char* kKeyFileName = "data.key";

    static EArchiveResourceLoader* instance();
    static void deleteInstance();
    virtual ~EArchiveResourceLoader();

    // Mounts the archive `name` of the data folder behind those already
    // mounted. False when it is missing (the file layer logs it) or unreadable;
    // the game then goes on with the data folder.
    bool mountArchive(const char* name);
    // Unmounts every archive and forgets them.
    void unmountAll();

    const std::vector<std::string>& mountedPaths() const { return paths_; }

    // The password of the data archives from the key file; empty when none.
    static std::string readArchivePassword();

private:
    EArchiveResourceLoader() = default;

    std::vector<std::string> paths_;
};
