#include "Saves/HoScriptObjectStore.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoScriptObjectSaveManager.h"
#include "Saves/XMLDataStore.h"
#include "Script/EValueEntities.h"
#include "Script/EValueText.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptObject.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

const char* const kIsLoaded = "is_loaded";
const char* const kIsSaved = "is_saved";
const char* const kVersionKey = "save_version";

// Array slots one load may make, gaps included: a key such as "a.999999"
// in many arrays would otherwise fill memory.
constexpr long long kMaxLoadedArraySlots = EValueResolver::kMaxArrayIndex + 1LL;

void setNumberProperty(HoScriptObject* object, const char* name, float number)
{
    if (EValue* property = object->findProperty(name, true))
        property->setNumber(number);
}

// --- Writing -------------------------------------------------------------------

class ObjectWriter {
public:
    void write(HoScriptObject* object, XMLDataStore& store)
    {
        if (object == nullptr || object->properties.count() == 0)
            return;
        // An object reached again along the same path (objects holding each
        // other) is left empty there; otherwise the store would never end.
        for (const HoScriptObject* on : path_) {
            if (on == object)
                return;
        }
        if (static_cast<int>(path_.size()) >= kMaxStoredObjectDepth)
            return;
        path_.push_back(object);
        for (ENamedValue* property : object->properties.entries) {
            if (property == nullptr || property->name == nullptr)
                continue;
            const char* name = property->name;
            if (std::strcmp(name, kIsLoaded) == 0 || std::strcmp(name, kIsSaved) == 0)
                continue;
            const EValue& value = property->value;
            if (value.type == vtObject) {
                nested(object, store, name, value.getObject());
            } else if (const EValueArray* array = value.getArray()) {
                for (int i = 0; i < array->count; ++i) {
                    const EValue* slot = array->items[i];
                    if (slot == nullptr || slot->isNone())
                        continue;
                    const std::string key = std::string(name) + "." + std::to_string(i);
                    if (slot->type == vtObject)
                        nested(object, store, key.c_str(), slot->getObject());
                    else
                        text(object, store, key.c_str(), *slot);
                }
            } else {
                text(object, store, name, value);
            }
        }
        path_.pop_back();
    }

private:
    void nested(HoScriptObject* owner, XMLDataStore& store, const char* key, HoScriptObject* inner)
    {
        std::unique_ptr<XMLDataStore> sub = store.subStore(key);
        if (!sub) {
            refuse(owner, store, key);
            return;
        }
        write(inner, *sub);
    }

    void text(HoScriptObject* owner, XMLDataStore& store, const char* key, const EValue& value)
    {
        if (!store.setValue(key, formatStoredValue(value).c_str()))
            refuse(owner, store, key);
    }

    // A key that is not an XML name would make a file that never reads back.
    static void refuse(HoScriptObject* owner, XMLDataStore& store, const char* key)
    {
        std::string message = std::string("Data store: the property \"") + key + "\" of object " +
                              (owner->name != nullptr ? owner->name : "") +
                              " is not a valid store key (letters, digits, \"_\", \"-\", \".\", \":\"; not "
                              "starting with a digit, \"-\" or \".\") and was not saved" +
                              (store.isTopLevel() ? " to the store " + store.name() : std::string());
        if (owner->context != nullptr)
            owner->context->reportError(message.c_str());
        else
            KSystem::log("%s", message.c_str());
    }

    std::vector<const HoScriptObject*> path_;
};

// --- Reading -------------------------------------------------------------------

struct LoadBudget {
    long long arraySlots = kMaxLoadedArraySlots;
};

// The part of key before its last "." (the whole key when it has none).
std::string arrayNameOf(const char* key)
{
    const char* dot = std::strrchr(key, '.');
    return dot != nullptr ? std::string(key, static_cast<size_t>(dot - key)) : std::string(key);
}

pugi::xml_node nextElement(pugi::xml_node node)
{
    node = node.next_sibling();
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

void readObject(HoScriptObject* object, XMLDataStore& store, int depth, LoadBudget& budget);

// The properties named by a store's keys, created when absent, as
// findProperty(key, true) finds them. A store read back into an object that
// already has its properties meets them in the order of the object's list
// (they were written in that order), so the entry after the last one found
// is tried before the list is searched: otherwise every key would search a
// long list from its start. Names in a list are unique, so the entry tried
// is the one a search would find.
class PropertyFinder {
public:
    explicit PropertyFinder(HoScriptObject* object)
        : object_(object), list_(object->properties), plain_(typeid(*object) == typeid(HoScriptObject))
    {
    }

    EValue* find(const char* key)
    {
        if (!plain_)  // a kind of object that finds its properties its own way
            return object_->findProperty(key, true);
        const char* name = internName(key);
        if (name == nullptr)
            return nullptr;
        if (next_ < list_.count()) {
            ENamedValue* entry = list_.at(next_);
            if (entry != nullptr && entry->name == name) {
                ++next_;
                return &entry->value;
            }
        }
        const int index = list_.entries.findIndex(name);
        if (index >= 0) {
            next_ = index + 1;
            return &list_.at(index)->value;
        }
        // Absent (searched already): appended as the list's find appends.
        ENamedValue* entry = list_.pool.alloc(1);
        entry->value.setNone();
        entry->name = name;
        list_.entries.add(entry);
        next_ = list_.count();
        return &entry->value;
    }

private:
    HoScriptObject* object_;
    EPropertiesArray& list_;
    bool plain_;
    int next_ = 0;
};

// A new object of object's script, filled from the nested store at child.
HoScriptObject* readNestedObject(HoScriptObject* object, pugi::xml_node child, int depth, LoadBudget& budget)
{
    HoScriptObject* inner = object->context != nullptr ? object->context->createObject() : nullptr;
    if (inner == nullptr)
        return nullptr;
    std::unique_ptr<XMLDataStore> sub = XMLDataStore::openNode(child);
    readObject(inner, *sub, depth + 1, budget);
    return inner;
}

// Whether key is "<arrayName>.<rest>" with no "." in rest: a slot of that
// array, as arrayNameOf reads keys.
bool isSlotKey(const char* key, const std::string& arrayName)
{
    const char* dot = std::strrchr(key, '.');
    return dot != nullptr && static_cast<size_t>(dot - key) == arrayName.size() &&
           std::memcmp(key, arrayName.data(), arrayName.size()) == 0;
}

// Reads the run of slot keys of arrayName that starts at first into a new
// array. Returns the last member of the run it went through (first when it
// read none): the caller goes on after it.
pugi::xml_node readArray(HoScriptObject* object, pugi::xml_node first, const std::string& arrayName, int depth,
                         LoadBudget& budget)
{
    EValue* property = object->findProperty(arrayName.c_str(), true);
    if (property == nullptr || object->context == nullptr)
        return first;
    EValueArray* array = object->context->arrayPool.alloc(1);
    if (array == nullptr)
        return first;
    property->setArray(array);
    if (const char* interned = lookupName(arrayName.c_str()))
        object->arrayPropertyNames.addUnique(interned);

    pugi::xml_node last = first;
    for (pugi::xml_node member = first; member; member = nextElement(member)) {
        const char* key = member.name();
        if (!isSlotKey(key, arrayName))
            break;
        last = member;
        const char* digits = key + arrayName.size() + 1;
        const long long index = std::strtoll(digits, nullptr, 10);
        const long long gap = index > array->count ? index - array->count : 0;
        if (index < 0 || index > EValueResolver::kMaxArrayIndex || gap + 1 > budget.arraySlots) {
            KSystem::log("Data store: the key %s is beyond the array slots a store may fill; it is skipped", key);
            continue;
        }
        budget.arraySlots -= gap + 1;
        EValue* slot = object->context->newSceneValue();
        if (slot == nullptr)
            return last;
        if (member.attribute("type")) {
            if (HoScriptObject* inner = readNestedObject(object, member, depth, budget))
                slot->setObject(inner);
        } else {
            parseStoredValue(object, *slot, member.attribute("data").value());
        }
        // The slots skipped stay empty; one growth makes room for them all.
        if (index >= array->count)
            array->setAt(static_cast<int>(index), slot);
        else
            array->add(slot);
    }
    return last;
}

void readObject(HoScriptObject* object, XMLDataStore& store, int depth, LoadBudget& budget)
{
    if (object == nullptr || !store.element())
        return;
    if (depth >= kMaxStoredObjectDepth) {
        KSystem::log("Data store: objects nested deeper than %d levels are not read", kMaxStoredObjectDepth);
        return;
    }
    // The arrays of this object read so far; their later keys are skipped.
    std::set<std::string> arraysRead;
    PropertyFinder properties(object);
    for (pugi::xml_node child = store.element().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* key = child.name();
        if (std::strcmp(key, kVersionKey) == 0)
            continue;
        if (std::strchr(key, '.') != nullptr) {
            std::string arrayName = arrayNameOf(key);
            // The rest of the run was read with it (or is skipped as a
            // later key of an array read already).
            if (arraysRead.insert(arrayName).second)
                child = readArray(object, child, arrayName, depth, budget);
            continue;
        }
        EValue* property = properties.find(key);
        if (property == nullptr)
            continue;
        if (child.attribute("type")) {
            HoScriptObject* inner = readNestedObject(object, child, depth, budget);
            if (inner != nullptr)
                property->setObject(inner);
            else
                property->setNone();
        } else {
            EValue value;
            parseStoredValue(object, value, child.attribute("data").value());
            *property = value;
        }
    }
}

// "<scene>:<name>" after skip characters: both names, false without ":".
bool splitSceneAndName(const char* rest, size_t skip, std::string& scene, std::string& name)
{
    if (std::strlen(rest) < skip)
        return false;
    const char* start = rest + skip;
    const char* colon = std::strchr(start, ':');
    if (colon == nullptr)
        return false;
    scene.assign(start, static_cast<size_t>(colon - start));
    name.assign(colon + 1);
    return true;
}

const char* after(const char* rest, size_t skip) { return std::strlen(rest) >= skip ? rest + skip : nullptr; }

HoScene* findScene(HoScriptObject* object, const char* name)
{
    const char* interned = name != nullptr ? lookupName(name) : nullptr;
    if (interned == nullptr || object->context == nullptr)
        return nullptr;
    HoContent* content = object->context->content;
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    if (HoScene* scene = seam.findScene(content, interned))
        return scene;
    // Stores written before references carried global names hold a scene's
    // local name: it still names a scene when exactly one scene has it.
    HoScene* match = nullptr;
    if (content == nullptr)
        return nullptr;
    for (HoScene* scene : content->scenes()) {
        if (seam.sceneName(scene, false) != interned)
            continue;
        if (match != nullptr)
            return nullptr;
        match = scene;
    }
    return match;
}

void callDeprecatedSave(HoScriptObject* object, int storedVersion, int currentVersion)
{
    HoScriptContext* context = object->context;
    const char* name = lookupName("deprecated_save");
    HoScriptFunction* function = context != nullptr && name != nullptr ? context->functions.find(name) : nullptr;
    if (function == nullptr || !function->isDeclared())
        return;
    HoScriptContext* owner = function->context != nullptr ? function->context : context;
    EValue* formals[3] = {};
    for (int i = 0; i < 3; ++i) {
        HoScriptParameter* formal = function->funCommand->parameter(1 + i);
        if (formal == nullptr || formal->isNone() || (formals[i] = owner->write(formal)) == nullptr)
            return;
    }
    formals[0]->setText(object->name);
    formals[1]->setNumber(static_cast<float>(storedVersion));
    formals[2]->setNumber(static_cast<float>(currentVersion));
    function->call(false, nullptr);
}

// A variable may hold another variable: the chain followed is bounded.
constexpr int kMaxStoredVariableChain = 16;

// The value's text as a store keeps it: its display text, except that a
// reference names its scene by the global name, which tells a close-up
// from a location of the same local name when it is read back.
void appendStoredText(const EValue& value, std::string& text, int chain)
{
    const char* prefix = nullptr;
    switch (value.type) {
    case vtElement:
        prefix = "$";
        break;
    case vtFunction:
        prefix = "&";
        break;
    case vtTask:
        prefix = "@";
        break;
    case vtSignal:
        prefix = "!";
        break;
    case vtScene: {
        text += "c'";
        if (const char* name = EValueEntities::current().namesOf(value, true).name)
            text += name;
        return;
    }
    case vtVariable:
        if (HoScriptVariable* variable = value.getVariable(); variable != nullptr && chain < kMaxStoredVariableChain) {
            if (const EValue* held = EValueEntities::current().variableValue(variable))
                appendStoredText(*held, text, chain + 1);
        }
        return;
    case vtNone:
    case vtNumber:
    case vtText:
    case vtGroup:
    case vtInventoryItem:
    case vtSound:
    case vtTime:
        appendValueText(value, text);
        return;
    default:
        return;
    }
    text += prefix;
    if (value.pointer == nullptr)
        return;
    EValueNames names = EValueEntities::current().namesOf(value, true);
    text += names.scene != nullptr ? names.scene : "";
    text += ':';
    text += names.name != nullptr ? names.name : "";
}

} // namespace

std::string formatStoredValue(const EValue& value)
{
    std::string text = std::to_string(value.type) + "|";
    appendStoredText(value, text, 0);
    return text;
}

void parseStoredValue(HoScriptObject* object, EValue& target, const char* text)
{
    if (text == nullptr)
        return;
    const long long code = std::strtoll(text, nullptr, 10);
    const char* bar = std::strchr(text, '|');
    const char* rest = bar != nullptr ? bar + 1 : text;
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    std::string sceneName;
    std::string name;
    switch (code) {
    case vtNumber: {
        // The decimal point is "." whatever the process locale says.
        double number = 0.0;
        const char* end = rest + std::strlen(rest);
        if (std::from_chars(rest, end, number).ec != std::errc())
            number = 0.0;
        target.setNumber(std::isfinite(number) && std::fabs(number) <= FLT_MAX ? static_cast<float>(number) : 0.0f);
        break;
    }
    case vtText:
        if (const char* interned = internName(rest))
            target.setText(interned);
        break;
    case vtElement:
        if (splitSceneAndName(rest, 1, sceneName, name)) {
            HoScene* scene = findScene(object, sceneName.c_str());
            const char* element = lookupName(name.c_str());
            if (scene != nullptr && element != nullptr)
                if (ESceneElement* found = seam.findElement(scene, element))
                    target.setElement(found);
        }
        break;
    case vtGroup: {
        const char* group = after(rest, 2) ? lookupName(after(rest, 2)) : nullptr;
        HoScene* scene = object->context != nullptr ? object->context->scene : nullptr;
        if (scene != nullptr && group != nullptr)
            if (ESceneGroup* found = seam.findGroup(scene, group))
                target.setGroup(found);
        break;
    }
    case vtScene:
        if (HoScene* scene = findScene(object, after(rest, 2)))
            target.setScene(scene);
        break;
    case vtSound:
        if (const char* path = after(rest, 2); path != nullptr && path[0] != '\0' && object->context != nullptr) {
            if (HoSound* sound = seam.getSound(path)) {
                object->context->acquireSound(sound);
                target.setSound(sound);
            }
        }
        break;
    case vtFunction:
    case vtTask:
    case vtSignal:
        if (splitSceneAndName(rest, 1, sceneName, name) && !name.empty()) {
            HoScriptContext* script = seam.sceneScript(findScene(object, sceneName.c_str()));
            const char* interned = script != nullptr ? internName(name.c_str()) : nullptr;
            if (interned == nullptr)
                break;
            if (code == vtFunction)
                target.setFunction(script->getFunction(interned));
            else if (code == vtTask)
                target.setTask(script->getTask(interned));
            else
                target.setSignal(script->getSignal(interned));
        }
        break;
    case vtTime: {
        const long long stamp = std::strtoll(rest, nullptr, 10);
        if (stamp > 0)
            target.setTime(static_cast<uint64_t>(stamp));
        break;
    }
    default:
        break;
    }
}

void writeScriptObject(HoScriptObject* object, XMLDataStore& store) { ObjectWriter().write(object, store); }

void readScriptObject(HoScriptObject* object, XMLDataStore& store, int depth)
{
    LoadBudget budget;
    readObject(object, store, depth, budget);
}

int currentSaveVersion(HoContent* content)
{
    if (content == nullptr)
        return 1;
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    HoScriptContext* script = seam.sceneScript(seam.globalScene(content));
    if (script == nullptr)
        return 1;
    HoScriptVariable* variable = script->getVariable("#SAVE_VERSION");
    const EValue* value = variable != nullptr ? variable->value.get() : nullptr;
    if (value == nullptr || !value->isNumber() || !std::isfinite(value->number))
        return 0;
    const float number = std::trunc(value->number);
    if (number >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (number <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(number);
}

bool loadScriptObject(HoScriptObject* object, const char* storeName, const char* folder)
{
    return loadScriptObject(object, storeName, folder, HoScriptObjectSaveManager::instance());
}

bool loadScriptObject(HoScriptObject* object, const char* storeName, const char* folder,
                      HoScriptObjectSaveManager& saves)
{
    if (object == nullptr)
        return false;
    setNumberProperty(object, kIsLoaded, 0.0f);
    const int current = currentSaveVersion(object->context != nullptr ? object->context->content : nullptr);
    XMLDataStore store(storeName, folder);
    bool loaded = false;
    bool written = true;
    // Saves of the store still queued (a content that just left may have
    // made them) are on the disk before it is read, and no save of it is
    // written while the empty store may be.
    saves.withStoreFile(store.filePath(), [&] {
        loaded = store.load(current);
        if (loaded)
            return;
        switch (store.lastLoadFailure()) {
        case XMLDataStore::LoadFailure::Missing:
            // A store that does not exist yet starts as an empty file.
            store.reset();
            written = store.writeUnchanged();
            break;
        case XMLDataStore::LoadFailure::Damaged:
            // Whatever it holds may still be worth something: it is kept aside.
            KSystem::log("Data store: %s cannot be read as a store", store.filePath().c_str());
            if (!HoSafeFile::moveAside(store.filePath()).empty()) {
                store.reset();
                written = store.writeUnchanged();
            } else {
                // It stays where it is, and no save of the run goes over it.
                KSystem::log("Data store: %s could not be moved aside; it is kept as it is and not saved over",
                             store.filePath().c_str());
                HoSafeFile::keepDamaged(store.filePath());
            }
            break;
        default:
            break;
        }
    });
    if (loaded) {
        readScriptObject(object, store, 0);
        setNumberProperty(object, kIsLoaded, 1.0f);
        if (store.isDeprecated())
            callDeprecatedSave(object, store.storedSaveVersion(), current);
        return true;
    }
    // A folder where the empty store cannot go will not take the object's
    // saves either.
    HoContent* content = object->context != nullptr ? object->context->content : nullptr;
    if (!written && content != nullptr && !store.filePath().empty())
        content->reportSaveFailure(HoSafeFile::folderOf(store.filePath()));
    return false;
}
