// A textured beam between two points: a ribbon of 20 segments, as wide as
// asked, facing the camera's axis, with the texture scrolling along it. The
// zone bosses' beams draw with it.
#pragma once
#include <cstdint>

struct GM_VEC3;
struct QX_TEXLIST;

inline constexpr int32_t kGmBossBeamSegments = 20;
inline constexpr int32_t kGmBossBeamVertices = 2 * (kGmBossBeamSegments + 1);

// One vertex of the ribbon (24 bytes: position, packed colour, u, v).
struct GM_BOSS_BEAM_VERTEX {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(GM_BOSS_BEAM_VERTEX) == 24);

// Records the ribbon from start to end (game points, y downward) with the
// first texture of the list, additive, at draw key 0 under the view matrix:
// 42 white vertices in one strip, u 0 and 1 across, v = i / 20 + scroll /
// length along it. Returns 1; 0 (nothing recorded) without a texture, for a
// beam of no length or when draw memory is full.
int gmBossDrawBeam(const GM_VEC3* end, const GM_VEC3* start, float width, QX_TEXLIST* texture, float scroll);
