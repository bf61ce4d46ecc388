/*
 * Checks the arguments, loads the shared draw context and hands qxDrawVisitMeshes a callback with
 * a record of the copies. For each mesh the callback runs the material callback, then swaps
 * palette and node state in the context for each copy before drawing it. The last drawn copy's
 * palette and state stay in the context afterwards.
 */
#include "graphics/qxDrawMulti.h"

#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMatrix.h"

namespace {

struct Copies {
  const QX_MATRIX* const* palettes;
  const uint32_t* const* hidden;
  int count;
};

// One mesh drawn once per palette: the material is set up once for all
// copies, then each copy gets its own matrices.
void drawMeshCopies(QX_DRAW_CONTEXT* c, void* user) {
  const Copies& copies = *static_cast<const Copies*>(user);
  do {
    qxShaderSetBaseMatrix(nullptr);
    if (!qxMaterialCallbackRun(c)) break;
    // In a do-while loop, continue jumps to the repeat test, so a further pass can still run.
    if (!(c->vertexListEntry->flags & kQxVertexListPlain)) continue;
    for (int k = 0; k < copies.count; ++k) {
      if (!copies.palettes[k]) continue;
      const uint32_t* state = copies.hidden ? copies.hidden[k] : nullptr;
      if (state && (state[c->node] & QX_NODE_STATE_HIDDEN)) continue;
      c->palette = copies.palettes[k];
      c->state = state;
      qxShaderSetMeshMatrix(c, 0);
      qxShaderSetSkinPalette(copies.palettes[k]);
      qxShaderSetBoneMatrices(c, 0);
      qxDrawMeshRoute(c);
    }
    c->prevMaterial = c->material;
    c->prevVertexList = c->vertexList;
  } while (c->repeat);
}

}  // namespace

int qxDrawObjectMulti(const QX_OBJECT* object, const QX_MATRIX* const* palettes, const uint32_t* const* hidden,
                      uint32_t passMask, uint32_t drawFlags, uint32_t userValue, int count) {
  // Tested before the arguments, so the skip flag returns 1 even for a null object.
  if (drawFlags & QX_DRAW_SKIP) return 1;
  if (!object || object->subobjectCount <= 0 || count <= 0 || !palettes) return 0;
  QX_DRAW_CONTEXT* c = &qxDrawContext;
  c->object = object;
  c->drawFlags = drawFlags;
  c->userValue = userValue;
  Copies copies{palettes, hidden, count};
  qxDrawVisitMeshes(c, passMask, drawMeshCopies, &copies);
  return 0;
}
