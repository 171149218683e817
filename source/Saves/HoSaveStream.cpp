#include "Saves/HoSaveStream.h"

#include "Core/HoNameTable.h"
#include "Kit/Base/KRandom.h"
#include "Script/EValueEntities.h"

#include <cstring>
#include <string>

namespace {

// The scrambler's own constants: any fixed values serve, as long as writing
// and reading agree.
constexpr uint32_t kKeyMultiplier = 0x2C1B3C6Du;
constexpr uint32_t kKeyAddend = 0x297A2D39u;
constexpr uint32_t kKeyStep = 0x9E3779B9u;

uint8_t keyByte(uint32_t state)
{
    return static_cast<uint8_t>(state ^ (state >> 8) ^ (state >> 16) ^ (state >> 24));
}

uint8_t rotateLeft(uint8_t b, unsigned n)
{
    n &= 7;
    return n ? static_cast<uint8_t>((b << n) | (b >> (8 - n))) : b;
}

uint8_t rotateRight(uint8_t b, unsigned n)
{
    n &= 7;
    return n ? static_cast<uint8_t>((b >> n) | (b << (8 - n))) : b;
}

uint8_t positionCheck(uint32_t position)
{
    return keyByte(position);
}

// Which names a reference type is saved by.
bool hasSceneName(int32_t type)
{
    return type == vtElement || type == vtGroup || type == vtFunction || type == vtTask || type == vtSignal;
}

bool isSavedReference(int32_t type)
{
    return hasSceneName(type) || type == vtScene || type == vtInventoryItem || type == vtSound;
}

} // namespace

void HoSaveStream::beginWrite()
{
    buffer_.clear();
    readPosition_ = 0;
    nesting_ = 0;
    writing = true;
    resolving = false;
    int32_t header = static_cast<int32_t>(KRandom::mersenneNext() >> 1);
    serializeInt(header);
    serializeInt(header);
    version = kVersion;
    serializeInt(version);
}

bool HoSaveStream::beginRead(std::vector<uint8_t> bytes)
{
    buffer_ = std::move(bytes);
    readPosition_ = 0;
    nesting_ = 0;
    writing = false;
    resolving = true;
    int32_t header = 0;
    int32_t copy = 0;
    version = 0;
    return serializeInt(header) && serializeInt(copy) && header == copy && serializeInt(version);
}

bool HoSaveStream::serializeBytes(void* address, size_t count)
{
    if (count > kMaxChunk || (count > 0 && address == nullptr))
        return false;
    auto* data = static_cast<uint8_t*>(address);

    if (writing) {
        uint32_t position = static_cast<uint32_t>(buffer_.size());
        uint32_t state = position * kKeyMultiplier + kKeyAddend;
        uint8_t check = positionCheck(position);
        for (size_t i = 0; i < count; ++i) {
            uint8_t key = keyByte(state);
            uint8_t scrambled = rotateLeft(static_cast<uint8_t>(data[i] ^ key), key);
            buffer_.push_back(scrambled);
            check ^= scrambled;
            state += kKeyStep;
        }
        buffer_.push_back(check);
        return true;
    }

    if (buffer_.size() - readPosition_ < count + 1) {
        readPosition_ = buffer_.size();
        return false;
    }
    uint32_t position = static_cast<uint32_t>(readPosition_);
    const uint8_t* scrambled = buffer_.data() + readPosition_;
    uint8_t check = positionCheck(position);
    for (size_t i = 0; i < count; ++i)
        check ^= scrambled[i];
    readPosition_ += count + 1;
    if (check != scrambled[count])
        return false;
    uint32_t state = position * kKeyMultiplier + kKeyAddend;
    for (size_t i = 0; i < count; ++i) {
        uint8_t key = keyByte(state);
        data[i] = static_cast<uint8_t>(rotateRight(scrambled[i], key) ^ key);
        state += kKeyStep;
    }
    return true;
}

bool HoSaveStream::serializeInt(int32_t& value)
{
    int32_t copy = writing ? value : 0;
    bool ok = serializeBytes(&copy, sizeof copy);
    if (!writing)
        value = ok ? copy : 0;
    return ok;
}

bool HoSaveStream::serializeFloat(float& value)
{
    float copy = writing ? value : 0.0f;
    bool ok = serializeBytes(&copy, sizeof copy);
    if (!writing)
        value = ok ? copy : 0.0f;
    return ok;
}

bool HoSaveStream::serializeInt64(uint64_t& value)
{
    uint64_t copy = writing ? value : 0;
    bool ok = serializeBytes(&copy, sizeof copy);
    if (!writing)
        value = ok ? copy : 0;
    return ok;
}

bool HoSaveStream::serializeText(const char*& text)
{
    if (writing) {
        size_t length = text ? std::strlen(text) : 0;
        int32_t stored = text == nullptr ? -1 : length > kMaxChunk ? static_cast<int32_t>(kMaxChunk + 1)
                                                                   : static_cast<int32_t>(length);
        if (!serializeInt(stored) || length > kMaxChunk)
            return false;
        return text == nullptr || serializeBytes(const_cast<char*>(text), length);
    }

    text = nullptr;
    int32_t length = 0;
    if (!serializeInt(length) || length > static_cast<int32_t>(kMaxChunk))
        return false;
    if (length < 0)
        return true;
    std::string loaded(static_cast<size_t>(length), '\0');
    if (!serializeBytes(loaded.data(), loaded.size()))
        return false;
    text = internName(loaded.c_str());
    return true;
}

bool HoSaveStream::serializeReference(EValue& reference)
{
    if (!writing)
        return readReference(reference, static_cast<EValueType>(reference.type));
    EValueNames names;
    if (reference.pointer != nullptr)
        names = EValueEntities::current().namesOf(reference, true);
    if (hasSceneName(reference.type) && !serializeText(names.scene))
        return false;
    return serializeText(names.name);
}

bool HoSaveStream::readReference(EValue& reference, EValueType type)
{
    const char* scene = nullptr;
    const char* name = nullptr;
    reference.setPointer(type, nullptr);
    if (hasSceneName(type) && !serializeText(scene))
        return false;
    if (!serializeText(name))
        return false;
    if (resolving && name != nullptr && (scene != nullptr || !hasSceneName(type)))
        reference.setPointer(type, EValueEntities::current().findReference(content, type, scene, name));
    return true;
}

bool HoSaveStream::serializeValue(EValue& value)
{
    int32_t type = value.type;
    if (!serializeInt(type))
        return false;
    if (!writing) {
        if (!isValueType(type)) {
            value.setNone();
            return false;
        }
        value.bits = 0;
        value.type = type;
    }

    switch (type) {
    case vtNumber:
        return serializeFloat(value.number);
    case vtText:
        return serializeText(value.text);
    case vtArray: {
        EValueArray* array = value.getArray();
        bool ok = serializeArray(array);
        if (!writing)
            value.setArray(array);
        return ok;
    }
    case vtTime:
        return serializeInt64(value.time);
    default:
        return isSavedReference(type) ? serializeReference(value) : true;
    }
}

bool HoSaveStream::serializeArray(EValueArray*& array)
{
    if (nesting_ >= kMaxNesting)
        return false;
    ++nesting_;
    bool ok = serializeSlots(array);
    --nesting_;
    return ok;
}

bool HoSaveStream::serializeSlots(EValueArray*& array)
{
    int32_t count = writing && array ? array->count : 0;
    if (!serializeInt(count))
        return false;

    if (!writing) {
        // Each slot takes at least its present byte's chunk: two bytes.
        size_t slotsLeft = (buffer_.size() - readPosition_) / 2;
        if (count < 0 || count > kMaxArraySlots || static_cast<size_t>(count) > slotsLeft)
            return false;
        if (array == nullptr)
            array = EValueEntities::current().newSavedArray(content);
        if (array == nullptr)
            return false;
        if (array->count < count)
            array->insertAt(count - 1);
    }

    for (int32_t i = 0; i < count; ++i) {
        EValue* slot = array->items[i];
        uint8_t present = slot != nullptr ? 1 : 0;
        if (!serializeBytes(&present, 1))
            return false;
        if (!present)
            continue;
        if (slot == nullptr) {
            slot = EValueEntities::current().newSavedValue(content);
            if (slot == nullptr)
                return false;
            slot->setNone();
            array->items[i] = slot;
        }
        if (!serializeValue(*slot))
            return false;
    }
    return true;
}

bool HoSaveStream::serializeElementRef(ESceneElement*& element)
{
    EValue reference;
    reference.setElement(element);
    bool ok = serializeReference(reference);
    if (!writing)
        element = reference.getElement();
    return ok;
}

bool HoSaveStream::serializeSoundRef(HoSound*& sound)
{
    EValue reference;
    reference.setSound(sound);
    bool ok = serializeReference(reference);
    if (!writing)
        sound = reference.getSound();
    return ok;
}
