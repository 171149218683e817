// The content's scene registry: every scene of "data/<folder>/scenes.cfg"
// is created once at start-up, named after its parent, classified by its
// folder and name, and kept in creation order until the content goes.
#include "Gameplay/HoContent.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Game/Strova.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/SceneFound.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/SceneTypeResolver.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool startsWith(const char* text, const std::string& prefix)
{
    return text != nullptr && std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// True for "<prefix>" itself and for "<prefix>_...": the name rules of scene
// kinds ("ho" and "ho_x", never "hog").
bool isKindName(const char* name, const char* prefix)
{
    size_t length = std::strlen(prefix);
    return std::strncmp(name, prefix, length) == 0 && (name[length] == '\0' || name[length] == '_');
}

// The folder after its second '/', or the whole folder.
const char* folderTail(const char* folder)
{
    const char* first = std::strchr(folder, '/');
    const char* second = first != nullptr ? std::strchr(first + 1, '/') : nullptr;
    return second != nullptr ? second + 1 : folder;
}

// A configuration counts as present when its file was read.
bool isPresent(const HoConfiguration* config) { return config != nullptr && config->isLoaded(); }

// Whether a line of the plain list (no '=') is exactly text.
bool listHasLine(const HoConfiguration* list, const char* text)
{
    std::lock_guard guard(HoConfiguration::lock());
    const char* emptyKey = lookupName("");
    for (const HoConfigurationValue* value : list->values()) {
        if (value->key == emptyKey && std::strcmp(value->text(), text) == 0)
            return true;
    }
    return false;
}

// Whether child's folder lies inside parent's folder ("<parent>/..."): a
// sibling folder with a longer name does not.
bool isFolderInside(const char* parentFolder, const char* childFolder)
{
    size_t length = std::strlen(parentFolder);
    return std::strncmp(childFolder, parentFolder, length) == 0 && childFolder[length] == '/';
}

void setFlagProperty(HoScene* scene, const char* property, bool on)
{
    if (EValue* value = scene->variables.findValue(internName(property), true))
        value->setNumber(on ? 1.0f : 0.0f);
}

// One entry of the scene list: its text split at the last '/'.
struct SceneEntry {
    std::string folder;
    std::string name;
    int line = 0;
};

std::vector<SceneEntry> readSceneList(HoConfiguration* list)
{
    std::vector<SceneEntry> entries;
    std::lock_guard guard(HoConfiguration::lock());
    for (const HoConfigurationValue* value : list->values()) {
        // The key of a "key=value" line does not count, only its value.
        const char* text = value->text();
        const char* slash = std::strrchr(text, '/');
        if (slash == nullptr)
            continue;
        entries.push_back({std::string(text, static_cast<size_t>(slash - text)), std::string(slash + 1), value->line});
    }
    return entries;
}

std::string listedAt(const std::string& listPath, int line)
{
    return listPath + ", line " + std::to_string(line);
}

// The game scene (its initialisation sets up the content at the start, and
// its script keeps the profiles' names and the content's hooks), the
// particles scene (the content draws from it every frame), the images and
// pointers scenes (the fade's fill, the tooltips, the pause menu's backing
// and the pointer sheet) and the inventory scene (the group items' pictures
// and the items' hover hooks) are loaded with the content and stay: nothing
// enters them to load them again, so a lazy one would never be initialised,
// or would be unloaded at the next scene change under what uses it.
bool isAlwaysLoaded(const HoScene* scene, bool gameScene)
{
    if (gameScene)
        return true;
    if (scene->name == nullptr)
        return false;
    for (const char* name : {"particles", "images", "pointers", "inventory_scene"})
        if (std::strcmp(scene->name, name) == 0)
            return true;
    return false;
}

std::string lazyListingRefusal(const HoConfigurationValue& listed, const char* sceneName)
{
    return std::string(listed.file != nullptr ? listed.file : "data/lazyLoadedScenes.cfg") + ", line " +
           std::to_string(listed.line) + ": the scene " + sceneName +
           " is always loaded, so it cannot load lazily; the line is left out";
}

} // namespace

// --- SceneFound ---------------------------------------------------------------

SceneFound::SceneFound(const char* sceneName, const char* sceneFolder, SceneFound* parentRecord)
    : name(internName(sceneName)), folder(internName(sceneFolder)), parent(parentRecord)
{
    if (parent != nullptr)
        parent->children.add(this);
}

SceneFound* SceneFound::topmost()
{
    SceneFound* record = this;
    while (record->parent != nullptr)
        record = record->parent;
    return record;
}

void SceneFound::createTree(HoContent* content, HoScene* parentScene)
{
    if (created)
        return;
    HoScene* scene = content->createScene(folder, parentScene, name, false);
    if (scene == nullptr)
        return;
    scene->listedAt = listedAt;
    created = true;
    for (SceneFound* child : children)
        child->createTree(content, scene);
}

// --- Scene creation -------------------------------------------------------------

HoScene* HoContent::createScene(const char* sceneFolder, HoScene* parent, const char* localName, bool forceSystem)
{
    if (localName == nullptr || sceneFolder == nullptr)
        return nullptr;
    HoResourceManager* cache = engine_ != nullptr ? &engine_->resources() : nullptr;
    HoScene* scene = SceneTypeResolver::shared(cache).createScene(localName, this);
    if (scene == nullptr)
        return nullptr;

    scene->setNames(localName, parent);
    scene->folder = internName(sceneFolder);

    const char* tail = folderTail(scene->folder);
    std::string common = contentsettings::text(engine_, "scenes.paths.common", "common/");
    std::string gameplay = contentsettings::text(engine_, "scenes.paths.gameplay", "data/scenes/");
    std::string cutscenes = contentsettings::text(engine_, "scenes.paths.cutscenes", "data/cutscenes/");
    std::string inventory = contentsettings::text(engine_, "scenes.paths.inventory", "data/inventory/");
    bool customMode = contentsettings::switchValue(engine_, "scenes.custom_system_scenes", 0) == 1;

    bool system = false;
    if (startsWith(tail, common)) {
        HoConfiguration* systemList = engine_ != nullptr ? engine_->systemScenesConfig() : nullptr;
        if (customMode && isPresent(systemList))
            system = listHasLine(systemList, scene->folder);
        else
            system = true;
    }
    if (forceSystem)
        system = true;
    scene->isSystem = system;
    // Resident: loads its resources on its first enter or open and keeps them.
    scene->customSystemMode = customMode && !system;

    if (startsWith(tail, gameplay))
        scene->isGameplay = true;
    if (startsWith(tail, cutscenes))
        scene->isCutscene = scene->isGameplay = true;
    if (startsWith(tail, inventory))
        scene->isZoomZone = scene->isPlus = true;

    if (scene->isGameplay && parent != nullptr) {
        const char* local = scene->localName;
        bool linked = true;
        if (std::strncmp(local, "zz_", 3) == 0) {
            scene->isZoomZone = true;
        } else if (std::strncmp(local, "mg_", 3) == 0) {
            scene->isMiniGame = true;
        } else if (isKindName(local, "ho")) {
            scene->isHiddenObject = true;
        } else if (isKindName(local, "iho")) {
            // The interactive hidden-object class marks itself.
        } else if (isKindName(local, "mho")) {
            scene->isZoomZone = scene->isHiddenObject = true;
        } else if (isKindName(local, "kho")) {
            scene->isKho = true;
        } else if (isKindName(local, "dia")) {
            scene->isDialogue = true;
        } else {
            linked = false;
        }
        if (linked) {
            if (EValue* child = parent->variables.findValue(scene->localName, true))
                child->setScene(scene);
        }
    }
    scene->isRoot = parent == nullptr && !scene->isZoomZone;

    setFlagProperty(scene, "is_system", scene->isSystem);
    setFlagProperty(scene, "is_gameplay", scene->isGameplay);
    setFlagProperty(scene, "is_zoom_zone", scene->isZoomZone);
    setFlagProperty(scene, "is_mini_game", scene->isMiniGame);
    setFlagProperty(scene, "is_ho", scene->isHiddenObject);
    setFlagProperty(scene, "is_iho", scene->isInteractiveHiddenObject);
    setFlagProperty(scene, "is_kho", scene->isKho);
    setFlagProperty(scene, "is_dia", scene->isDialogue);
    setFlagProperty(scene, "is_plus", scene->isPlus);
    setFlagProperty(scene, "is_cutscene", scene->isCutscene);

    // An always-loaded scene outside the system scenes (another folder, or
    // one the custom system list leaves out) is not lazy either.
    scene->lazy = lazyLoad_ && !scene->isSystem && !scene->isPlus && !isAlwaysLoaded(scene, forceSystem);
    if (HoScene* inventoryPlus = findScene("inventory_plus"))
        inventoryPlus->lazy = false;
    if (engine_ != nullptr) {
        HoConfiguration* lazyList = engine_->lazyLoadedScenesConfig();
        std::string refusal;
        if (lazyList != nullptr) {
            std::lock_guard guard(HoConfiguration::lock());
            const HoConfigurationValue* listed = lazyList->find(scene->name);
            if (listed != nullptr && listed->switchValue(0) == 1) {
                if (isAlwaysLoaded(scene, forceSystem))
                    refusal = lazyListingRefusal(*listed, scene->name);
                else
                    scene->lazy = true;
            }
        }
        if (!refusal.empty())
            HoMessages::reportOnce(refusal.c_str());
    }

    registerScene(scene);
    return scene;
}

// --- The registry --------------------------------------------------------------

void HoContent::loadSceneRegistry()
{
    EArray<const char*, 0> generatedScenes;
    bool generated = engine_ != nullptr && engine_->generatedContentScenes(name_, generatedScenes);

    globalScene_ = createScene("data", nullptr, "game", true);
    if (engine_ == nullptr || folder_ == nullptr)
        return;

    std::string listPath = std::string("data/") + folder_ + "/scenes.cfg";
    HoConfiguration* list = engine_->resources().getConfiguration(listPath.c_str(), true);
    std::vector<SceneEntry> entries = list != nullptr ? readSceneList(list) : std::vector<SceneEntry>{};
    if (list != nullptr)
        engine_->resources().release(list);

    if (!generated) {
        HoScene* last = nullptr;
        for (const SceneEntry& entry : entries) {
            HoScene* parent = last;
            while (parent != nullptr && !isFolderInside(parent->folder, entry.folder.c_str()))
                parent = parent->parentScene;
            // A scene that cannot be made breaks the chain: the next entry
            // searches from nothing.
            last = createScene(entry.folder.c_str(), parent, entry.name.c_str(), false);
            if (last != nullptr)
                last->listedAt = listedAt(listPath, entry.line);
        }
        return;
    }

    std::vector<std::unique_ptr<SceneFound>> records;
    SceneFound* last = nullptr;
    for (const SceneEntry& entry : entries) {
        SceneFound* parent = last;
        while (parent != nullptr && !isFolderInside(parent->folder, entry.folder.c_str()))
            parent = parent->parent;
        records.push_back(std::make_unique<SceneFound>(entry.name.c_str(), entry.folder.c_str(), parent));
        last = records.back().get();
        last->listedAt = listedAt(listPath, entry.line);
    }

    // The common scenes (HUD, menus) come whole.
    if (const EContentInfo* common = engine_->contentList().find(lookupName("common"))) {
        std::string commonPrefix = std::string("data/") + (common->folder != nullptr ? common->folder : "");
        for (const std::unique_ptr<SceneFound>& record : records) {
            if (startsWith(record->folder, commonPrefix))
                record->topmost()->createTree(this, nullptr);
        }
    }
    for (const char* sceneName : generatedScenes) {
        for (const std::unique_ptr<SceneFound>& record : records) {
            if (record->name == sceneName) {
                record->topmost()->createTree(this, nullptr);
                break;
            }
        }
    }
}

void HoContent::bindSystemScenes()
{
    loadSceneRegistry();
    keepSystemScenes();
}

void HoContent::keepSystemScenes()
{
    imagesScene_ = findScene("images");
    hudScene_ = findScene("hud");
    overHudScene_ = findScene("over_hud");
    systemMessagesScene_ = findScene("system_messages");
    journalScene_ = findScene("journal");
    particlesScene_ = findScene("particles");
    inventoryScene_ = findScene("inventory_scene");
    pointersScene_ = findScene("pointers");
    if (particlesScene_ != nullptr) {
        particlesScene_->lazy = false;
        particlesScene_->isSystem = true;
        setFlagProperty(particlesScene_, "is_system", true);
    }
}
