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
// methods append chunks, and bytes() hands the result to whoever writes the
// file; beginRead() takes the bytes of a file back. Files, backups and the
// rotation of save sets belong to the profile saves built on top of it.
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
#include <vector>

class HoContent;

class HoSaveStream {
public:
    static constexpr int32_t kVersion = 37;
    // The largest chunk and the longest text.
    static constexpr size_t kMaxChunk = 65535;
    // Arrays of more slots are taken as damage when read.
    static constexpr int32_t kMaxArraySlots = 1 << 20;
    // Arrays nested deeper than this inside one value fail to save or load:
    // a damaged file, or an array that holds itself, must not recurse until
    // the stack runs out.
    static constexpr int kMaxNesting = 256;

    explicit HoSaveStream(HoContent* content = nullptr) : content(content) {}

    // Starts writing: writing on, resolving off, the buffer emptied, the
    // header written and the version set to kVersion.
    void beginWrite();
    // Starts reading bytes written by a stream: writing off, resolving on,
    // the header read and the version taken from it. False when the header
    // is damaged (a failed chunk, or the two header words differ).
    bool beginRead(std::vector<uint8_t> bytes);

    // The bytes written so far (or being read).
    const std::vector<uint8_t>& bytes() const { return buffer_; }

    // One chunk of count bytes at address (count at most kMaxChunk).
    bool serializeBytes(void* address, size_t count);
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
    // is damage, found before any slot is made.
    bool serializeArray(EValueArray*& array);

    // An element by the global name of its scene and its own name; a sound by
    // its resource name. Loading finds them again (null when gone; that is
    // not a failure).
    bool serializeElementRef(ESceneElement*& element);
    bool serializeSoundRef(HoSound*& sound);

    HoContent* content;      // scenes, items and value pools are found through it
    int32_t version = 0;     // kVersion when writing, the file's when reading
    bool writing = false;
    bool resolving = false;  // loading: references are looked up, missing values made

private:
    bool serializeReference(EValue& reference);
    // Reads a reference value of type (payload already cleared).
    bool readReference(EValue& reference, EValueType type);
    bool serializeSlots(EValueArray*& array);

    std::vector<uint8_t> buffer_;
    size_t readPosition_ = 0;
    int nesting_ = 0;  // arrays entered by the value being saved or loaded
};
