// The stage's depth layers: the z values at which objects and map layers are
// drawn. One table of 29 floats in one numbering: layers 0 to 23, then the
// five mirrors of the movable group (6 to 8) that the drawing code reads.
// Code that counts the same floats from the other end ("entry e") uses
// gmDepthEntry, which is layer 28 - e.
#pragma once
#include <cstdint>

inline constexpr int kGmDepthLayers = 24;
inline constexpr int kGmDepthCount = 29;

// Fills the table for the current stage (gmStageNo); stages below 28 take
// their five map layers from gmDepthMapLayersSet, called just before.
void gmDepthLayersInit();
// The five map layer depths of the block map (stages below 28).
void gmDepthMapLayersSet(const float depths[5]);
// The movable group (layers 6, 7, 8) = (z, z + 8, z - 8), and its mirrors.
void gmDepthLayersSet(float z);
// The movable group back to (-16, -8, -24), and its mirrors.
void gmDepthLayersReset();

// Layer i (0 to 28); 0 outside.
float gmDepthLayer(int i);
// Entry e counted from the other end: layer 28 - e.
inline float gmDepthEntry(int e) {
  return gmDepthLayer(28 - e);
}
// The playfield's front and back layers.
inline float gmDepthPlayfieldFront() {
  return gmDepthLayer(3);
}
inline float gmDepthPlayfieldBack() {
  return gmDepthLayer(6);
}
// The depth of map layer k (0 to 4).
inline float gmDepthMapLayer(int k) {
  return gmDepthLayer(9 + 3 * k);
}
// Where objects go that name no layer of their own: the standard object
// depth, the play, effect and popup depths and the main plane.
inline float gmDepthStandard() {
  return gmDepthLayer(3);
}
// The second play and effect depths: the movable group's z.
inline float gmDepthSecondPlay() {
  return gmDepthLayer(6);
}
