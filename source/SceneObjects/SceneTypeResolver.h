// SceneTypeResolver: chooses the class of a new scene from its local name.
//
// The content asks it for every scene it registers. First the templates list
// "data/templates.cfg" (lines "scene name=class name") may name one of the
// special classes (the strategy guide, the credits roll, the match-3 table,
// mahjong); then built-in name rules give the minigame and hidden-object
// classes ("match3_...", "zuma", "ho_...", ...); any other scene is a plain
// HoScene.
//
// One resolver serves the whole process (shared), made at the first scene
// creation. It keeps its own copy of the templates list: the list is read
// once through the resource cache and given back, so the resolver never
// points into a cache that an engine restart destroys.
//
// Threads: the handlers only read after construction, so scenes may be
// created from the main thread and the content-switch thread at once; the
// shared resolver is made under a lock.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class HoContent;
class HoResourceManager;
class HoScene;

// One way of choosing a scene class.
class ESceneTypeResolverHandler {
public:
    virtual ~ESceneTypeResolverHandler() = default;
    // A new scene of the class this handler picks for name, or null to let
    // the next handler decide; setting stop ends the search with the result.
    virtual HoScene* resolve(const char* name, HoContent* content, bool& stop) = 0;
};

// The templates list: the first entry whose key equals the name (exact,
// case-sensitive) decides, and only the four special class names make a
// scene; any other class name leaves the choice to the name rules.
class ETemplateSceneTypeResolverHandler : public ESceneTypeResolverHandler {
public:
    explicit ETemplateSceneTypeResolverHandler(std::vector<std::pair<std::string, std::string>> entries)
        : entries_(std::move(entries))
    {
    }
    HoScene* resolve(const char* name, HoContent* content, bool& stop) override;

private:
    std::vector<std::pair<std::string, std::string>> entries_;  // key, class name; in file order
};

// The built-in name rules.
class EDefaultSceneTypeResolverHandler : public ESceneTypeResolverHandler {
public:
    HoScene* resolve(const char* name, HoContent* content, bool& stop) override;
};

class SceneTypeResolver {
public:
    static constexpr const char* kTemplatesPath = "data/templates.cfg";

    // Reads the templates list through cache (null: no list, only the name
    // rules) and makes the template handler, then the default handler.
    explicit SceneTypeResolver(HoResourceManager* cache);
    ~SceneTypeResolver();
    SceneTypeResolver(const SceneTypeResolver&) = delete;
    SceneTypeResolver& operator=(const SceneTypeResolver&) = delete;

    // A new scene of the chosen class for the local name, owned by the
    // caller; a plain HoScene when no handler chose.
    HoScene* createScene(const char* name, HoContent* content);

    // The process's resolver, made with cache on first use.
    static SceneTypeResolver& shared(HoResourceManager* cache);
    // Deletes the process's resolver (at shutdown, and between tests).
    static void resetShared();

private:
    std::vector<std::unique_ptr<ESceneTypeResolverHandler>> handlers_;
};
