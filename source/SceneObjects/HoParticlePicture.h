// The pictures of particle definitions as renderables: an "I" line naming
// an ".anim" definition gives an animated image read from the particle
// folder, any other name an image (or sprite sheet) found through the
// resource cache under the atlas rule, so a picture kept only in an atlas
// shows too.
#pragma once

// Installs the maker the particle definitions use (process-wide; once at
// start, before any definition loads).
void installParticlePictures();
