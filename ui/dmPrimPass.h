// The primitive pass: a 2D or 3D primitive batch that carries its own
// projection and its depth, alpha and blend settings, drawn on the render
// thread by the screen-capture passes and by front-end layers.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "framework/kyRenderState.h"

struct KY_RENDER_TARGET;

// How the batch's vertices are drawn.
enum : int32_t {
  kDmPrimCallTriangles = 0,  // list or strip, as the batch's primitive type says
  kDmPrimCallLines = 1,
  kDmPrimCallPoints = 2,
};

struct DM_PRIM_PASS {
  // Vertices, kind, type, count, the texture list and index, blend, depth,
  // alpha-test, depth-write and depth-test flags, clamps. The batch's matrix
  // is the 3D view and world matrix (null: the render thread's current one).
  KY_PRIM_BATCH batch;
  uint8_t is2D;      // 1: 2D primitives in the virtual 1280 x 720 frame
  int32_t callKind;  // kDmPrimCall*
  KY_MATRIX projection;  // 3D passes
  // Drawn from instead of a texture list when batch.texIndex is -1: colour
  // texture 0 of this render target goes on stage 0 (null: none).
  const KY_RENDER_TARGET* target;
};

// Render thread: sets the pass's state and draws it (see dmPrimPass.cpp).
// A 3D pass leaves its projection installed; a 2D pass restores the one it
// found.
void dmPrimPassDraw(const DM_PRIM_PASS* pass);
