// The credits sheet "credits.xml": the first byte is the split number
// (-8 .. 247), the rest the sheet, read and set in columns as the credits
// scene does.
#include "MiniGames/ESceneCredits.h"

#include "FuzzInput.h"
#include "FuzzScope.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScope scope;
    FuzzInput input(data, size);
    const int splitNumber = static_cast<int>(input.takeByte()) - 8;
    const std::string sheet = input.takeRest();
    std::vector<CreditsEnty> entries;
    std::vector<CreditsStyle> styles;
    if (!ESceneCredits::parseSheet("credits.xml", sheet.data(), sheet.size(), splitNumber, entries, styles)) {
        FUZZ_CHECK(entries.empty());
        return 0;
    }
    // However far "ss:Index" jumps, the rows stay numbered one by one and
    // within the sheet's limit; every line has a column and a style.
    FUZZ_CHECK(entries.size() <= static_cast<size_t>(ESceneCredits::kMaxSheetRows));
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i].row == static_cast<int>(i) + 1);
        FUZZ_CHECK(entries[i].column >= -1 && entries[i].column <= 1);
        FUZZ_CHECK(entries[i].bold <= 1);
        FUZZ_CHECK(entries[i].style != nullptr);
    }
    return 0;
}
