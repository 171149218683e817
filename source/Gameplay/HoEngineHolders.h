// The engine's holders of references into scripts and elements that other
// scenes own: effects on any scene's elements (their script, callbacks,
// value slot, anchors, pages, brush) and skeletons (after-loop and event
// functions, riders). Each walk visits every reference with the way to let
// go of it; dropEngineReferencesInto lets go of those into a scene's elements
// or a script about to go. Main thread only.
#pragma once

#include "SceneObjects/HoHeldReference.h"

class HoContent;
class HoScene;
class HoScriptContext;

// Effects and skeletons on the elements (and clones) of every loaded scene.
void visitEffectAndSkeletonReferences(HoContent& content, const HoHeldReferenceVisit& visit);

// Lets go of every reference those holders keep into the elements of
// elementsOf or into script (its context, functions and blocks); either may
// be null.
void dropEngineReferencesInto(HoContent& content, const HoScene* elementsOf, const HoScriptContext* script);
