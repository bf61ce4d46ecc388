// The permutation of a model mesh: derived from its material, the draw's
// flags and user value, its subobject's pass bits and its vertex format.
#include "graphics/qxShaderMesh.h"

#include "graphics/qxShaderMatrix.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxShaderTable.h"

namespace {

// Yields the vertex format only for a list flagged plain and not flagged as streams. A missing
// list, or one carrying both flags, gives 0, so plain() is not called on them.
uint32_t formatOf(const QX_VERTEX_LIST_ENTRY* vle) {
  if (!vle || !(vle->flags & kQxVertexListPlain) || (vle->flags & kQxVertexListStreams)) return 0;
  return vle->plain()->format;
}

}  // namespace

int qxShaderMeshState(QX_SHADER_STATE* state, const QX_DRAW_CONTEXT* c, int mode) {
  const uint32_t passBits = c->subobjectRecord ? c->subobjectRecord->passBits : 0;
  const int r = qxShaderStateFromMaterial(state, c->materialEntry, c->drawFlags, c->userValue, passBits,
                                          formatOf(c->vertexListEntry));
  // Done after the derivation, so that its result cannot overwrite the override, and before the
  // caller packs the state into a key.
  if (mode == 1) state->VTX_TFM_MODE = 0;
  return r;
}

QX_SHADER_ENTRY* qxShaderSelectMesh(QX_DRAW_CONTEXT* c, int mode) {
  QX_SHADER_STATE state;
  const int derived = qxShaderMeshState(&state, c, mode);
  ShaderKey key;
  qxShaderKeyPack(&key, &state);
  int changed = 0;
  QX_SHADER_ENTRY* entry = qxShaderSelectKey(key, c->drawFlags, &changed);
  // Any nonzero derivation result still leaves the selected shaders bound, but no material
  // constants follow. A null entry means the fallback was bound, and there are no handles to send
  // through.
  if (!entry || derived != 0) return entry;
  if (!changed && c->material == c->prevMaterial && !c->force) return entry;

  // These values are sent as they stand when no hook is installed: opaque black colours and
  // shininess 1. A hook may overwrite any part of them.
  QX_MATERIAL_UPLOAD upload = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f};
  if (qxMeshHooks().materialUpload) qxMeshHooks().materialUpload(&upload);
  const QX_MATERIAL* header = c->materialEntry->header.get();
  // One level for every entry the kind walk can reach: one per kind, so the
  // levels of user textures 5-8 (entries 16-19 of a material with every
  // kind) are sent too.
  float levels[kQxTextureKindCount];
  uint32_t levelCount = 0;
  const QX_TEXTURE_ENTRY* textures = header->textures.get();
  if (textures)
    for (int i = 0; i < header->textureCount && levelCount < kQxTextureKindCount; ++i)
      levels[levelCount++] = textures[i].level;
  qxShaderSetMaterialConstants(entry, &upload, header->kindSummary, levels, levelCount,
                               qxShaderMatrices.textureCount);
  return entry;
}

int qxShaderRequestObject(const QX_OBJECT* object, uint32_t drawFlags, uint32_t userValue) {
  int count = 0;
  const QX_SUBOBJECT* subobjects = object->subobjects.get();
  for (int s = 0; s < object->subobjectCount; ++s) {
    const QX_SUBOBJECT& sub = subobjects[s];
    // A subobject needs at least one of the three low bits and at least one of bits 8 and 9. For
    // example 0x101 goes on, while 0x007 is skipped.
    if (!(sub.passBits & 0x7) || !(sub.passBits & 0x300)) continue;
    const QX_MESH* meshes = sub.meshes.get();
    for (int k = 0; k < sub.meshCount; ++k) {
      QX_SHADER_STATE state;
      if (qxShaderStateFromMaterial(&state, qxObjectMaterial(object, meshes[k].material), drawFlags, userValue,
                                    sub.passBits, formatOf(qxObjectVertexList(object, meshes[k].vertexList))) < 0)
        return -1;
      if (qxShaderRequestState(&state) < 0) return -1;
      // Drawing with mode 1 clears this same field, which gives a different key. Without this
      // second request that key could be missing from the table and the draw would take the
      // fallback.
      if (state.VTX_TFM_MODE != 0) {
        state.VTX_TFM_MODE = 0;
        if (qxShaderRequestState(&state) < 0) return -1;
      }
    }
  }
  // This is the size of the whole table, including the standard set and earlier requests, not the
  // number added for this object.
  count = static_cast<int>(qxShaderTotalCount());
  return count;
}
