#include "SceneObjects/ESceneLoader.h"

#include "Core/ETokenReader.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoTextNumbers.h"
#include "Kit/Base/KResource.h"

#include <cstring>

const char* const ESceneLoader::sceneRecordGrammar[] = {
    "Os",                  // element declaration: "name:resource"
    "pfiif",               // parallax: factor, x on, y on, smoothing
    "Tiffiffii",           // wave grid
    "Ps",                  // parent element name
    "Is",                  // image path (the rest of the line)
    "mi",                  // blend mode
    "ff",                  // frames per second
    "si",                  // start frame
    "df",                  // delay (seconds)
    "wf",                  // 1 / sprite-sheet columns
    "hf",                  // 1 / sprite-sheet rows
    "Wf",                  // width
    "Hf",                  // height
    "Uf",                  // pivot x
    "Vf",                  // pivot y
    "qi",                  // number of hot-spot polygons
    "Qi",                  // number of points of the next polygon
    "uf",                  // x of the next point
    "vf",                  // y of the next point
    "Fs",                  // inheritance flags
    "Xi",                  // track header: x
    "Yi",                  // track header: y
    "Zi",                  // track header: z
    "Ri",                  // track header: sx
    "Si",                  // track header: sy
    "Ai",                  // track header: angle
    "Bi",                  // track header: a
    "ri",                  // track header: r
    "gi",                  // track header: g
    "bi",                  // track header: b
    "Ei",                  // track header: speed value
    "Kif,f",               // key: time and value, or value alone
    "ts",                  // text key
    "Giifffiifiiii",       // text style
    "Cs:i:i,s",            // group: "name:start:end", or the name alone
    "cs",                  // member of the current group
    "Ls",                  // include another scene file
    "Diffifffiifffiiffi",  // idle motion
    "",
};

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers must start with a digit, or a minus and a digit.
bool startsNumber(const char* token) { return isDigit(token[0]) || (token[0] == '-' && isDigit(token[1])); }

// A character alone on its line is no record either, unless it starts a
// comment or is a blank.
bool isLoneJunk(char tag) { return tag != ';' && tag != '#' && tag != '/' && tag != '\t'; }

const char* fieldKindName(char letter)
{
    switch (letter) {
    case 'f':
        return "a number";
    case 'i':
        return "a whole number";
    default:
        return "a name";
    }
}

} // namespace

const char* ESceneLoader::grammarRow(char tag)
{
    for (int i = 0; sceneRecordGrammar[i][0] != 0; ++i) {
        if (sceneRecordGrammar[i][0] == tag)
            return sceneRecordGrammar[i];
    }
    return nullptr;
}

bool ESceneLoader::fieldList(const char* row, int alternative, std::string& letters)
{
    letters.clear();
    if (row == nullptr || row[0] == 0 || alternative < 0)
        return false;
    const char* start = row + 1;
    for (int i = 0; i < alternative; ++i) {
        start = std::strchr(start, ',');
        if (start == nullptr)
            return false;
        ++start;
    }
    for (const char* c = start; *c != 0 && *c != ','; ++c) {
        if (*c != ':')
            letters.push_back(*c);
    }
    return true;
}

// --- Loading ----------------------------------------------------------------------------

bool ESceneLoader::load(const std::string& filePath)
{
    std::vector<uint8_t> bytes;
    if (KResource::loadWholeFile(filePath + "b", bytes)) {
        loadCompiled(std::move(bytes), filePath + "b");
        return true;
    }
    if (!KResource::loadWholeFile(filePath, bytes))
        return false;
    loadText(std::string(bytes.begin(), bytes.end()), filePath);
    return true;
}

void ESceneLoader::loadText(const std::string& text, const std::string& filePath)
{
    path = filePath;
    fromCompiledFile = false;
    text_ = text;
    compile();
}

void ESceneLoader::loadCompiled(std::vector<uint8_t> bytes, const std::string& filePath)
{
    path = filePath;
    fromCompiledFile = true;
    data = std::move(bytes);
    recordLines_.clear();
    position = 0;
}

// --- Compiling ----------------------------------------------------------------------------

bool ESceneLoader::compile()
{
    data.clear();
    data.reserve(1024);
    recordLines_.clear();

    enum class State { kLineStart, kAfterTag, kLineText };
    State state = State::kLineStart;
    char tag = 0;
    std::string lineText;
    bool lineCut = false;
    int line = 1;

    size_t i = 0;
    // Editors may start UTF-8 text with a byte-order mark; it is not a tag.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    for (; i < text_.size(); ++i) {
        char c = text_[i];
        bool lineBreak = c == '\r' || c == '\n';
        switch (state) {
        case State::kLineStart:
            if (lineBreak || c == ' ')
                break;
            tag = c;
            state = State::kAfterTag;
            break;
        case State::kAfterTag:
            if (lineBreak) {
                if (isLoneJunk(tag))
                    report(line, std::string("'") + tag + "' alone is no record; the line is skipped");
                state = State::kLineStart;
            } else if (c != ' ') {
                lineText.assign(1, c);
                lineCut = false;
                state = State::kLineText;
            }
            break;
        case State::kLineText:
            if (lineBreak) {
                if (lineCut)
                    report(line, "the line is longer than 255 characters; the rest is dropped");
                compileLine(tag, lineText, line);
                state = State::kLineStart;
            } else if (static_cast<int>(lineText.size()) < kMaxLineLength) {
                lineText.push_back(c);
            } else {
                lineCut = true;
            }
            break;
        }
        if (c == '\n' || (c == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n')))
            ++line;
    }
    // A last line without a line break is a line like any other.
    if (state == State::kAfterTag && isLoneJunk(tag))
        report(line, std::string("'") + tag + "' alone is no record; the line is skipped");
    if (state == State::kLineText) {
        if (lineCut)
            report(line, "the line is longer than 255 characters; the rest is dropped");
        compileLine(tag, lineText, line);
    }

    text_.clear();
    text_.shrink_to_fit();
    position = 0;
    return true;
}

void ESceneLoader::compileLine(char tag, const std::string& lineText, int line)
{
    const char* row = grammarRow(tag);
    if (row == nullptr) {
        // No row: a comment line. One that does not look like a comment is
        // most likely a mistake (a bad merge, a line broken in two).
        if (tag != ';' && tag != '#' && tag != '/')
            report(line, std::string("'") + tag + lineText.substr(0, 40) + "' is no record; the line is skipped");
        return;
    }

    std::vector<std::string> lists;
    for (const char* start = row + 1;;) {
        const char* comma = std::strchr(start, ',');
        lists.emplace_back(start, comma ? static_cast<size_t>(comma - start) : std::strlen(start));
        if (comma == nullptr)
            break;
        start = comma + 1;
    }

    const int32_t recordStart = size();
    ETokenReader reader;
    for (size_t alternative = 0; alternative < lists.size(); ++alternative) {
        const std::string& fields = lists[alternative];
        const bool lastList = alternative + 1 == lists.size();
        data.resize(static_cast<size_t>(recordStart));
        appendInt(static_cast<uint8_t>(tag));
        appendInt(static_cast<int32_t>(alternative));
        reader.setText(lineText.c_str());

        int fieldNumber = 0;
        int failedField = 0;
        char failedLetter = 0;
        for (size_t k = 0; k < fields.size(); ++k) {
            char letter = fields[k];
            if (letter == ':')
                continue;
            ++fieldNumber;
            if (failedField != 0) {
                // The last alternative keeps what it read; the rest is zero.
                if (letter == 's')
                    appendString("");
                else
                    appendInt(0);
                continue;
            }
            if (letter == 's' && tag == 'I') {
                appendString(lineText.c_str());
                continue;
            }
            reader.separator = k + 1 < fields.size() && fields[k + 1] == ':' ? ':' : ' ';
            bool read = reader.nextToken();
            if (read && letter == 's') {
                appendString(reader.token);
                continue;
            }
            if (read && startsNumber(reader.token)) {
                if (letter == 'f')
                    appendFloat(parseFloat(reader.token));
                else
                    appendInt(parseInt(reader.token));
                continue;
            }
            failedField = fieldNumber;
            failedLetter = letter;
            if (!lastList)
                break;
            if (letter == 's')
                appendString("");
            else
                appendInt(0);
        }
        if (failedField == 0 || lastList) {
            if (failedField != 0) {
                report(line, std::string("the '") + tag + "' record needs " + fieldKindName(failedLetter) +
                                 " as field " + std::to_string(failedField) + "; it and the fields after it are 0");
            } else if (tag != 'I') {
                // Words past the record's fields: most likely a line broken
                // in two by a bad merge, or text pasted onto a record.
                reader.separator = ' ';
                if (reader.nextToken())
                    report(line, std::string("the '") + tag + "' record takes " + std::to_string(fieldNumber) +
                                     (fieldNumber == 1 ? " field" : " fields") + "; the rest of the line from '" +
                                     std::string(reader.token).substr(0, 40) + "' is ignored");
            }
            break;
        }
    }
    recordLines_.emplace_back(recordStart, line);
}

// --- Reading ------------------------------------------------------------------------------

bool ESceneLoader::readInt(int32_t& value)
{
    if (!canRead(4))
        return false;
    const uint8_t* p = data.data() + position;
    uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                    static_cast<uint32_t>(p[3]) << 24;
    value = static_cast<int32_t>(bits);
    position += 4;
    return true;
}

bool ESceneLoader::readFloat(float& value)
{
    int32_t bits = 0;
    if (!readInt(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

const char* ESceneLoader::readString()
{
    if (!canRead(1))
        return nullptr;
    int32_t length = data[static_cast<size_t>(position)];
    int32_t itemSize = (length + 2 + 3) & ~3;
    if (!canRead(itemSize))
        return nullptr;
    char* characters = reinterpret_cast<char*>(data.data() + position + 1);
    // The terminator is written again: a damaged file must not make the
    // text run on into the next record.
    characters[length] = 0;
    position += itemSize;
    return characters;
}

const char* ESceneLoader::readInternedString()
{
    const char* characters = readString();
    return characters != nullptr ? internName(characters) : nullptr;
}

// --- Writing ------------------------------------------------------------------------------

void ESceneLoader::appendInt(int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ESceneLoader::appendFloat(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendInt(bits);
}

void ESceneLoader::appendString(const char* text)
{
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > 255)
        length = 255;
    size_t itemSize = (length + 2 + 3) & ~static_cast<size_t>(3);
    size_t start = data.size();
    data.resize(start + itemSize, 0);
    data[start] = static_cast<uint8_t>(length);
    if (length > 0)
        std::memcpy(data.data() + start + 1, text, length);
}

// --- Messages -------------------------------------------------------------------------------

int ESceneLoader::lineOfRecord(int32_t offset) const
{
    int line = 0;
    for (const auto& [recordOffset, recordLine] : recordLines_) {
        if (recordOffset > offset)
            break;
        line = recordLine;
    }
    return line;
}

std::string ESceneLoader::where(int32_t recordOffset) const
{
    if (fromCompiledFile)
        return "Scene file " + path + ", record at byte " + std::to_string(recordOffset) + ": ";
    return "Scene file " + path + ", line " + std::to_string(lineOfRecord(recordOffset)) + ": ";
}

void ESceneLoader::report(int line, const std::string& message) const
{
    HoMessages::reportOnce(("Scene file " + path + ", line " + std::to_string(line) + ": " + message).c_str());
}
