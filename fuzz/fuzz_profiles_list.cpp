// The profiles list and the XML save containers: a profile slot read from a
// binary list body and from an XML list, and a save container read from a
// file.
//
// The first byte picks the form of the rest:
//   0 mod 3  the body of a binary list after its header: slot records read
//            by a profile slot at a version taken from the next byte;
//   1 mod 3  the text of an XML profiles list, every "PROFIL" read by a slot;
//   2 mod 3  the bytes of a save container file, read and, when it holds
//            text, parsed like a loaded save.
#include "Saves/HoProfileSlot.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "Script/FakeValueEntities.h"

#include "FuzzInput.h"
#include "ScratchFolder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    int form = input.takeByte() % 3;
    FakeValueEntities world;

    if (form == 0) {
        int32_t version = input.takeByte();
        std::string body = input.takeRest();
        HoSaveStream writer;
        writer.beginWrite();
        std::vector<uint8_t> bytes = writer.bytes();
        bytes.insert(bytes.end(), body.begin(), body.end());
        HoSaveStream reader;
        if (!reader.beginRead(std::move(bytes)))
            return 0;
        reader.version = version;
        EValue name;
        HoProfileSlot slot;
        slot.name = &name;
        slot.serializeBinary(reader);
        for (HoScriptVariable* variable : slot.variables)
            FUZZ_CHECK(variable != nullptr && variable->value != nullptr && isValueType(variable->value->type));
        return 0;
    }

    if (form == 1) {
        std::string text = input.takeRest();
        HoXmlArchive archive;
        if (!archive.loadText(text.c_str()))
            return 0;
        int filled = 0;
        for (pugi::xml_node profile : archive.globalDocument.child("DATA").child("PROFILES").children("PROFIL")) {
            if (++filled > HoProfileSlot::kLastProfile)
                break;
            EValue name;
            HoProfileSlot slot;
            slot.name = &name;
            archive.cursor = profile;
            slot.serializeXml(archive);
        }
        return 0;
    }

    ScratchFolder folder;
    ScratchFolder::write("global.sav", input.takeRest());
    std::string text;
    if (HoSaveContainer::read("global.sav", text) == HoSaveContainer::ReadResult::read) {
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size());
    }
    return 0;
}
