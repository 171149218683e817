/*
 * Turns game state into a buffer of scrambled, checked chunks and back again. One set of methods
 * serves both directions: beginWrite() or beginRead() sets `writing` and loads the key, and after
 * that every field passes through serializeBytes(), directly or by way of the int, text, value and
 * array methods. Because the buffer stores no field names or chunk lengths, saving and loading
 * must make the same calls in the same order. The key, the position in the buffer and the array
 * counters are shared by all calls on one stream, so a chunk decodes properly only at the offset
 * where it was written.
 */
#include "Saves/HoSaveStream.h"

#include "Core/HoNameTable.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Script/EValueEntities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Folds the four bytes of the state into one by XOR, so each of them affects the result:
// 0x01020304 gives 01 ^ 02 ^ 03 ^ 04 = 0x04.
uint8_t keyByte(uint32_t state)
{
    return static_cast<uint8_t>(state ^ (state >> 8) ^ (state >> 16) ^ (state >> 24));
}

uint8_t rotateLeft(uint8_t b, unsigned n)
{
    // Callers pass a whole shifted key byte; only its low three bits count. A turn of 0 returns
    // early, and the cast drops the bits pushed above the byte: 0x81 turned by 1 is 0x103, cut to
    // 0x03.
    n &= 7;
    return n ? static_cast<uint8_t>((b << n) | (b >> (8 - n))) : b;
}

// Undoes rotateLeft for the same n: 0x03 turned by 1 gives 0x81 again.
uint8_t rotateRight(uint8_t b, unsigned n)
{
    n &= 7;
    return n ? static_cast<uint8_t>((b >> n) | (b << (8 - n))) : b;
}

// Starting value of a chunk's check byte. It depends on the offset, so intact bytes that are read
// from a shifted place normally fail: offset 300 (0x012C) starts at 0x2C ^ 0x01 = 0x2D.
uint8_t positionCheck(uint32_t position)
{
    return keyByte(position);
}

// Reads one number and moves text past it, so parse() can call it four times in a row.
bool parseKeyNumber(const char*& text, uint32_t& number)
{
    while (*text == ' ' || *text == '\t' || *text == ',')
        ++text;
    // strtoull would accept a sign and wrap "-1" to a huge value, so a digit is demanded first.
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x10" is 16, and a leading 0 means octal, so "010" is 8. A
    // number too long for 64 bits comes back as the largest value and fails the range test below.
    unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || value > 0xFFFFFFFFull)
        return false;
    number = static_cast<uint32_t>(value);
    text = end;
    return true;
}

// Which names a reference type is saved by.
bool hasSceneName(int32_t type)
{
    return type == vtElement || type == vtGroup || type == vtFunction || type == vtTask || type == vtSignal;
}

// Types outside hasSceneName() are saved by one text instead of two. Writer and reader both decide
// by these two functions, so changing either one changes the file format.
bool isSavedReference(int32_t type)
{
    return hasSceneName(type) || type == vtScene || type == vtInventoryItem || type == vtSound;
}

} // namespace

bool HoSaveScrambleKey::parse(const char* line, HoSaveScrambleKey& key)
{
    // Filled apart from key, so a bad line leaves the caller's key as it was. A shift of at most 5
    // leaves at least three bits of the key byte, enough for each turn from 0 to 7.
    HoSaveScrambleKey parsed;
    if (line == nullptr || !parseKeyNumber(line, parsed.multiplier) || !parseKeyNumber(line, parsed.addend) ||
        !parseKeyNumber(line, parsed.step) || !parseKeyNumber(line, parsed.rotationShift) || parsed.rotationShift > 5)
        return false;
    while (*line == ' ' || *line == '\t' || *line == '\r' || *line == '\n')
        ++line;
    if (*line != '\0')
        return false;
    key = parsed;
    return true;
}

HoSaveScrambleKey HoSaveScrambleKey::read()
{
    HoSaveScrambleKey key;
    std::FILE* file = std::fopen(KSystem::makeDataPath(kFileName).c_str(), "rb");
    if (file == nullptr)
        return key;
    char line[256] = {};
    bool readLine = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The values themselves are never logged.
    if (!readLine || !parse(line, key)) {
        KSystem::log("Saves: the first line of %s is not a save key; saves are not scrambled", kFileName);
        key = HoSaveScrambleKey();
    }
    return key;
}

// Does not flush: a writer destroyed without close() or flushBuffer() leaves no file.
HoSaveStream::~HoSaveStream() = default;

bool HoSaveStream::isSavedType(int32_t type)
{
    return (type >= vtNone && type <= vtSignal && type != 3) || type == vtArray || type == vtTime;
}

// Only stores the paths. beginWrite() does not clear them, so the two may be called in either
// order.
bool HoSaveStream::openForWrite(const char* path, const char* temporaryPath)
{
    path_ = path != nullptr ? KSystem::makeDataPath(path) : std::string();
    temporaryPath_ = temporaryPath != nullptr ? KSystem::makeDataPath(temporaryPath) : std::string();
    return !path_.empty();
}

bool HoSaveStream::flushBuffer()
{
    if (!writing || path_.empty())
        return false;
    if (failed) {
        KSystem::log("Saves: %s is not written: its state could not be saved", path_.c_str());
        return false;
    }
    // The buffer and the paths stay, so a later close() writes the same file again.
    return HoSafeFile::writeFile(path_, buffer_.data(), buffer_.size(), temporaryPath_);
}

bool HoSaveStream::close()
{
    // A writer without a path has nothing to flush and succeeds. The paths are cleared afterwards,
    // so a second close() does not write again.
    bool ok = !writing || path_.empty() || flushBuffer();
    path_.clear();
    temporaryPath_.clear();
    // The swap really frees a reader's memory, which clear() need not do. A writer keeps its
    // buffer, so bytes() still works after close().
    if (!writing)
        std::vector<uint8_t>().swap(buffer_);
    return ok;
}

bool HoSaveStream::openForRead(const char* path)
{
    fileOpened = false;
    writing = false;
    resolving = true;
    buffer_.clear();
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(KSystem::makeDataPath(path).c_str(), "rb");
    if (file == nullptr)
        return false;
    fileOpened = true;
    std::vector<uint8_t> bytes;
    uint8_t piece[65536];
    size_t count = 0;
    bool tooLarge = false;
    while (!tooLarge && (count = std::fread(piece, 1, sizeof piece, file)) > 0) {
        bytes.insert(bytes.end(), piece, piece + count);
        // Tested after each piece, so a huge file is given up at most one piece past the limit.
        tooLarge = bytes.size() > kMaxFileBytes;
    }
    // The error state has to be asked for before fclose() ends the file's life.
    bool complete = !std::ferror(file) && !tooLarge;
    std::fclose(file);
    if (!complete) {
        KSystem::log("Saves: %s cannot be read%s", path, tooLarge ? ": larger than any save" : "");
        return false;
    }
    return beginRead(std::move(bytes));
}

// The key and `writing` must be set before the first serializeInt(), since the header is scrambled
// like any other data. It takes three chunks of 4 + 1 bytes, so the body starts at offset 15.
void HoSaveStream::beginWrite()
{
    key_ = HoSaveScrambleKey::read();
    failed = false;
    buffer_.clear();
    readPosition_ = 0;
    nesting_ = 0;
    arrayPath_.clear();
    slotsWritten_ = 0;
    toldSelfHolding_ = false;
    toldTooDeep_ = false;
    toldOverBudget_ = false;
    writing = true;
    resolving = false;
    // The header word only has to differ between saves. The kit's generator
    // belongs to the main thread, and a stream may be written on any thread.
    thread_local std::mt19937 headerWords {std::random_device {}()};
    int32_t header = static_cast<int32_t>(headerWords() >> 1);
    serializeInt(header);
    serializeInt(header);
    version = kVersion;
    serializeInt(version);
}

bool HoSaveStream::beginRead(std::vector<uint8_t> bytes)
{
    key_ = HoSaveScrambleKey::read();
    failed = false;
    buffer_ = std::move(bytes);
    readPosition_ = 0;
    nesting_ = 0;
    writing = false;
    resolving = true;
    int32_t header = 0;
    int32_t copy = 0;
    version = 0;
    // Check bytes cover the scrambled bytes and so pass under any key. It is the two header words,
    // decoded from different offsets, that can reveal a key other than the writer's. The version
    // is not compared with kVersion here; callers find it in `version`.
    bool ok = serializeInt(header) && serializeInt(copy) && header == copy && serializeInt(version);
    failed = !ok;
    return ok;
}

// Handles one chunk in either direction. A count of 0 is allowed, even with a null address, and
// still takes one check byte.
bool HoSaveStream::serializeBytes(void* address, size_t count)
{
    if (count > kMaxChunk || (count > 0 && address == nullptr)) {
        failed = true;
        return false;
    }
    auto* data = static_cast<uint8_t*>(address);

    if (writing) {
        size_t offset = buffer_.size();
        uint32_t position = static_cast<uint32_t>(offset);
        // Unsigned arithmetic wraps the same way when writing and reading, so overflow does no
        // harm to the round trip.
        uint32_t state = position * key_.multiplier + key_.addend;
        uint8_t check = positionCheck(position);
        buffer_.resize(offset + count + 1);
        // Taken after the resize, which may move the buffer.
        uint8_t* out = buffer_.data() + offset;
        for (size_t i = 0; i < count; ++i) {
            uint8_t key = keyByte(state);
            // XOR first, then rotate; the reader must go the other way round. With key byte 0x13
            // and shift 2 the turn is 4: 0x41 ^ 0x13 = 0x52, stored as 0x25.
            uint8_t scrambled = rotateLeft(static_cast<uint8_t>(data[i] ^ key), key >> key_.rotationShift);
            out[i] = scrambled;
            check ^= scrambled;
            state += key_.step;
        }
        out[count] = check;
        return true;
    }

    // Too few bytes left for the data and its check byte. Moving to the end makes atEnd() true, so
    // a loop over records stops.
    if (buffer_.size() - readPosition_ < count + 1) {
        readPosition_ = buffer_.size();
        failed = true;
        return false;
    }
    uint32_t position = static_cast<uint32_t>(readPosition_);
    const uint8_t* scrambled = buffer_.data() + readPosition_;
    uint8_t check = positionCheck(position);
    for (size_t i = 0; i < count; ++i)
        check ^= scrambled[i];
    // The position passes the chunk even when its check fails. Nothing has been stored at address
    // by then, so a failed read leaves the caller's data alone.
    readPosition_ += count + 1;
    if (check != scrambled[count]) {
        failed = true;
        return false;
    }
    uint32_t state = position * key_.multiplier + key_.addend;
    for (size_t i = 0; i < count; ++i) {
        uint8_t key = keyByte(state);
        data[i] = static_cast<uint8_t>(rotateRight(scrambled[i], key >> key_.rotationShift) ^ key);
        state += key_.step;
    }
    return true;
}

namespace {

// A field written as its bytes; a read that fails leaves it 0.
template <typename Field>
bool serializePlain(HoSaveStream& stream, Field& value)
{
    // The bytes go out in the machine's own memory order, so the format is tied to it.
    Field copy = stream.writing ? value : Field{};
    bool ok = stream.serializeBytes(&copy, sizeof copy);
    if (!stream.writing)
        value = ok ? copy : Field{};
    return ok;
}

} // namespace

bool HoSaveStream::serializeInt(int32_t& value) { return serializePlain(*this, value); }
bool HoSaveStream::serializeFloat(float& value) { return serializePlain(*this, value); }
bool HoSaveStream::serializeInt64(uint64_t& value) { return serializePlain(*this, value); }

bool HoSaveStream::serializeText(const char*& text)
{
    if (writing) {
        size_t length = text ? std::strlen(text) : 0;
        // -1 keeps null apart from the empty text, which is 0. A text that is too long stores
        // 65536, a length the reader refuses too. "abc" takes 5 bytes for its length and 4 for its
        // characters and check.
        int32_t stored = text == nullptr ? -1 : length > kMaxChunk ? static_cast<int32_t>(kMaxChunk + 1)
                                                                   : static_cast<int32_t>(length);
        if (!serializeInt(stored))
            return false;
        if (length > kMaxChunk) {
            failed = true;
            return false;
        }
        return text == nullptr || serializeBytes(const_cast<char*>(text), length);
    }

    text = nullptr;
    int32_t length = 0;
    if (!serializeInt(length))
        return false;
    if (length > static_cast<int32_t>(kMaxChunk)) {
        failed = true;
        return false;
    }
    if (length < 0)
        return true;
    std::string loaded(static_cast<size_t>(length), '\0');
    if (!serializeBytes(loaded.data(), loaded.size()))
        return false;
    text = internName(loaded.c_str());
    return true;
}

// Writes the names of what the reference points to. The number of texts depends on the type alone,
// so a null pointer still writes its texts and the reader stays in step.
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
    // Looked up only after both texts are consumed, so a reference that is not resolved still
    // leaves the stream at the next field.
    if (resolving && name != nullptr && (scene != nullptr || !hasSceneName(type)))
        reference.setPointer(type, EValueEntities::current().findReference(content, type, scene, name));
    return true;
}

bool HoSaveStream::serializeFlag(bool& flag)
{
    uint8_t byte = flag ? 1 : 0;
    if (!serializeBytes(&byte, 1))
        return false;
    if (!writing)
        flag = byte != 0;
    return true;
}

bool HoSaveStream::serializeValue(EValue& value)
{
    // Compiled forms (blocks, variables, indexings...) never belong in a
    // save; they are written as none so the file stays readable.
    int32_t type = isSavedType(value.type) ? value.type : vtNone;
    // nesting_ counts the arrays already entered, so 256 levels are written and the 257th becomes
    // none.
    if (writing && type == vtArray && nesting_ >= kMaxNesting) {
        // Written deeper, the file could not be read back.
        noteCutArray(toldTooDeep_, "arrays nested deeper than a save holds are saved as none");
        type = vtNone;
    }
    if (!serializeInt(type))
        return false;
    if (!writing) {
        if (!isSavedType(type)) {
            value.setNone();
            failed = true;
            return false;
        }
        // Clearing the payload first drops any array the value held, so serializeArray() below
        // makes a new one instead of filling the old.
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

// told is one of the three flags that beginWrite() resets. toldOverBudget_ is also what
// cutBySlotBudget() reports, so it must be set even if the log line goes.
void HoSaveStream::noteCutArray(bool& told, const char* why)
{
    if (!told)
        KSystem::log("Saves: %s", why);
    told = true;
}

bool HoSaveStream::serializeArray(EValueArray*& array)
{
    if (writing && array != nullptr) {
        // Walking into an array already entered would never end (and two
        // slots holding it double the work at every level).
        for (const EValueArray* entered : arrayPath_) {
            // Only arrays still being walked are compared. One shared by two neighbouring slots is
            // therefore written in full twice, and comes back as two arrays.
            if (entered == array) {
                noteCutArray(toldSelfHolding_, "an array that holds itself is saved empty inside itself");
                int32_t none = 0;
                return serializeInt(none);
            }
        }
        // With 1048570 of 1048576 slots used, an array of 10 is saved empty, while a later one of
        // 6 still fits. A cut array is a plain count of 0, so the reader needs no special case.
        if (array->count > slotBudget - slotsWritten_) {
            noteCutArray(toldOverBudget_, "a save holding more array slots than any game writes saves the rest empty");
            int32_t none = 0;
            return serializeInt(none);
        }
        // Counted before the slots are written, so arrays inside this one see the reduced budget.
        slotsWritten_ += array->count;
    }
    // Deeper arrays, only met when reading, are a damaged file: what was read
    // so far is cut off, so the whole stream has failed.
    if (nesting_ >= kMaxNesting) {
        if (!failed)
            KSystem::log("Saves: an array nested more than %d deep cannot be %s", kMaxNesting,
                         writing ? "saved" : "loaded");
        failed = true;
        return false;
    }
    ++nesting_;
    if (writing)
        arrayPath_.push_back(array);
    // The result is kept rather than returned at once, so the path and the depth are unwound on
    // failure too.
    bool ok = serializeSlots(array);
    if (writing)
        arrayPath_.pop_back();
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
        // Stops a damaged count from causing a huge allocation: with 20 bytes left, at most 10
        // slots are accepted.
        if (count < 0 || count > kMaxArraySlots || static_cast<size_t>(count) > slotsLeft) {
            failed = true;
            return false;
        }
        if (array == nullptr)
            array = EValueEntities::current().newSavedArray(content);
        if (array == nullptr)
            return false;
        // A longer array is not shortened; slots from count onwards keep what they held.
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
        // Reached only when reading, since a writer marks null slots as not present. Existing
        // slots are reused and overwritten in place.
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

// Wraps a typed pointer in a temporary value to share the reference code. When reading, target is
// replaced even on failure; it becomes null then, because readReference() clears the pointer
// before it reads.
template <typename Target>
bool HoSaveStream::serializeTypedReference(Target*& target, EValueType type)
{
    EValue reference;
    reference.setPointer(type, target);
    bool ok = serializeReference(reference);
    if (!writing)
        target = reference.type == type ? static_cast<Target*>(reference.pointer) : nullptr;
    return ok;
}

// These methods write no type code, so a field must be loaded by the same method that saved it: an
// element takes two texts, a sound only one.
bool HoSaveStream::serializeElementRef(ESceneElement*& element) { return serializeTypedReference(element, vtElement); }
bool HoSaveStream::serializeSoundRef(HoSound*& sound) { return serializeTypedReference(sound, vtSound); }
bool HoSaveStream::serializeGroupRef(ESceneGroup*& group) { return serializeTypedReference(group, vtGroup); }
bool HoSaveStream::serializeSceneRef(HoScene*& scene) { return serializeTypedReference(scene, vtScene); }
bool HoSaveStream::serializeInventoryItemRef(HoInventoryItem*& item)
{
    return serializeTypedReference(item, vtInventoryItem);
}
bool HoSaveStream::serializeFunctionRef(HoScriptFunction*& function)
{
    return serializeTypedReference(function, vtFunction);
}
bool HoSaveStream::serializeTaskRef(HoScriptTask*& task) { return serializeTypedReference(task, vtTask); }
bool HoSaveStream::serializeSignalRef(HoScriptSignal*& signal) { return serializeTypedReference(signal, vtSignal); }
