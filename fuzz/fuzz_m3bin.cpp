// Match-3 level files: the input is a whole ".m3bin" file. A file that is
// read has only records of 1 to 20 columns and rows.
#include "MiniGames/Match3/ELevelSet.h"

#include "FuzzInput.h"
#include "FuzzScope.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScope scope;
    std::string error;
    auto set = NSMatch3::parseMatch3Levels(data, size, error);
    if (set == nullptr) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const auto& record : set->records) {
        FUZZ_CHECK(record->columns >= 1 && record->columns <= 20);
        FUZZ_CHECK(record->rows >= 1 && record->rows <= 20);
    }
    return 0;
}
