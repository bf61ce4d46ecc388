// Shared by the files of the per-mesh set-up and the colour passes: the
// current mesh's records as the draw context leads to them.
#pragma once
#include <cstdint>

#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"

// The material header of the context's material entry, null when there is
// no entry or it has no header.
inline const QX_MATERIAL* qxCtxMaterial(const QX_DRAW_CONTEXT* ctx) {
  const QX_MATERIAL_ENTRY* e = ctx->materialEntry;
  return e ? e->header.get() : nullptr;
}
// Whether the context's material is drawn with the shader system.
inline bool qxCtxShaded(const QX_DRAW_CONTEXT* ctx) {
  return ctx->materialEntry && (ctx->materialEntry->flags & kQxMaterialShaded) && ctx->materialEntry->header;
}
inline uint32_t qxCtxPassBits(const QX_DRAW_CONTEXT* ctx) {
  return ctx->subobjectRecord ? ctx->subobjectRecord->passBits : 0;
}
// The plain vertex list of the context's entry, null for another kind.
inline const QX_VERTEX_LIST* qxCtxVertexList(const QX_DRAW_CONTEXT* ctx) {
  const QX_VERTEX_LIST_ENTRY* e = ctx->vertexListEntry;
  return e && (e->flags & kQxVertexListPlain) && !(e->flags & kQxVertexListStreams) ? e->plain() : nullptr;
}
// The vertex format word of the current mesh, 0 when its list is not drawable.
inline uint32_t qxCtxVertexFormat(const QX_DRAW_CONTEXT* ctx) {
  const QX_VERTEX_LIST* l = qxCtxVertexList(ctx);
  return l ? l->format : 0;
}

// The skin kind of a vertex format: 0 rigid, 1 skinned without blend
// indices, 2 skinned with them.
inline int qxSkinKind(uint32_t format) {
  if ((format & 0xF000) != 0x7000) return 0;
  return (format & 0x400) ? 2 : 1;
}
