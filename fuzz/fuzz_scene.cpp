// Scene files in both forms. The first byte picks the form: even, the rest
// is a text scene file ("x.scene"), compiled in memory; odd, the rest is a
// compiled one ("x.sceneb"). The records are then walked the way the scene
// reader walks them: tag, alternative, then the fields of that alternative.
#include "SceneObjects/ESceneLoader.h"

#include "FuzzInput.h"
#include "FuzzScope.h"

#include <string>
#include <vector>

namespace {

// Reads every record; false when one could not be read whole.
bool walkRecords(ESceneLoader& loader)
{
    std::string letters;
    while (!loader.atEnd()) {
        int32_t start = loader.position;
        int32_t tag = 0, alternative = 0;
        if (!loader.readInt(tag) || !loader.readInt(alternative))
            return false;
        FUZZ_CHECK(!loader.where(start).empty());
        if (!ESceneLoader::fieldList(ESceneLoader::grammarRow(static_cast<char>(tag & 0xff)), alternative, letters))
            return false;
        FUZZ_CHECK(letters.size() <= static_cast<size_t>(ESceneLoader::kMaxFields));
        for (char letter : letters) {
            int32_t number = 0;
            float decimal = 0;
            bool read = letter == 'f'   ? loader.readFloat(decimal)
                        : letter == 'i' ? loader.readInt(number)
                                        : loader.readInternedString() != nullptr;
            if (!read)
                return false;
        }
        FUZZ_CHECK(loader.position > start && loader.position <= loader.size());
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScope scope;
    FuzzInput input(data, size);
    bool compiled = input.takeByte() & 1;

    ESceneLoader loader;
    if (compiled) {
        loader.loadCompiled(std::vector<uint8_t>(input.data(), input.data() + input.size()), "data/scenes/x/x.sceneb");
        walkRecords(loader);
        return 0;
    }
    loader.loadText(input.takeRest(), "data/scenes/x/x.scene");
    // Text always compiles into records that read back whole, each from a
    // line of the text.
    FUZZ_CHECK(loader.position == 0);
    FUZZ_CHECK(walkRecords(loader));
    FUZZ_CHECK(loader.size() == 0 || loader.lineOfRecord(0) >= 1);
    return 0;
}
