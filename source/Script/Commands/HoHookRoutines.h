// What the event hooks share with other command families.
#pragma once

// While set, `msg` shows nothing: `on_dummy_use` runs its block quietly when
// the game gives one answer to every wrong use. Process-wide, main thread.
bool hudMessagesSuppressed();
void setHudMessagesSuppressed(bool suppressed);

// The pointer index a hook parameter gives: the number rounded half away
// from zero, or -1 (the default pointer) when it is no number; stored in the
// element's byte as 255.
struct EValue;
int hookPointerIndex(const EValue* value);
