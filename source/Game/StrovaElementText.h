// The text of scene elements, drawn with the engine's fonts. The scene
// drawing reaches it through its text hook (HoSceneDraw.h), installed with
// the rest of the scene seams at engine load.
#pragma once

class ESceneElement;

// Draws an element's text (its `text` value, else the localized text of its
// `text_key`) with its font, colour, style and transform. alpha already
// holds the element's own alpha; the caller culls the element and flushes
// the batch around the call. Main (drawing) thread: the converted text sits
// in the process-wide conversion buffer.
void drawElementText(ESceneElement* element, float alpha);
