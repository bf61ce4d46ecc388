/*
 * Draws a textured strip either at once, when the caller is already on the render thread, or
 * through a queued copy that carries its own vertices and matrix. Init has to run before Draw,
 * since it sets the ready bit, and it clears the vertices, so their contents are filled in
 * afterwards.
 */
#include "frontend/worldmap/dmMapScenePass.h"

#include <cstring>

#include "framework/kyRenderState.h"
#include "framework/kyThread.h"
#include "graphics/qxMath.h"
#include "ui/dmDeferred.h"

namespace {

// What the render thread draws from: the parameters with their two
// pointers turned to the copy's own vertices and matrix.
struct ScenePassCopy {
  DM_PRIM_PASS pass;
  DM_QUAD_VERTEX vertices[kDmScenePassVertices];
  KY_MATRIX world;

  explicit ScenePassCopy(const dmMapScenePass& s) : pass(s.pass), world(s.world) {
    std::memcpy(vertices, s.vertices, sizeof vertices);
  }
  void operator()() {
    // Set at call time, not in the constructor: a copy of this object keeps its arrays at another
    // address, and pointers set earlier would still lead to the object it was copied from.
    pass.batch.vertices = vertices;
    pass.batch.matrix = &world;
    dmPrimPassDraw(&pass);
  }
};

}  // namespace

void dmMapScenePass::Init(uint32_t key) {
  KY_PRIM_BATCH& b = pass.batch;
  b = KY_PRIM_BATCH{};
  std::memset(vertices, 0, sizeof vertices);
  b.vertices = vertices;
  b.kind = 4;      // textured 3D
  b.primType = 1;  // strip
  b.count = kDmScenePassVertices;
  b.texList = nullptr;
  b.texIndex = -1;
  b.blend = 1;
  kyBlendPreset(0, &b);
  b.depthTest = 1;
  pass.is2D = 0;
  pass.callKind = kDmPrimCallTriangles;
  pass.target = nullptr;
  qxMatrixOrtho(&pass.projection, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
  qxMatrixIdentity(&world);
  b.matrix = &world;
  drawKey = key;
  flags = kDmScenePassReady | kDmScenePassAsCommand;
}

void dmMapScenePass::Draw() {
  if ((flags & (kDmScenePassReady | kDmScenePassHidden)) != kDmScenePassReady) return;
  if (kyIsRenderThread(0)) {
    pass.batch.vertices = vertices;
    pass.batch.matrix = &world;
    dmPrimPassDraw(&pass);
    return;
  }
  const ScenePassCopy copy(*this);
  if (flags & kDmScenePassAsCommand)
    dmDeferredCallPushCommand(drawKey, copy);
  else
    dmDeferredCallPushTask(priority, copy);
}
