#include "graphics/qxDrawMulti.h"

#include "graphics/qxColorPass.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxVertexFormat.h"

namespace {

// One copy of a mesh by the draw-flag routine, as qxDrawObject routes it:
// vector lines, a colour pass, or declaration, permutation and strips.
void drawMesh(QX_DRAW_CONTEXT* c, const QX_VERTEX_LIST_ENTRY* vle, const QX_PRIM_LIST_ENTRY* ple) {
  const uint32_t df = c->drawFlags;
  if (df & QX_DRAW_VECTORS) {
    qxDrawMeshVectors(vle, ple, c, c->pass);
    return;
  }
  if (QX_MESH_DRAW pass = qxColorPassRoutine(df)) {
    pass(vle, ple, c, 0);
    return;
  }
  if (vle->flags & kQxVertexListStreams) return;  // no device buffers to draw from
  qxSetVertexDecl(qxVertexListGetDecl(vle->plain()));
  qxShaderSelectMesh(c, 0);
  qxDrawMeshStrips(vle, ple);
}

}  // namespace

int qxDrawObjectMulti(const QX_OBJECT* object, const QX_MATRIX* const* palettes, const uint32_t* const* hidden,
                      uint32_t passMask, uint32_t drawFlags, uint32_t userValue, int count) {
  if (drawFlags & QX_DRAW_SKIP) return 1;
  if (!object || object->subobjectCount <= 0 || count <= 0 || !palettes) return 0;
  QX_DRAW_CONTEXT* c = &qxDrawContext;
  c->object = object;
  c->passMask = passMask;
  c->drawFlags = drawFlags;
  c->userValue = userValue;
  c->prevMaterial = -1;
  c->prevVertexList = -1;
  const uint32_t mask = passMask == kQxPassAll ? kQxPassAllMask : passMask;

  const QX_SUBOBJECT* subobjects = object->subobjects.get();
  for (int s = 0; s < object->subobjectCount; ++s) {
    const QX_SUBOBJECT& sub = subobjects[s];
    const uint32_t bits = sub.passBits & mask;
    if (!(bits & 0x7) || !(bits & 0x300)) continue;
    c->subobject = s;
    c->subobjectRecord = &sub;
    const QX_MESH* meshes = sub.meshes.get();
    for (int m = 0; m < sub.meshCount; ++m) {
      const QX_MESH& mesh = meshes[m];
      const QX_VERTEX_LIST_ENTRY* vle = qxObjectVertexList(object, mesh.vertexList);
      const QX_PRIM_LIST_ENTRY* ple = qxObjectPrimList(object, mesh.primList);
      c->mesh = m;
      c->meshRecord = &mesh;
      c->node = mesh.node;
      c->material = mesh.material;
      c->materialEntry = qxObjectMaterial(object, mesh.material);
      c->vertexList = mesh.vertexList;
      c->vertexListEntry = vle;
      c->primListEntry = ple;
      c->pass = 0;
      c->repeat = 0;
      do {
        // The material is set up once for all copies.
        qxShaderSetBaseMatrix(nullptr);
        if (!qxMaterialCallbackRun(c)) break;
        if (!(vle->flags & kQxVertexListPlain)) continue;
        for (int k = 0; k < count; ++k) {
          if (!palettes[k]) continue;
          const uint32_t* state = hidden ? hidden[k] : nullptr;
          if (state && (state[mesh.node] & QX_NODE_STATE_HIDDEN)) continue;
          c->palette = palettes[k];
          c->state = state;
          qxShaderSetMeshMatrix(c, 0);
          qxShaderSetSkinPalette(palettes[k]);
          qxShaderSetBoneMatrices(c, 0);
          drawMesh(c, vle, ple);
        }
        c->prevMaterial = c->material;
        c->prevVertexList = c->vertexList;
      } while (c->repeat);
    }
  }
  return 0;
}
