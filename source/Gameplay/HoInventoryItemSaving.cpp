// The saved state of an inventory item, in one fixed order for both save
// back ends: the four state values, the piece flags (always sixteen) and
// whether its pictures were held. An item that was loaded holds its
// pictures again when read back.
#include "Gameplay/HoInventoryItem.h"

#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"

#include <cstdio>

namespace {

// Streams of this version and older carry no item state at all.
constexpr int32_t kLastVersionWithoutItems = 9;

} // namespace

bool HoInventoryItem::serializeBinary(HoSaveStream& stream)
{
    if (stream.version <= kLastVersionWithoutItems)
        return true;
    for (EValue* value : {&pickedValue, &usedValue, &countValue, &maxCountValue}) {
        if (!stream.serializeValue(*value))
            return false;
    }
    for (bool& piece : piecePicked) {
        if (!stream.serializeFlag(piece))
            return false;
    }
    bool wasLoaded = loaded;
    if (!stream.serializeFlag(wasLoaded))
        return false;
    // An item holding its pictures already keeps that one hold.
    if (!stream.writing && wasLoaded && !loaded)
        acquireForBar();
    return true;
}

bool HoInventoryItem::serializeXml(HoXmlArchive& archive)
{
    archive.serializeValue("_PickedValue", pickedValue);
    archive.serializeValue("_UsedValue", usedValue);
    archive.serializeValue("_CountValue", countValue);
    archive.serializeValue("_MaxCountValue", maxCountValue);
    for (int piece = 0; piece < kMaxPieces; ++piece) {
        char key[32];
        std::snprintf(key, sizeof key, "_ComplexItemsPicked%d", piece);
        archive.serializeBool(key, piecePicked[piece]);
    }
    bool wasLoaded = loaded;
    if (archive.serializeBool("_Loaded", wasLoaded) && !archive.saving && wasLoaded && !loaded)
        acquireForBar();
    return true;
}
