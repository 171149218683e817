// The content's script globals: values, natives, hooks and the elements the
// content draws with, bound at start-up.
#include "Gameplay/HoContent.h"

void HoContent::bindScriptGlobals() {}

void HoContent::publishLocalizedTexts() {}
