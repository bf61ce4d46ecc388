// Glow sprites: additive quads of the glow texture list in a colour and size
// by kind, drawn by glow decorations and by other objects.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"

struct QX_TEXLIST;

struct GM_FLARE_ROW {
  uint32_t color;  // RGBA
  float size;
  float scale;
  int32_t blend;  // 1 additive, 0 additive off
  float yAdd;
};

// The row of kind t (14, 15, 16, 54, 109, 110, 255); null for another.
const GM_FLARE_ROW* gmFlareRow(int32_t type);

// The glow texture list, set once it is built (null until then).
extern QX_TEXLIST* gmFlareTexList;
struct KY_ARCHIVE;
// Starts the glow texture list from a texture archive (its member 0 the
// bundle of names, the images beside it); gmFlareDraw takes it up once its
// textures are made. Free starts the release; Freed answers 1 once the list
// is released and its storage freed (or there was none).
void gmFlareTexturesLoad(KY_ARCHIVE* textures);
void gmFlareTexturesFree();
int gmFlareTexturesFreed();

struct GM_FLARE_QUAD {
  float v[4][3];  // corners around (p.x + 10, p.y - 10) at depth p.z
  uint32_t color;
  int32_t blend;
  float alpha;
};
// The quad of a sprite; 0 when kind t has no row.
int gmFlareQuadBuild(GM_FLARE_QUAD* out, int32_t type, const GM_VEC3& p, float xScale, float yScale,
                     uint8_t alpha);
// Queues the active camera and the sprite's quad at the key; 0 (nothing
// queued) before the glow texture list is ready or for a kind below 14.
int gmFlareDraw(int32_t type, const GM_VEC3& p, uint32_t key, float xScale, float yScale, uint8_t alpha);
