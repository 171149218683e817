// KResource: the file layer under the engine: mounted data archives first,
// then the data folder on disk.
#pragma once

class KResource {
public:
    // Unmounts every archive.
    static void shutdown();
};
