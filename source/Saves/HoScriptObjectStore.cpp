#include "Saves/HoScriptObjectStore.h"

// The data stores arrive with their own work; the commands already call here.
void loadScriptObject(HoScriptObject*, const char*, const char*) {}
void queueScriptObjectSave(HoScriptObject*, const char*, const char*, bool) {}
