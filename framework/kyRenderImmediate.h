// Render-target switching and immediate draws. Render thread only, inside a
// render pass: these touch the device directly (through the draw backend's
// device) instead of recording commands.
#pragma once
#include <cstdint>

#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"

// Makes the target current (null: the default target, the back buffer) and
// returns the previous one (null when that was the default target). When
// the target is already current nothing happens, no clear either. Otherwise
// the open scene ends, the colour surfaces become render targets 0, 1, ...,
// the depth-stencil surface is set when the record has one, all colour
// channels are made writable and the scene begins again with the clear
// (flags 0: none; a null colour: the default clear colour).
KY_RENDER_TARGET* kyRenderSetTarget(KY_RENDER_TARGET* target, uint32_t clearFlags, const KY_COLOR_BYTES* color,
                                    float depth, uint32_t stencil);
// The current target, null for the default target.
KY_RENDER_TARGET* kyRenderGetTarget();
// Forgets the current target without touching the device: the render
// module's end and the device's teardown call it, since the records it
// pointed at go away with them; the next switch binds whatever it is given,
// even a new record at a former one's address.
void kyRenderForgetTarget();
// Binds colour texture `index` of the record to the sampler stage; an index
// outside 0..count-1 binds the record's depth texture.
void kyRenderSetTexture(uint32_t stage, const KY_RENDER_TARGET* target, int index);

// One pre-transformed textured vertex of the copy quad.
struct KY_BLIT_VERTEX {
  float x, y, z, rhw, u, v;
};
static_assert(sizeof(KY_BLIT_VERTEX) == 24);
// The copy quad of a w x h destination, as a four-vertex strip.
void kyRenderCopyQuad(KY_BLIT_VERTEX out[4], int32_t w, int32_t h);
// Copies the current target into `destination` with a full-screen quad and
// makes the previous target current again (clearing its colour with the
// given colour, if any). The projection is kept.
void kyRenderCopyTarget(KY_RENDER_TARGET* destination, const KY_COLOR_BYTES* color);

// Immediate model draws: executor -6 / -8 run at once on a block in scratch
// memory with the render thread's current matrix (no extra matrix).
void kyDrawModelNow(const QX_OBJECT* object, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                    KY_MATERIAL_CALLBACK callback);
void kyDrawModelTintedNow(const QX_OBJECT* object, QX_TEXLIST* texList, const float position[3], float r,
                          float g, float b, float alpha, float texU, float texV, uint32_t extra, uint32_t flagsA,
                          uint32_t flagsB, KY_MATERIAL_CALLBACK callback);
// Executor -14 at once on a scratch copy of the batch with its matrix
// cleared (the current matrix is used); a and b are passed on.
void kyDrawPrim3DNow(const KY_PRIM_BATCH* batch, uint32_t a, uint32_t b);

// Draws colour texture 0 of the target (its depth texture when it has no
// colour surface) over the whole current target as a 2D quad with the
// copy shaders and half-pixel offsets, under the default projection, which
// is put back afterwards. The second argument is not used.
void kyDrawSprite2D(const KY_RENDER_TARGET* target, const void* unused);
