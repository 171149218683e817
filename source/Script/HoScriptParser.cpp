// The script parser: files in their load order, words, blocks and commands.
//
// A script is a sequence of lines, one command per line: a command word and
// its parameter words. A "{" opens a block that may span lines and fills the
// next block slot of the command's signature; after its "}" more parameters
// may follow on the same line. Words are runs of characters other than
// blanks, control characters and braces; "{" and "}" are always words of
// their own. A word starting with ";" comments out the rest of its line.
//
// Errors are reported with the label of the text and the line, and parsing
// goes on; what cannot be placed is dropped.
#include "Script/HoScriptContext.h"

#include "Core/EWordReader.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Kit/Base/KResource.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContextSeam.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool isWord(const char* word, const char* text) { return std::strcmp(word, text) == 0; }

// The blanks and control characters before the first word of a line: what
// the word reader skips there. Bytes from 128 up are part of a (UTF-8) word.
int indentOf(const char* line)
{
    int indent = 0;
    while (line[indent] != '\0' && (static_cast<unsigned char>(line[indent]) < 32 || line[indent] == ' '))
        ++indent;
    return indent;
}

// The next word, skipping line ends and empty words; null at the end of the
// text.
const char* nextWordOfText(EWordReader& words)
{
    while (words.nextWord()) {
        if (words.word != nullptr && words.word[0] != '\0')
            return words.word;
    }
    return nullptr;
}

// Skips the words left on the current line.
void skipRestOfLine(EWordReader& words)
{
    while (words.nextWord()) {
        if (words.word == nullptr)
            return;
    }
}

std::string cutPath(std::string path)
{
    if (path.size() > HoScriptContext::kMaxPathLength)
        path.resize(HoScriptContext::kMaxPathLength);
    return path;
}

// The folder part of a path (before its last "/"), or the whole path.
std::string folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path)) : std::string(path);
}

} // namespace

HoScriptBlock* HoScriptContext::newBlock(bool withLocals)
{
    HoScriptBlock* block = blockPool.alloc(1);
    block->clear();
    block->locals = nullptr;
    block->owner = this;
    if (withLocals) {
        block->locals = localsPool.alloc(1);
        block->locals->setGrowStep(10);
    }
    return block;
}

namespace {

// A scene whose own file is missing is reported as such by its layout; its
// script is then no news.
bool sceneFileExists(const HoSceneScriptInfo& info)
{
    const std::string base = std::string(info.folder) + "/" + info.localName + ".scene";
    return KResource::getFileInfo(base).exists || KResource::getFileInfo(base + "b").exists;
}

} // namespace

void HoScriptContext::loadSceneScripts()
{
    if (topBlock == nullptr)
        topBlock = newBlock(false);
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    HoSceneScriptInfo info;
    bool known = seam.sceneScriptInfo(scene, info);

    loadScriptFile("data/scripts/common_pre.script", topBlock, "common_pre");
    if (info.gameplay)
        loadScriptFile("data/scripts/common_gameplay.script", topBlock, "common_gameplay");
    if (info.zoomZone)
        loadScriptFile("data/scripts/common_zz.script", topBlock, "common_zz");
    if (info.miniGame)
        loadScriptFile("data/scripts/common_mg.script", topBlock, "common_mg");
    if (info.hiddenObject) {
        if (info.zoomZone)
            loadScriptFile("data/scripts/common_mho.script", topBlock, "common_mho");
        else
            loadScriptFile("data/scripts/common_ho.script", topBlock, "common_ho");
    }
    if (info.interactiveHiddenObject)
        loadScriptFile("data/scripts/common_iho.script", topBlock, "common_iho");
    if (info.keyHiddenObject)
        loadScriptFile("data/scripts/common_kho.script", topBlock, "common_kho");
    if (info.dialogue)
        loadScriptFile("data/scripts/common_dia.script", topBlock, "common_dia");
    if (known && info.folder != nullptr && info.localName != nullptr) {
        std::string path = cutPath(std::string(info.folder) + "/" + info.localName + ".script");
        const char* label = seam.sceneName(scene, true);
        if (!loadScriptFile(path.c_str(), topBlock, label != nullptr ? label : info.localName) && info.gameplay &&
            sceneFileExists(info)) {
            // Every place the player walks through has its script; one that
            // is gone leaves the scene without a reaction to anything.
            HoMessages::reportOnce(("Scene " + std::string(label != nullptr ? label : info.localName) +
                                ": its script file " + path + " does not exist; the scene runs no script of its own")
                                   .c_str());
        }
    }
    loadScriptFile("data/scripts/common_post.script", topBlock, "common_post");
}

bool HoScriptContext::loadScriptFile(const char* path, HoScriptBlock* block, const char* label)
{
    std::string text;
    if (path == nullptr || block == nullptr || !HoScriptContextSeam::current().readScriptFile(path, text))
        return false;
    includeDirectories.add(internName(folderOf(path).c_str()));
    filesBeingRead_.add(internName(path));
    parseScriptText(text.c_str(), block, label, false);
    filesBeingRead_.takeAt(filesBeingRead_.count - 1);
    includeDirectories.takeAt(includeDirectories.count - 1);
    return true;
}

std::string HoScriptContext::includePath(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
        return std::string();
    std::string path;
    if (std::strchr(name, '/') != nullptr)
        path = std::string("data/") + name;
    else if (includeDirectories.count > 0 && std::strchr(name, '.') != nullptr)
        path = std::string(includeDirectories[includeDirectories.count - 1]) + "/" + name;
    else
        path = std::string("data/scripts/") + name + ".script";
    return cutPath(path);
}

void HoScriptContext::parseScriptText(const char* text, HoScriptBlock* block, const char* label, bool atFront)
{
    if (text == nullptr || block == nullptr)
        return;
    EWordReader words;
    words.setText(text);
    // Commands keep the label for messages at run time: it must outlive them.
    label = label != nullptr ? internName(label) : nullptr;
    int misclosedAt = 0;
    parseBlock(words, block, label, 0, atFront, 0, misclosedAt);
    // Only a stray "}" ends the outermost level before the end of the text.
    if (nextWordOfText(words) != nullptr)
        reportError("Parsing stopped!", label, words.lines->lineCount);
}

void HoScriptContext::skipNestedBlock(EWordReader& words, const char* label)
{
    reportError("Blocks nested too deeply", label, words.lines->lineCount);
    int open = 1;
    while (open > 0) {
        const char* word = nextWordOfText(words);
        if (word == nullptr)
            return;
        if (word[0] == ';')
            skipRestOfLine(words);
        else if (isWord(word, "{"))
            ++open;
        else if (isWord(word, "}"))
            --open;
    }
}

bool HoScriptContext::parseBlock(EWordReader& words, HoScriptBlock* block, const char* label, int openedAt,
                                 bool atFront, int depth, int& misclosedAt)
{
    const bool nested = openedAt > 0;
    // The reader still holds the line of the "{".
    const int openIndent = nested ? indentOf(words.lines->line) : 0;
    for (;;) {
        const char* word = nextWordOfText(words);
        if (word == nullptr) {
            // Only the innermost block left open is named: the blocks around
            // it are open because of it. When a block inside it took a "}"
            // indented less than its own line, that "}" was most likely meant
            // for an outer block, and the inner block is the one left open.
            if (nested) {
                const int named = misclosedAt > openedAt ? misclosedAt : openedAt;
                reportError(("Expected } for the { of line " + std::to_string(named)).c_str(), label,
                            words.lines->lineCount);
            }
            return nested;
        }
        if (word[0] == ';') {
            skipRestOfLine(words);
            continue;
        }
        if (isWord(word, "}")) {
            if (!nested)
                reportError("Found } without matching {", label, words.lines->lineCount);
            else if (words.lines->lineCount != openedAt && indentOf(words.lines->line) < openIndent)
                misclosedAt = std::max(misclosedAt, openedAt);
            return false;
        }

        // A command word. Unknown words still have their line read (and
        // dropped), so a block among their parameters does not leak into
        // the enclosing block.
        const HoScriptCommandDescription* row = findCommandByWord(word);
        HoScriptCommand* command = nullptr;
        if (row != nullptr) {
            command = commandPool.alloc(1);
            command->description = row;
            command->handler = row->handler;
            command->scriptLabel = label;
            command->line = words.lines->lineCount;
            command->parameters = row->signatureLength > 0 ? parameterPool.alloc(row->signatureLength) : nullptr;
            for (int i = 0; i < row->signatureLength; ++i)
                command->parameters[i].setNone();
            if (row->kind != kCommandInclude) {
                if (atFront && !nested) {
                    block->insertAt(0);
                    block->items[0] = command;
                } else {
                    block->add(command);
                }
            }
        } else if (!isWord(word, "?") && !isWord(word, "on_completed")) {
            reportError((std::string("Unknown command \"") + word + "\"").c_str(), label, words.lines->lineCount);
        }

        int position = 0;
        int length = row != nullptr ? row->signatureLength : 0;
        bool closesBlock = false;
        bool endedInsideBlock = false;
        while (!endedInsideBlock && words.nextWord()) {
            const char* parameter = words.word;
            if (parameter == nullptr)
                break;  // the end of the line ends the command
            if (parameter[0] == '\0')
                continue;
            if (parameter[0] == ';') {
                skipRestOfLine(words);
                break;
            }
            if (isWord(parameter, "}")) {
                closesBlock = true;
                break;
            }
            if (isWord(parameter, "{")) {
                if (depth + 1 > kMaxBlockDepth) {
                    skipNestedBlock(words, label);
                    continue;
                }
                HoScriptBlock* nestedBlock = newBlock(false);
                endedInsideBlock = parseBlock(words, nestedBlock, label, words.lines->lineCount, false, depth + 1,
                                              misclosedAt);
                if (command == nullptr)
                    continue;
                int slot = position;
                while (slot < length && !isBlockSignatureLetter(row->signature[slot]))
                    ++slot;
                if (slot >= length) {
                    reportError("Block is not expected here", label, words.lines->lineCount);
                    continue;
                }
                if (row->signature[slot] == kSignatureLocalBlock) {
                    nestedBlock->locals = localsPool.alloc(1);
                    nestedBlock->locals->setGrowStep(10);
                }
                command->parameters[slot].setBlock(nestedBlock);
                position = slot + 1;
                continue;
            }
            if (command == nullptr)
                continue;
            if (position >= length) {
                reportError("Too many parameters", label, words.lines->lineCount);
                continue;
            }
            const char* interned = internName(parameter);
            if (row->signature[position] == kSignatureLiteralText)
                command->parameters[position].setText(interned);
            else
                command->parameters[position].setIdentifier(interned);
            ++position;
        }

        if (command != nullptr && !endedInsideBlock && position < requiredWordCount(row)) {
            const std::string message = std::string("Too few parameters: ") + row->name + " takes " +
                                        std::to_string(requiredWordCount(row)) + ", " + std::to_string(position) +
                                        " given";
            reportError(message.c_str(), label, command->line);
        }

        if (command != nullptr && row->kind == kCommandInclude && command->parameters != nullptr &&
            command->parameters[0].type == vtIdentifier) {
            const char* name = command->parameters[0].text;
            std::string path = includePath(name);
            if (!path.empty()) {
                const char* internedPath = internName(path.c_str());
                if (filesBeingRead_.contains(internedPath) || filesBeingRead_.count >= kMaxIncludeDepth)
                    reportError((std::string("Recursive include of ") + path).c_str(), label,
                                words.lines->lineCount);
                else
                    loadScriptFile(path.c_str(), block, name);
            }
        }

        if (endedInsideBlock)
            return true;
        if (closesBlock) {
            if (!nested)
                reportError("Found } without matching {", label, words.lines->lineCount);
            return false;
        }
    }
}
