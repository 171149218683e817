#include "Kit/KSound.h"

namespace {
bool g_suspended = false;
}

void KSound::suspendAll() { g_suspended = true; }
void KSound::resumeAll(bool) { g_suspended = false; }
bool KSound::isSuspended() { return g_suspended; }
