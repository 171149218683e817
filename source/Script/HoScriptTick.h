// The script part of a content's tick.
//
// Once per tick, before the script steps, the content turns the blocking
// waits counted during the previous tick into the blocked state and fires
// the global script's signals "waiting" (while blocked) or "idle", and
// "always". Then each of the five script steps runs over every live script,
// in the content's fixed order, before the next step starts; so a signal
// fired by a main block in tick N is seen by every script in tick N+1.
#pragma once

class HoContent;
class HoScriptContext;

// The blocked state for this tick, restarting the counter with ownWaits
// (the content's own waits: a running transition, an opening overlay), and
// the global signals of the tick.
void beginScriptTick(HoContent* content, int ownWaits);

// The five script steps over scripts[0 .. count-1], step by step. Null
// entries are skipped.
void runScriptSteps(HoScriptContext* const* scripts, int count);
