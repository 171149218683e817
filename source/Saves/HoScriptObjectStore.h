// HoScriptObjectStore: script objects kept in key-value data stores
// ("<folder>/<name>_store.xml"; an empty folder is the game's state folder).
//
// `store_to_obj` loads a store into an object on the calling thread;
// `obj_to_store` queues a save that the process-wide saver
// (HoScriptObjectSaveManager) writes later on its own thread.
//
// Layout of an object in a store, property by property in order:
//   object      a nested store named by the property (empty for a null object)
//   array       one key "<name>.<index>" per filled slot, ascending: a nested
//               store for an object slot, else a text key; empty slots and
//               arrays without filled slots write nothing
//   other       a key named by the property with "data" = "<type code>|<text>",
//               the text being the value's text form (EValueText), except that
//               references name their scene by its global name ("shore_boat")
//   "is_loaded" and "is_saved" are never written.
// Reading takes each key back into the property of its name: nested stores
// become new objects, "<name>.<index>" keys new arrays, texts the values they
// name (a scene, element, group, function, task or signal that cannot be
// found reads back as none; inventory items and variables always do). A
// scene name that is no global name is read as the local name of the one
// scene that has it, as stores of older versions wrote it.
//
// Bookkeeping properties: "is_loaded" (1 after a successful load),
// "is_saved" (0 while a save is queued, 1 once it is written) and
// "save_revision" (raised by one for every save queued with the bump flag).
//
// A store file that exists but cannot be read is moved aside into a
// "damaged" folder beside it (HoSafeFile::moveAside), never blanked; a store
// that does not exist is written empty. A folder where that empty store
// cannot be written is told to the player (HoContent::reportSaveFailure).
// A damaged store that cannot be moved aside stays as it is: saves of it are
// refused for the run (HoSafeFile::keepDamaged) and told to the player the
// same way.
//
// Threads: everything here touches script objects and runs on the thread
// that runs the object's scripts. A load holds the store's file against the
// saver's writes (HoScriptObjectSaveManager::withStoreFile).
#pragma once

#include <string>

class HoContent;
class HoScriptObject;
class HoScriptObjectSaveManager;
class XMLDataStore;
struct EValue;

// Objects nested deeper than this are neither written nor read (a store
// made by hand could otherwise exhaust the stack).
constexpr int kMaxStoredObjectDepth = 64;

// Fills object from the store name in folder; "is_loaded" says whether it
// was read. Calls the object's "deprecated_save" function (object name,
// stored version, current version) when the store is older than the game.
// The store's saves still queued in saves (the process-wide saver for the
// first form) are written first, so the newest save is what is read.
bool loadScriptObject(HoScriptObject* object, const char* storeName, const char* folder);
bool loadScriptObject(HoScriptObject* object, const char* storeName, const char* folder,
                      HoScriptObjectSaveManager& saves);
// Queues a save of object into the store; bumpRevision raises "save_revision".
void queueScriptObjectSave(HoScriptObject* object, const char* storeName, const char* folder, bool bumpRevision);

// The engine's side of the saver: the saves written since the last call
// reach their objects (those of content, or of any content when null), and
// at shutdown everything queued is written before the contents go.
void deliverScriptObjectSaveReports(HoContent* content);
void finishScriptObjectSaves();

// The game's current save version: "#SAVE_VERSION" of the content's global
// scene truncated toward zero, 0 when it holds no number, 1 without a
// content or global scene.
int currentSaveVersion(HoContent* content);

// Writes object's properties into store (which must have an element).
void writeScriptObject(HoScriptObject* object, XMLDataStore& store);
// Reads store's keys into object; depth 0 for the object named by the script.
void readScriptObject(HoScriptObject* object, XMLDataStore& store, int depth);
// "<type code>|<text>" of one value.
std::string formatStoredValue(const EValue& value);
// One stored text into target; look-ups go through object's script context.
void parseStoredValue(HoScriptObject* object, EValue& target, const char* text);
