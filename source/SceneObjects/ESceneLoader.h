// ESceneLoader: loads one scene file as a stream of compiled records.
//
// A scene file exists in two forms. The text form ("x.scene") holds one
// record per line: a tag letter, then its fields separated by blanks. The
// compiled form is the same path with a "b" appended ("x.sceneb"): the same
// records as little-endian binary, read instead of the text whenever it
// exists. Text is compiled in memory into exactly that form, so one record
// reader serves both.
//
// Compiled record: a 4-byte tag word (low byte: the tag letter), a 4-byte
// alternative word (low byte: which field list of the tag's grammar row was
// used), then the fields of that list: `f` a 4-byte float, `i` a 4-byte
// integer, `s` a string item. A string item is a length byte (0..255), the
// characters and a zero byte, padded so the item fills a multiple of four
// bytes. There is no header, count or terminator.
//
// Grammar rows (sceneRecordGrammar): the tag, then one letter per field; a
// ":" after a field letter makes the field end at the next ":" instead of
// the next blank; "," separates alternative field lists, tried in order.
//
// Text that does not fit the grammar never fails a compile: a line whose tag
// has no row is skipped (so any other first character makes a comment), and
// fields missing from the last alternative are written as zeros. Such lines
// are reported (HoMessages) with the file and line, and loading goes on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ESceneLoader {
public:
    // The grammar: 38 rows and an empty end row.
    static const char* const sceneRecordGrammar[];
    // Longest text line kept; the rest of a longer line is dropped.
    static constexpr int kMaxLineLength = 255;
    // Longest path of a scene file, so that its compiled form's path (one
    // character more) stays within the engine's path buffers.
    static constexpr size_t kMaxPathLength = 257;
    // The most fields a record has (the idle motion).
    static constexpr int kMaxFields = 17;

    // The grammar row of a tag, or null.
    static const char* grammarRow(char tag);
    // The field letters of alternative `alternative` of a row ("if" for
    // "Kif,f" and 0); false when the row has no such alternative.
    static bool fieldList(const char* row, int alternative, std::string& letters);

    ESceneLoader() = default;
    virtual ~ESceneLoader() = default;
    ESceneLoader(const ESceneLoader&) = delete;
    ESceneLoader& operator=(const ESceneLoader&) = delete;

    // Reads "<path>b" as the compiled stream, else reads path and compiles
    // it. False when neither can be read. The read position is 0 afterwards.
    virtual bool load(const std::string& path);
    // Never called; kept for loaders that post-process a compiled stream.
    virtual bool afterCompile() { return false; }
    // Replaces the loaded text by its compiled records. Always true.
    virtual bool compile();

    // Loads text (compiled) or compiled bytes from memory; path names it in
    // messages.
    void loadText(const std::string& text, const std::string& path);
    void loadCompiled(std::vector<uint8_t> bytes, const std::string& path);

    // --- Reading at the read position (false / null at the end of the data) ---
    bool atEnd() const { return position >= size(); }
    int32_t size() const { return static_cast<int32_t>(data.size()); }
    bool canRead(int32_t bytes) const { return bytes >= 0 && bytes <= size() - position; }
    bool readInt(int32_t& value);
    bool readFloat(float& value);
    // The characters of the string item at the read position, zero-terminated
    // in place; moves past the item. Null when the item runs past the end.
    const char* readString();
    // The same, interned.
    const char* readInternedString();

    // --- Writing compiled records (the compile side) ---
    void appendInt(int32_t value);
    void appendFloat(float value);
    // One string item; text longer than 255 characters is cut.
    void appendString(const char* text);

    // The text line a record starting at offset came from; 0 for compiled
    // files.
    int lineOfRecord(int32_t offset) const;
    // "<path>, line <n>: " for text, "<path>, record at byte <n>: " for
    // compiled files.
    std::string where(int32_t recordOffset) const;

    std::string path;           // the file that was read
    bool fromCompiledFile = false;
    int32_t position = 0;       // read position
    std::vector<uint8_t> data;  // the compiled records

private:
    // Compiles one line of text (tag and the text after it).
    void compileLine(char tag, const std::string& lineText, int line);
    void report(int line, const std::string& message) const;

    std::string text_;          // the text being compiled
    std::vector<std::pair<int32_t, int32_t>> recordLines_;  // record offset, text line
};
