// HoParticleBatch: where particles are drawn. Quads of one picture gather in
// one kit batch and are drawn together when the picture or blend mode
// changes or on flush. Every particle draw goes through these four calls, so
// the engine's shared batch can take this batch's place in one spot.
//
// Blend modes: 1 darkens (zero, one minus source alpha), 2 adds (source
// alpha, one), 3 multiplies (destination colour, one minus destination
// colour), any other blends normally (source alpha, one minus source alpha).
// Drawing thread only.
#pragma once

class KGraphic;

namespace HoParticleBatch {

// Makes picture current with the blend mode; quads of the previous picture
// are drawn first.
void bind(KGraphic* picture, int blendMode);
// The colour of the following quads.
void setColour(float r, float g, float b, float a);
// Source corners (picture pixels) onto destination corners, both top-left,
// top-right, bottom-right, bottom-left.
void addQuad(const float source[8], const float destination[8]);
// Draws what is gathered; the picture stays current.
void flush();
// A picture is going away: the batch lets go of it.
void forget(KGraphic* picture);

}  // namespace HoParticleBatch
