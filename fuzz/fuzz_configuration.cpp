// Configuration files (".cfg"): the whole input is one file's bytes.
#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Kit/Base/KSystem.h"

#include "FuzzInput.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KSystem::clearLog();
    HoNameTable names;
    HoNameTableScope scope(&names);
    HoConfiguration configuration("fuzz.cfg");
    configuration.loadFromText(reinterpret_cast<const char*>(data), size);

    // Every value is found again by its key (the first of that key), and
    // its text is zero-ended inside its storage.
    const auto& values = configuration.values();
    for (int i = 0; i < values.count; ++i) {
        const HoConfigurationValue* value = values.items[i];
        FUZZ_CHECK(value->key != nullptr);
        FUZZ_CHECK(std::strlen(value->text()) <= size);
        if (value->key[0] != 0)
            FUZZ_CHECK(configuration.find(value->key) != nullptr);
    }
    configuration.unload();
    FUZZ_CHECK(configuration.values().count == 0);
    return 0;
}
