// A model node's world matrix. Game code reads node matrices only on the
// game thread, from the model's node hook (preDrawCb, run by gmModelDraw
// right after the motion step, with the model's placement on top of the game
// thread's matrix stack). What a draw needs of that work reaches the render
// thread as a copy in draw memory, which the model's draw hook (nodeCb)
// applies to the palette it draws with.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct KY_MOTION;
struct QX_OBJECT;

// The node's matrix in the palette's space: its palette slot with the
// inverse bind taken off. 0 (out untouched) for a node outside the model or
// one without a slot.
int gmModelNodeMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node);
// out = identity x the calling thread's current matrix (kyMatrixCurrent),
// then the node's matrix (gmModelNodeMatrix). A node outside the model, or
// one without a palette slot, gives the current matrix alone.
void gmModelNodeWorldMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node);

// Game thread, inside a node hook: the world matrix of one node as the
// model is posed this frame (the current matrix x the node's matrix, from
// the motion's final pose, or the rest pose without one). A node outside
// the model leaves out untouched and answers 0.
int gmModelNodePosed(KY_MATRIX* out, const KY_MOTION* motion, const QX_OBJECT* obj, int32_t node);
// Game thread, inside a node hook: the whole palette of the model as posed
// this frame, on top of the current matrix (one matrix per palette slot,
// inverse binds included, as the draw computes it but without the view).
// The buffer belongs to the game thread and holds until the next call;
// null for a model without slots.
KY_MATRIX* gmModelPalettePosed(const KY_MOTION* motion, const QX_OBJECT* obj);

// A palette handed to the render thread: count slots in world space.
struct GM_MODEL_PALETTE_COPY {
  int32_t count;
  int32_t pad[3];
  KY_MATRIX slot[1];  // count of them
};
// Game thread: a copy of count slots in draw memory; null when draw memory
// is full (the draw then keeps its own pose).
GM_MODEL_PALETTE_COPY* gmModelPaletteCopyMake(const KY_MATRIX* palette, int32_t count);
// A model's draw hook (render thread): every slot of the copy replaces the
// palette's, under the view matrix. Null data changes nothing.
void gmModelPaletteCopyApply(KY_MATRIX* palette, const QX_OBJECT* obj, void* copy);
