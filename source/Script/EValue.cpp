/*
 * Checks type codes and maps them to names; both other functions go through isValueType first, so
 * a code outside the table never indexes it.
 */
#include "Script/EValue.h"

namespace {

// Indexed by type code; the unused codes 3 and 20 have no name.
const char* const kValueTypeNames[kLastValueType + 1] = {
    "vtNone",     "vtNumber",   "vtText",       "",
    "vtElement",  "vtGroup",    "vtScene",      "vtInventoryItem",
    "vtSound",    "vtFunction", "vtTask",       "vtSignal",
    "vtBlock",    "vtVariable", "vtArray",      "vtIndexing",
    "vtProperty", "vtSceneObject", "vtIdentifier", "vtObject",
    "",           "vtTime",
};

} // namespace

bool isValueType(int32_t code)
{
    return code >= 0 && code <= kLastValueType && code != 3 && code != 20;
}

const char* valueTypeName(int32_t code)
{
    return isValueType(code) ? kValueTypeNames[code] : nullptr;
}

bool isPointerValueType(int32_t code)
{
    // Whatever is not none, number or time counts as a pointer, so a new type without one must be
    // excluded here.
    return isValueType(code) && code != vtNone && code != vtNumber && code != vtTime;
}
