// HoSaveStream: the binary save back end.
//
// A stream either writes or reads a save as a sequence of chunks: N scrambled
// data bytes followed by one check byte (the XOR of the chunk's position and
// its scrambled bytes). Chunks carry no length, so a reader asks for exactly
// the lengths the writer used, in the same order; any other length fails at
// the next check byte. Every class with saved state has one method that both
// saves and loads through a stream, steered by `writing`, one call per field.
//
// This stream works on a memory buffer: beginWrite() starts the buffer with
// the header (a random word twice, then the format version), the owners'
// methods append chunks, and close() writes the whole buffer to the file
// named by openForWrite() through HoSafeFile (a temporary file renamed over
// the old one), so a failure while serializing or writing never touches the
// file on disk. openForRead() reads a whole file and then works like
// beginRead() on its bytes. Backups and the rotation of save sets belong to
// the profile saves built on top of it.
//
// The scrambler's constants are not part of the program: they are the first
// line of the key file "save.key" in the data folder (HoSaveScrambleKey), read
// whenever a stream starts and never logged. Saves written with one key read
// back only with the same key; without a key file the bytes are not
// scrambled.
//
// Each stream owns all of its buffers, so streams on different threads (the
// content-switch thread reads the profiles list while the main thread may
// save) never share state.
//
// Every operation returns false when the stream fails (a short read, a wrong
// check byte, a chunk or text too long, a damaged value); after a failure the
// stream cannot go on and the caller abandons the save or load.
//
// Texts read back are interned (they live as long as the name table and
// compare by pointer). References are written by name and looked up on load
// through EValueEntities, with the stream's content.
#pragma once

#include "Script/EValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HoContent;

// The scrambler's constants: the key state starts at position x multiplier
// + addend and advances by step after every byte; a byte is rotated by bits
// rotationShift to rotationShift + 2 of its key byte.
struct HoSaveScrambleKey {
    static constexpr const char* kFileName = "save.key";

    uint32_t multiplier = 0;
    uint32_t addend = 0;
    uint32_t step = 0;
    uint32_t rotationShift = 0;  // 0 to 5

    // The key of the key file in the data folder; the plain key (all 0)
    // when there is none or its first line is not four numbers (decimal or
    // 0x hex, rotationShift at most 5).
    static HoSaveScrambleKey read();
    static bool parse(const char* line, HoSaveScrambleKey& key);
};

class HoSaveStream {
public:
    static constexpr int32_t kVersion = 37;
    // The largest chunk and the longest text.
    static constexpr size_t kMaxChunk = 65535;
    // Larger files are taken as damage when opened for reading.
    static constexpr size_t kMaxFileBytes = 256 * 1024 * 1024;
    // Arrays of more slots are taken as damage when read.
    static constexpr int32_t kMaxArraySlots = 1 << 20;
    // Arrays nested deeper than this inside one value: a file holding them
    // is damaged and fails to load; saving writes such an array as none, so
    // the file reads back (logged once per save).
    static constexpr int kMaxNesting = 256;
    // The most array slots one save writes, in either form. An array shared
    // between slots is written once per slot, so arrays that each hold the
    // next twice double the save at every level; past the budget arrays are
    // saved empty (logged once per save) and the save goes on. No game comes
    // near it.
    static constexpr int64_t kMaxSavedSlots = int64_t {1} << 20;

    explicit HoSaveStream(HoContent* content = nullptr) : content(content) {}

    ~HoSaveStream();
    HoSaveStream(const HoSaveStream&) = delete;
    HoSaveStream& operator=(const HoSaveStream&) = delete;

    // Starts writing: writing on, resolving off, the buffer emptied, the
    // header written and the version set to kVersion.
    void beginWrite();
    // Names the file close() writes (and the temporary file it goes through;
    // path + ".temp" when null). True when a path is named; the file itself
    // is only touched by close().
    bool openForWrite(const char* path, const char* temporaryPath = nullptr);
    // Writes the buffer to the file named by openForWrite through the
    // temporary file; false (the old file untouched, a log line) when it
    // could not. Writing from a stream that failed is refused, so a body
    // that broke off never replaces a good file.
    bool flushBuffer();
    // Ends the stream: a writer flushes its buffer (see flushBuffer), a
    // reader lets its bytes go. False when a write failed.
    bool close();
    // Reads the whole file at path (relative names are in the data folder)
    // and starts reading it as beginRead does. False when the file does not
    // open or its header is damaged; fileOpened then tells the two apart.
    bool openForRead(const char* path);
    // Starts reading bytes written by a stream: writing off, resolving on,
    // the header read and the version taken from it. False when the header
    // is damaged (a failed chunk, or the two header words differ).
    bool beginRead(std::vector<uint8_t> bytes);

    // The bytes written so far (or being read).
    const std::vector<uint8_t>& bytes() const { return buffer_; }
    // Reading: every byte has been read (a record list ends here, not at the
    // first read that fails).
    bool atEnd() const { return readPosition_ >= buffer_.size(); }

    // One chunk of count bytes at address (count at most kMaxChunk).
    bool serializeBytes(void* address, size_t count);
    // One byte, 1 or 0; any other byte read is true (a bool never holds
    // what the file does not promise).
    bool serializeFlag(bool& flag);
    // One chunk of 4 or 8 bytes; a failed read leaves 0.
    bool serializeInt(int32_t& value);
    bool serializeFloat(float& value);
    bool serializeInt64(uint64_t& value);
    // A length (-1 for null) and the bytes without terminator. Loading sets
    // the text to null first and interns what it reads.
    bool serializeText(const char*& text);

    // A value: its type code, then the payload by type (numbers, texts,
    // references by name, arrays slot by slot, times; the other codes carry
    // nothing). Loading an array value always makes a new array.
    bool serializeValue(EValue& value);
    // A slot count, then per slot a present byte and the value. Loading into
    // a null array makes a new one; a shorter array is extended (slots saved
    // empty stay as they are). A count larger than the bytes left could hold
    // is damage, found before any slot is made. Saving writes an array met
    // again inside itself, or past kMaxSavedSlots, as an empty array (logged
    // once per save): a script may put an array into its own slots, and the
    // save must still end.
    bool serializeArray(EValueArray*& array);

    // An element by the global name of its scene and its own name; a sound by
    // its resource name. Loading finds them again (null when gone; that is
    // not a failure).
    bool serializeElementRef(ESceneElement*& element);
    bool serializeSoundRef(HoSound*& sound);
    bool serializeGroupRef(ESceneGroup*& group);
    bool serializeSceneRef(HoScene*& scene);
    bool serializeInventoryItemRef(HoInventoryItem*& item);
    bool serializeFunctionRef(HoScriptFunction*& function);
    bool serializeTaskRef(HoScriptTask*& task);
    bool serializeSignalRef(HoScriptSignal*& signal);

    // The type codes a save holds: 0 to 11 without 3, 14 and 21. Other
    // codes are written as none and refused when read.
    static bool isSavedType(int32_t type);

    HoContent* content;      // scenes, items and value pools are found through it
    int32_t version = 0;     // kVersion when writing, the file's when reading
    bool writing = false;
    bool resolving = false;  // loading: references are looked up, missing values made
    bool fileOpened = false; // openForRead: the file opened (whatever its header)
    bool failed = false;     // an operation failed; the stream cannot go on
    int64_t slotBudget = kMaxSavedSlots;  // array slots one save writes at most
    // Whether this save reached slotBudget and saved arrays empty: the save
    // goes on, and its caller tells the player that not all was saved.
    bool cutBySlotBudget() const { return toldOverBudget_; }

private:
    template <typename Target>
    bool serializeTypedReference(Target*& target, EValueType type);
    bool serializeReference(EValue& reference);
    // Reads a reference value of type (payload already cleared).
    bool readReference(EValue& reference, EValueType type);
    bool serializeSlots(EValueArray*& array);

    HoSaveScrambleKey key_;
    std::string path_;           // the file close() writes; empty for none
    std::string temporaryPath_;
    std::vector<uint8_t> buffer_;
    size_t readPosition_ = 0;
    // Logs why arrays were cut, once per save for each reason (told).
    static void noteCutArray(bool& told, const char* why);

    int nesting_ = 0;  // arrays entered by the value being saved or loaded
    std::vector<const EValueArray*> arrayPath_;  // saving: the arrays entered
    int64_t slotsWritten_ = 0;  // saving: array slots written so far
    bool toldSelfHolding_ = false;
    bool toldTooDeep_ = false;
    bool toldOverBudget_ = false;
};
