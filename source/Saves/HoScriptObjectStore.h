// HoScriptObjectStore: script objects kept in key-value data stores
// ("<folder>/<name>_store.xml"; an empty folder is the game's state folder).
//
// `store_to_obj` loads a store into an object on the calling thread;
// `obj_to_store` queues a save that the process-wide saver writes later on
// its own thread. Until the data stores are built both accept the request
// and change nothing.
#pragma once

class HoScriptObject;

// Fills object from the store name in folder; "is_loaded" says whether it was read.
void loadScriptObject(HoScriptObject* object, const char* storeName, const char* folder);
// Queues a save of object into the store; bumpRevision raises "save_revision".
void queueScriptObjectSave(HoScriptObject* object, const char* storeName, const char* folder, bool bumpRevision);
