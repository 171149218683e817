// The script part of a content's tick, on its own: for tools and tests that
// run scripts without the content's whole tick (HoContent::tick does the
// same through updateActiveScene and its script passes).
//
// Once per tick, before the script steps, the content turns the busy counts
// of the previous tick into its flags (isBusy) and fires
// the global script's signals "waiting" (while blocked) or "idle", and
// "always". Then each of the five script steps runs over every live script,
// in the content's fixed order, before the next step starts; so a signal
// fired by a main block in tick N is seen by every script in tick N+1.
#pragma once

class HoContent;
class HoScriptContext;

// The busy flags for this tick, restarting the blocking count with ownWaits
// (the content's own waits: a running transition, an opening overlay), and
// the global signals of the tick.
void beginScriptTick(HoContent* content, int ownWaits);

// The five script steps over scripts[0 .. count-1], step by step. Null
// entries are skipped.
void runScriptSteps(HoScriptContext* const* scripts, int count);
