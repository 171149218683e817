// Connects the script system to real scenes: the seam through which a script
// context reaches its scene, the content and sounds, and the entities through
// which script values reach elements, groups and scenes.
#pragma once

// Installs both once per process; later calls do nothing.
void installSceneScripting();
// Forgets what the scene-type resolver copied from the engine's cache.
void releaseSceneScripting();
