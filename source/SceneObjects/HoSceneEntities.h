// HoSceneEntities: how values reach scenes, elements and groups: their names
// (text forms and saves), their look-up by name (save readers), their
// properties (the built-in table first, then the named values) and the
// elements and groups named in "scene::object" references.
//
// Script entities (functions, tasks, signals, variables, objects) are
// answered by HoScriptEntities underneath. The engine installs one instance
// (EValueEntities::install) before any script runs.
#pragma once

#include "Script/HoScriptEntities.h"

class HoSceneEntities : public HoScriptEntities {
public:
    // Elements and groups: {scene name, own name}; scenes: {-, scene name};
    // sounds: {-, the cache's name}. globalSceneName chooses the scene's
    // global name over its local name.
    EValueNames namesOf(const EValue& reference, bool globalSceneName) override;
    // A scene by global name; an element or group by its scene's global name
    // and its own name; a sound by name from the engine's cache, acquired.
    void* findReference(HoContent* content, EValueType type, const char* scene, const char* name) override;
    // Looking at an element marks it referenced (its state is then saved).
    EValue* findProperty(const EValue& owner, const char* name, bool create) override;
    EValue* findSceneObject(HoScene* scene, const char* name, EValueType targetType) override;
    // Restored arrays and values come from the pools of the content's game
    // scene script, which live as long as the content; null without one.
    EValueArray* newSavedArray(HoContent* content) override;
    EValue* newSavedValue(HoContent* content) override;
};
