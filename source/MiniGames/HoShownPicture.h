// Pictures a minigame puts in place of an element's own: a table board's
// renderer, the shooters' render image. Copies of that element (a clone in
// another scene, an element showing its picture) show the same object,
// which goes with the minigame's state.
#pragma once

class HoContent;
class HoRenderable;

// Every element of content's scenes (clones included) that shows picture
// shows nothing from now on. The element the minigame took the picture's
// place of gets its own back first; the others are copies, whose own
// picture, borrowed from that element, goes with it.
void stopShowingPicture(HoContent& content, const HoRenderable* picture);
