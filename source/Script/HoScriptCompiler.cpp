// The parameter compiler: what a parameter word becomes.
//
// Every word a parsed command holds becomes a value once, before the script
// first runs: a number, a text, a scene object or script entity found now, or
// a compiled reference (variable, array slot, property, object of another
// scene) that is followed again whenever a command resolves the slot. The
// first characters of a word (its sigil) choose what it names; a plain word
// takes the meaning of its slot's signature letter:
//
//   !sig  signal     $$grp  group      $v #v %v  variable (sigil kept)
//   &fn   function   *obj   object     @task     task
//   ^item item       ~text  text       L'word    as if the slot's letter were L
//
// Paths read from the right, so the outermost construct is the rightmost:
// a.b.c is c of (b of a), a[1].b is b of slot 1 of a, a.b[1] is slot 1 of
// a.b, and scene::object names an object of another scene. A word starting
// with a digit (or "-" and a digit) is always a number, never a path.
//
// Every text a compiled value keeps is interned, so values never point into
// the temporary strings the path split makes.
#include "Script/HoScriptContext.h"

#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Script/EValueText.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptNumbers.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The sigil of a word: the letter it selects and where the name starts; a
// plain word keeps the slot's letter and its whole text.
struct Sigil {
    char letter;
    const char* name;
    bool plain;
};

Sigil readSigil(char slotLetter, const char* word)
{
    switch (word[0]) {
    case '!':
        return {kSignatureSignal, word + 1, false};
    case '$':
        if (word[1] == '$')
            return {kSignatureGroup, word + 2, false};
        return {kSignatureVariable, word, false};
    case '#':
    case '%':
        return {kSignatureVariable, word, false};
    case '&':
        return {kSignatureFunction, word + 1, false};
    case '*':
        return {kSignatureObject, word + 1, false};
    case '@':
        return {kSignatureTask, word + 1, false};
    case '^':
        return {kSignatureInventoryItem, word + 1, false};
    case '~':
        return {kSignatureText, word + 1, false};
    default:
        if (word[0] != '\0' && word[1] == '\'')
            return {word[0], word + 2, false};
        return {slotLetter, word, true};
    }
}

// Splits "scene:name": the scene's name and the rest, or no scene.
bool splitScenePrefix(const std::string& name, std::string& sceneName, std::string& rest)
{
    size_t colon = name.find(':');
    if (colon == std::string::npos)
        return false;
    sceneName = name.substr(0, colon);
    rest = name.substr(colon + 1);
    return true;
}

std::string formatMessage(const char* prefix, const char* name) { return std::string(prefix) + (name ? name : ""); }

} // namespace

void HoScriptContext::compileParameter(char letter, const char* word, EValue& result)
{
    result.setNone();
    if (word == nullptr || word[0] == '\0')
        return;
    if (isNumberStart(word)) {
        compileWord(letter, word, result);
        return;
    }
    for (size_t i = std::strlen(word); i-- > 0;) {
        char c = word[i];
        if (c == '.') {
            EValueProperty* property = propertyPool.alloc(1);
            *property = EValueProperty{};
            std::string object(word, i);
            compileParameter(letter, object.c_str(), property->object);
            property->name = internName(word + i + 1);
            result.setProperty(property);
            return;
        }
        if (c == ']') {
            compileIndexing(letter, word, i, result);
            return;
        }
        if (c == ':' && i > 0 && word[i - 1] == ':') {
            compileSceneObject(letter, word, i - 1, result);
            return;
        }
    }
    compileWord(letter, word, result);
}

void HoScriptContext::compileIndexing(char letter, const char* word, size_t close, EValue& result)
{
    std::string head(word, close);
    size_t open = head.rfind('[');
    if (open == std::string::npos) {
        reportError("Invalid indexing - missing [");
        compileWord(letter, word, result);
        return;
    }
    std::string base = head.substr(0, open);
    std::string inside = head.substr(open + 1);

    // The record is a compiled word of this script, so it comes from this
    // script's pool and goes with it, whatever array it names: a record in
    // the global script's pool would go with a rebuild of the game scene
    // while this script still reads through it. A "##" array's new slots
    // come from the global pools all the same (the resolver).
    EValueIndexing* indexing = indexingPool.alloc(1);
    *indexing = EValueIndexing{};
    compileParameter(letter, base.c_str(), indexing->base);
    size_t comma = inside.rfind(',');
    if (comma == std::string::npos) {
        compileParameter(kSignatureVariable, inside.c_str(), indexing->index);
    } else {
        compileParameter(kSignatureVariable, inside.substr(0, comma).c_str(), indexing->index);
        indexing->secondIndex = newSceneValue();
        compileParameter(kSignatureVariable, inside.substr(comma + 1).c_str(), *indexing->secondIndex);
    }
    result.setIndexing(indexing);
}

void HoScriptContext::compileSceneObject(char letter, const char* word, size_t separator, EValue& result)
{
    const char* rest = word + separator + 2;
    int32_t target = vtNone;
    const char* name = rest;
    switch (rest[0]) {
    case '!':
        target = vtSignal;
        name = rest + 1;
        break;
    case '#':
        // "#name" is the scene variable; "#%n" names it by the local %n.
        target = vtVariable;
        name = rest[1] == '%' ? rest + 1 : rest;
        break;
    case '$':
        if (rest[1] == '$') {
            target = vtGroup;
            name = rest + 2;
        } else if (rest[1] == '%') {
            target = vtElement;
            name = rest + 1;
        } else {
            target = vtVariable;  // "$door": the variable the scene file makes for each element
        }
        break;
    case '&':
        target = vtFunction;
        name = rest + 1;
        break;
    case '@':
        target = vtTask;
        name = rest + 1;
        break;
    default:
        switch (letter) {
        case kSignatureElement:
            target = vtElement;
            break;
        case kSignatureFunction:
            target = vtFunction;
            break;
        case kSignatureGroup:
            target = vtGroup;
            break;
        case kSignatureTask:
            target = vtTask;
            break;
        case kSignatureVariable:
            target = vtVariable;
            break;
        case kSignatureSignal:
            target = vtSignal;
            break;
        default:
            break;
        }
    }
    if (target == vtNone) {
        reportError("Invalid scene object type");
        compileWord(letter, word, result);
        return;
    }

    EValueSceneObject* sceneObject = sceneObjectPool.alloc(1);
    *sceneObject = EValueSceneObject{};
    if (separator == 0) {
        sceneObject->scene.setScene(scene);
    } else {
        std::string scenePart(word, separator);
        compileParameter(kSignatureScene, scenePart.c_str(), sceneObject->scene);
    }
    // A "%" name is a local whose value, when the slot is resolved, is the
    // object's name as text.
    if (name[0] == '%')
        compileWord(kSignatureVariable, name, sceneObject->name);
    else
        sceneObject->name.setText(internName(name));
    sceneObject->targetType = target;
    result.setSceneObject(sceneObject);
}

void HoScriptContext::compileWord(char slotLetter, const char* word, EValue& result)
{
    result.setNone();
    if (word == nullptr || word[0] == '\0' || word[0] == '?')
        return;
    Sigil sigil = readSigil(slotLetter, word);
    const char* name = sigil.name;
    if (isNumberStart(name)) {
        result.setNumber(readScriptNumber(name));
        return;
    }

    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    std::string sceneName;
    std::string rest;
    switch (sigil.letter) {
    case kSignatureText:
        result.setText(internName(name));
        return;

    case kSignatureElement:
    case kSignatureGroup: {
        HoScene* owner = scene;
        std::string objectName = name;
        if (splitScenePrefix(name, sceneName, rest)) {
            owner = seam.findScene(content, sceneName.c_str());
            objectName = rest;
        }
        if (owner == nullptr)
            return;
        if (sigil.letter == kSignatureElement)
            result.setElement(seam.findElement(owner, internName(objectName.c_str())));
        else
            result.setGroup(seam.findGroup(owner, internName(objectName.c_str())));
        return;
    }

    case kSignatureScene:
        result.setScene(seam.findScene(content, name));
        return;

    case kSignatureInventoryItem:
        result.setInventoryItem(seam.findInventoryItem(scene, internName(name)));
        return;

    case kSignatureFunction:
    case kSignatureTask:
    case kSignatureSignal: {
        HoScriptContext* script = this;
        std::string entityName = name;
        bool prefixed = false;
        if (splitScenePrefix(name, sceneName, rest)) {
            script = seam.sceneScript(seam.findScene(content, sceneName.c_str()));
            entityName = rest;
            prefixed = true;
        }
        // "&&name" and "!!name" name an entity of the global script.
        char globalMark = sigil.letter == kSignatureFunction ? '&' : sigil.letter == kSignatureSignal ? '!' : '\0';
        if (globalMark != '\0' && !entityName.empty() && entityName[0] == globalMark) {
            script = globalScript();
            entityName.erase(0, 1);
            prefixed = true;
        }
        if (sigil.letter == kSignatureFunction && sigil.plain && !prefixed &&
            findCommandByWord(entityName.c_str()) != nullptr) {
            const char* ownName = seam.sceneName(scene, true);
            std::string message = "Command name used as name of function - ";
            message += ownName != nullptr ? ownName : "";
            message += ":" + entityName;
            reportError(message.c_str());
        }
        if (script == nullptr)
            return;
        if (sigil.letter == kSignatureFunction)
            result.setFunction(script->getFunction(entityName.c_str()));
        else if (sigil.letter == kSignatureTask)
            result.setTask(script->getTask(entityName.c_str()));
        else
            result.setSignal(script->getSignal(entityName.c_str()));
        return;
    }

    case kSignatureSound:
    case kSignatureMusic: {
        // An empty name would name the bare sound folder.
        if (*name == '\0')
            return;
        std::string path;
        if (sigil.letter == kSignatureMusic)
            path = std::string("data/music/") + name;
        else
            path = std::string(std::strchr(name, '!') != nullptr ? "data/voice/" : "data/sounds/") + name;
        if (path.size() > kMaxPathLength)
            path.resize(kMaxPathLength);
        // A missing file is told once, naming the command that first asked.
        std::string askedBy;
        if (currentCommand != nullptr && currentCommand->line > 0)
            askedBy = std::string("script ") + (currentCommand->scriptLabel ? currentCommand->scriptLabel : "<console>") +
                      ", line " + std::to_string(currentCommand->line);
        if (HoSound* sound = seam.getSoundFor(path.c_str(), askedBy.c_str()))
            result.setSound(sound);
        return;
    }

    case kSignatureObject:
        if (HoScriptObject* object = getObject(name))
            result.setObject(object);
        else
            result.setText(internName(name));
        return;

    case kSignatureVariable:
        compileVariable(name, result);
        return;

    default:
        result.setText(internName(name));
        return;
    }
}

void HoScriptContext::compileVariable(const char* name, EValue& result)
{
    result.setNone();
    if (name[0] != '%' && name[0] != '$' && name[0] != '#') {
        reportError(formatMessage("Variable reference must start with % or $ or # - ", name).c_str());
        return;
    }
    HoScriptContextSeam& seam = HoScriptContextSeam::current();

    // "$forest:door" is the variable $door of the scene forest's script.
    HoScriptContext* script = this;
    std::string variableName = name;
    size_t colon = variableName.find(':');
    if (colon != std::string::npos) {
        std::string sceneName = variableName.substr(1, colon - 1);
        variableName = variableName.substr(0, 1) + variableName.substr(colon + 1);
        script = seam.sceneScript(seam.findScene(content, sceneName.c_str()));
        if (script == nullptr)
            return;
    }
    const char* text = variableName.c_str();
    if (text[0] == '%' && (content == nullptr || content->currentSpecialBlock() == nullptr)) {
        reportError(formatMessage("Local variable outside special block - ", text).c_str());
        return;
    }

    if (startsWith(text, "#!") || startsWith(text, "#?")) {
        // A setting of the engine, fixed when the script compiles.
        const HoConfigurationValue* setting = seam.gameSetting(content, text + 2);
        const char* settingText = setting != nullptr ? setting->text() : nullptr;
        if (settingText == nullptr || settingText[0] == '\0')
            return;
        if (isNumberStart(settingText))
            result.setNumber(setting->asFloat);
        else
            result.setText(internName(settingText));
        return;
    }

    if (startsWith(text, "#&")) {
        // A persistent variable of the selected profile. The slot is
        // recorded either way, so selecting a profile later binds it.
        const char* interned = internName(text);
        if (const int profile = selectedProfileNumber(); profile != 0) {
            if (HoScriptVariable* variable = seam.profileVariable(content, profile, interned))
                result.setVariable(variable);
        }
        seam.recordProfileReference(scene, interned, &result);
        return;
    }

    if (startsWith(text, "##") || startsWith(text, "#$") || startsWith(text, "#@") || startsWith(text, "#^")) {
        if (HoScriptContext* global = globalScript())
            script = global;
        else
            return;
    }
    if (HoScriptVariable* variable = script->getVariable(text))
        result.setVariable(variable);
}
