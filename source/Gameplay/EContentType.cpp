/*
 * Classifies a content by its exact, case-sensitive name and keeps a cut copy of that name beside
 * the resulting kind.
 */
#include "Gameplay/EContentType.h"

#include <cstring>

EContentType::EContentType(const char* contentName) : kind(kindOf(contentName))
{
    // The zeroed last byte ends a cut name.
    if (contentName != nullptr)
        std::strncpy(name, contentName, kNameCapacity - 1);
}

int32_t EContentType::kindOf(const char* contentName)
{
    if (contentName == nullptr)
        return kOther;
    if (std::strncmp(contentName, "se", kNameCapacity) == 0)
        return kSe;
    if (std::strncmp(contentName, "ce", kNameCapacity) == 0)
        return kCe;
    if (std::strncmp(contentName, "main", kNameCapacity) == 0)
        return kMain;
    return kOther;
}
