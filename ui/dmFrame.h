// Window frames: a border 32 pixels wide around a rectangle given by its
// centre and size in the 960 x 720 picture of the layouts (moved by the
// layout player's centre anchor into the 1280 x 720 frame).
//
// Two styles: the mirrored frame, recorded on the game thread as three
// strips from one corner texture mirrored into the four corners and
// stretched along the edges; and the tiled frame, drawn at once on the
// render thread from four textures (corners, horizontal edges, vertical
// edges, centre) whose edges and centre repeat every 8 pixels.
#pragma once
#include <cstdint>

struct QX_TEXLIST;

constexpr float kDmFrameBorder = 32.0f;
constexpr float kDmFrameDepth = -2.0f;  // z of every frame vertex

// The textured 3D primitive vertex the frames are drawn with.
struct DM_FRAME_VERTEX {
  float x, y, z;
  uint32_t colour;  // 0xRRGGBBAA
  float u, v;
};
static_assert(sizeof(DM_FRAME_VERTEX) == 24);

// Records the mirrored frame under the draw key (game thread): texture 0 of
// the list, drawn at the given depth, not sorted.
void dmFrameDrawMirrored(uint32_t key, QX_TEXLIST* texList, float x, float y, float w, float h, float depth);
// Draws the tiled frame now (render thread, layout projection set): textures
// first .. first + 3 of the list. The size is rounded as dmFrameRoundSize does.
void dmFrameDrawTiled(QX_TEXLIST* texList, int first, float x, float y, float w, float h);
// Rounds w and h up to whole pixels, then up to a multiple of 8.
void dmFrameRoundSize(float* w, float* h);
