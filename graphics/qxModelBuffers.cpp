// Preparing model objects for drawing: the copy of an object's records into
// one buffer with its device objects, preparation in place, release, and the
// per-mesh declaration.
#include "graphics/qxModelBuffers.h"

#include <cstring>
#include <unordered_map>

#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxVertexFormat.h"

namespace {
uint32_t qxMaterialCopy(QX_MATERIAL_ENTRY* destination, const QX_MATERIAL_ENTRY* source, int count);
uint32_t qxSubobjectCopy(QX_SUBOBJECT* destination, const QX_SUBOBJECT* source, int count);
PlVertexDecl* qxVertexListDecl(const QX_VERTEX_LIST_ENTRY* entry, int skinning);

// Lays records out one after the other from a base; with a null base only
// the sizes are added up. The sum is kept in 64 bits: records that many
// entries share are copied once per entry, so a small file can ask for more
// than 4 GiB (the measure then says so instead of wrapping).
struct Layout {
  uint8_t* base;
  uint64_t used = 0;

  template <typename T = uint8_t>
  T* take(uint32_t bytes, uint32_t align = 4) {
    used = (used + align - 1) & ~uint64_t{align - 1};
    uint8_t* p = base ? base + used : nullptr;
    used += bytes;
    return reinterpret_cast<T*>(p);
  }
  // Copies bytes from src (when writing) and returns the copy.
  template <typename T>
  T* copy(const T* src, uint32_t bytes, uint32_t align = 4) {
    T* p = take<T>(bytes, align);
    if (p && src && bytes) std::memcpy(p, src, bytes);
    return p;
  }
};

bool isSkinned(uint32_t format) { return (format & QX_VF_SKIN_MASK) == QX_VF_SKINNED; }

template <typename T>
T* fromHandle(uint32_t h) {
  return static_cast<T*>(plResourceFromHandle(h));
}

// A managed write-only vertex buffer of `bytes`, filled from data when given.
uint32_t makeVertexBuffer(uint32_t bytes, const void* data) {
  PlVertexBuffer* vb = nullptr;
  if (!plSucceeded(plDeviceCreateVertexBuffer(qxGetDevice(), bytes, PL_USAGE_WRITEONLY, 0, PL_POOL_MANAGED, &vb)) ||
      !vb)
    return 0;
  if (data) {
    void* p = nullptr;
    if (plSucceeded(plVertexBufferLock(vb, 0, 0, &p, 0)) && p) {
      std::memcpy(p, data, bytes);
      plVertexBufferUnlock(vb);
    }
  }
  return plResourceHandle(vb);
}

uint32_t makeIndexBuffer(const uint16_t* indices, uint32_t count) {
  PlIndexBuffer* ib = nullptr;
  if (!plSucceeded(plDeviceCreateIndexBuffer(qxGetDevice(), count * 2, PL_USAGE_WRITEONLY, PL_FMT_INDEX16,
                                             PL_POOL_MANAGED, &ib)) ||
      !ib)
    return 0;
  void* p = nullptr;
  if (indices && plSucceeded(plIndexBufferLock(ib, 0, 0, &p, 0)) && p) {
    std::memcpy(p, indices, count * 2u);
    plIndexBufferUnlock(ib);
  }
  return plResourceHandle(ib);
}

// The device objects of a plain list whose data is `data`.
void makeListObjects(const QX_VERTEX_LIST_ENTRY* entry, QX_VERTEX_LIST* list, const uint8_t* data,
                     uint32_t flags) {
  const uint32_t bytes = list->stride * list->count;
  if (isSkinned(list->format)) {
    if (flags & QX_PREPARE_NO_SKIN_BUFFERS) return;
    const bool written = flags & QX_PREPARE_SKIN_WRITTEN;
    const uint32_t stride = written ? (list->stride >= 12 ? list->stride - 12 : 0) : list->stride;
    list->vertexBuffer = makeVertexBuffer(stride * list->count, written ? nullptr : data);
    list->listFlags |= kQxListOwned | kQxListOwnedLow;
    list->vertexDecl = plResourceHandle(qxVertexListDecl(entry, written ? 0 : 1));
    return;
  }
  list->vertexBuffer = makeVertexBuffer(bytes, data);
  list->listFlags |= kQxListOwned | kQxListOwnedLow;
  list->skinWord = 0;
  list->vertexDecl = plResourceHandle(qxVertexListDecl(entry, 0));
}

bool isStream(const QX_VERTEX_LIST_ENTRY& e) { return (e.flags & kQxVertexListStreams) != 0; }
bool isPlain(const QX_VERTEX_LIST_ENTRY& e) { return !isStream(e) && (e.flags & kQxVertexListPlain); }

void copyVertexLists(Layout& L, QX_OBJECT* dst, const QX_OBJECT* src, uint32_t flags) {
  const int n = src->vertexListCount > 0 ? src->vertexListCount : 0;
  auto* entries = L.take<QX_VERTEX_LIST_ENTRY>(8u * n);
  if (dst) dst->vertexLists.set(entries);
  const QX_VERTEX_LIST_ENTRY* srcEntries = src->vertexLists.get();
  for (int i = 0; i < n; ++i) {
    const QX_VERTEX_LIST_ENTRY& se = srcEntries[i];
    QX_VERTEX_LIST_ENTRY* de = entries ? &entries[i] : nullptr;
    if (de) *de = {se.flags, 0};
    if (isStream(se)) {
      const QX_STREAM_LIST* s = se.streams();
      QX_STREAM_LIST* d = L.copy(s, sizeof(QX_STREAM_LIST));
      if (de) kyRelStore(&de->list, d);
      for (const QX_VERTEX_STREAM& st : s->stream) {
        const uint32_t bytes = st.elementSize * st.count;
        uint8_t* data = L.copy(st.data.get(), st.data ? bytes : 0);
        if (d) d->stream[&st - s->stream].data.set(st.data ? data : nullptr);
      }
      continue;
    }
    if (!isPlain(se)) continue;
    const QX_VERTEX_LIST* s = se.plain();
    QX_VERTEX_LIST* d = L.copy(s, sizeof(QX_VERTEX_LIST));
    if (de) kyRelStore(&de->list, d);
    if (d) {
      d->data.set(nullptr);
      d->vertexBuffer = d->vertexDecl = 0;
      d->listFlags = 0;
    }
    const uint32_t palette = s->paletteCount > 0 ? static_cast<uint32_t>(s->paletteCount) : 0u;
    int32_t* indices = L.copy(s->paletteIndices.get(), s->paletteIndices ? 4u * palette : 0u);
    if (d) d->paletteIndices.set(s->paletteIndices ? indices : nullptr);
    const uint32_t bytes = s->stride * s->count;
    const uint8_t* data = s->data.get();
    const bool skinned = isSkinned(s->format);
    if (skinned || !(flags & QX_PREPARE_NO_RIGID_COPY)) {
      uint8_t* copy = L.copy(data, data ? bytes : 0);
      if (d) d->data.set(data ? copy : nullptr);
    }
    if (d) makeListObjects(de, d, data, flags);
  }
}

void copyPrimLists(Layout& L, QX_OBJECT* dst, const QX_OBJECT* src) {
  const int n = src->primListCount > 0 ? src->primListCount : 0;
  auto* entries = L.take<QX_PRIM_LIST_ENTRY>(8u * n);
  if (dst) dst->primLists.set(entries);
  const QX_PRIM_LIST_ENTRY* srcEntries = src->primLists.get();
  for (int i = 0; i < n; ++i) {
    const QX_PRIM_LIST_ENTRY& se = srcEntries[i];
    QX_PRIM_LIST_ENTRY* de = entries ? &entries[i] : nullptr;
    if (de) *de = {se.flags, {0}};
    // Lists of the other kinds have index layouts of their own that nothing
    // here draws: the copy leaves their slot empty.
    if (!(se.flags & kQxPrimListStrips)) continue;
    const QX_PRIM_LIST* s = se.list.get();
    QX_PRIM_LIST* d = L.copy(s, sizeof(QX_PRIM_LIST));
    uint16_t* lengths = L.copy(s->stripLengths.get(), 2u * s->stripCount);
    uint16_t* indices = L.copy(s->indices.get(), 2u * s->indexCount);
    L.take(0);  // pad to 4
    if (!d) continue;
    de->list.set(d);
    d->stripLengths.set(lengths);
    d->indices.set(indices);
    d->indexBuffer = makeIndexBuffer(indices, s->indexCount);
    d->flags |= kQxListOwned;
    de->flags |= kQxPrimListBuffered;
  }
}

// A measure as the 32-bit result: UINT32_MAX when it does not fit.
uint32_t measured(uint64_t bytes) { return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : UINT32_MAX; }

uint32_t prepareCopy(uint8_t* base, const QX_OBJECT* src, uint32_t flags) {
  Layout L{base};
  QX_OBJECT* dst = L.copy(src, sizeof(QX_OBJECT), 16);

  const int mc = src->materialCount > 0 ? src->materialCount : 0;
  auto* materials = L.take<QX_MATERIAL_ENTRY>(0);
  L.used += qxMaterialCopy(materials, src->materials.get(), mc);
  if (dst) dst->materials.set(mc ? materials : nullptr);

  copyVertexLists(L, dst, src, flags);
  copyPrimLists(L, dst, src);

  const int nc = src->nodeCount > 0 ? src->nodeCount : 0;
  QX_NODE* nodes = L.copy(src->nodes.get(), sizeof(QX_NODE) * nc, 16);
  if (dst) dst->nodes.set(nc ? nodes : nullptr);

  const int sc = src->subobjectCount > 0 ? src->subobjectCount : 0;
  auto* subobjects = L.take<QX_SUBOBJECT>(0);
  L.used += qxSubobjectCopy(subobjects, src->subobjects.get(), sc);
  if (dst) dst->subobjects.set(sc ? subobjects : nullptr);
  return L.used < UINT32_MAX ? static_cast<uint32_t>(L.used) : 0;
}

// Lists that already own device objects keep them: preparing an object a
// second time must not leak the first set.
void prepareInPlace(QX_OBJECT* object, uint32_t flags) {
  QX_VERTEX_LIST_ENTRY* vl = object->vertexLists.get();
  for (int i = 0; i < object->vertexListCount; ++i) {
    if (!isPlain(vl[i])) continue;
    QX_VERTEX_LIST* list = vl[i].plain();
    if (list->listFlags & kQxListOwned) continue;
    makeListObjects(&vl[i], list, list->data.get(), flags);
  }
  QX_PRIM_LIST_ENTRY* pl = object->primLists.get();
  for (int i = 0; i < object->primListCount; ++i) {
    if (!(pl[i].flags & kQxPrimListStrips)) continue;
    QX_PRIM_LIST* list = pl[i].list.get();
    if (list->flags & kQxListOwned) continue;
    list->indexBuffer = makeIndexBuffer(list->indices.get(), list->indexCount);
    list->flags |= kQxListOwned;
    pl[i].flags |= kQxPrimListBuffered;
  }
}

}  // namespace

// ---- material and subobject copies ----------------------------------------------------

namespace {
// Copies count material entries with their headers, colour, logic and
// texture blocks (blocks shared between headers stay shared); entries without
// the shader flag are left as the destination holds them. Null destination:
// measures. Returns the bytes used from the destination on (UINT32_MAX when
// they do not fit in 32 bits).
uint32_t qxMaterialCopy(QX_MATERIAL_ENTRY* dst, const QX_MATERIAL_ENTRY* src, int count) {
  Layout L{reinterpret_cast<uint8_t*>(dst)};
  L.take(8u * static_cast<uint32_t>(count));
  // The first shader entry whose header uses a block, by the block's slot:
  // a later header with the same block shares that entry's copy instead of
  // copying it again. Kept in maps, as a file may hold many thousands of
  // entries.
  std::unordered_map<uint32_t, int> colorsFirst, logicFirst;
  auto findEarlier = [](std::unordered_map<uint32_t, int>& first, uint32_t slot, int i) {
    return first.try_emplace(slot, i).first->second;
  };
  for (int i = 0; i < count; ++i) {
    const QX_MATERIAL_ENTRY& se = src[i];
    if (!(se.flags & kQxMaterialShaded)) {
      if (dst) dst[i] = {se.flags, {0}};
      continue;
    }
    const bool longHeader = se.flags & kQxMaterialHasProfile;
    const QX_MATERIAL* sh = se.header.get();
    QX_MATERIAL* dh = L.copy(sh, longHeader ? kQxMaterialHeaderBytesLong : kQxMaterialHeaderBytes);
    if (dst) {
      dst[i].flags = longHeader ? (kQxMaterialShaded | kQxMaterialHasProfile) : kQxMaterialShaded;
      dst[i].header.set(dh);
    }
    const int jc = sh->colors ? findEarlier(colorsFirst, sh->colors.pos, i) : i;
    QX_COLOR_BLOCK* colors = jc != i ? (dst ? dst[jc].header->colors.get() : nullptr)
                                     : L.copy(sh->colors.get(), sh->colors ? 76u : 0u);
    const int jl = sh->logic ? findEarlier(logicFirst, sh->logic.pos, i) : i;
    QX_LOGIC_BLOCK* logic = jl != i ? (dst ? dst[jl].header->logic.get() : nullptr)
                                    : L.copy(sh->logic.get(), sh->logic ? 28u : 0u);
    if (dh) {
      dh->colors.set(sh->colors ? colors : nullptr);
      dh->logic.set(sh->logic ? logic : nullptr);
    }
    const uint32_t tc = sh->textureCount > 0 && sh->textures ? static_cast<uint32_t>(sh->textureCount) : 0u;
    QX_TEXTURE_ENTRY* tex = L.copy(sh->textures.get(), 64u * tc);
    if (dh) dh->textures.set(tc ? tex : nullptr);
    for (uint32_t t = 0; t < tc; ++t) {
      const QX_TEXTURE_ENTRY& st = sh->textures.get()[t];
      QX_TEXTURE_FILTER* f = L.copy(st.filter.get(), st.filter ? 8u : 0u);
      QX_TEXTURE_LOD* lod = L.copy(st.lod.get(), st.lod ? 8u : 0u);
      if (tex) {
        tex[t].filter.set(st.filter ? f : nullptr);
        tex[t].lod.set(st.lod ? lod : nullptr);
      }
    }
  }
  return measured(L.used);
}

// Copies count subobjects, then each one's meshes and value list. Null
// destination: measures. Returns the bytes used (UINT32_MAX when they do not
// fit in 32 bits).
uint32_t qxSubobjectCopy(QX_SUBOBJECT* dst, const QX_SUBOBJECT* src, int count) {
  Layout L{reinterpret_cast<uint8_t*>(dst)};
  L.take(20u * static_cast<uint32_t>(count));
  if (dst && count > 0) std::memcpy(dst, src, 20u * static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    const QX_SUBOBJECT& s = src[i];
    const uint32_t meshes = s.meshCount > 0 ? static_cast<uint32_t>(s.meshCount) : 0u;
    const uint32_t values = s.valueCount > 0 && s.values ? static_cast<uint32_t>(s.valueCount) : 0u;
    QX_MESH* m = L.copy(s.meshes.get(), 40u * meshes);
    uint32_t* v = L.copy(s.values.get(), 4u * values);
    if (dst) {
      dst[i].meshes.set(meshes ? m : nullptr);
      dst[i].values.set(values ? v : nullptr);
    }
  }
  return measured(L.used);
}
}  // namespace

// ---- preparation and release -------------------------------------------------------------

uint32_t qxObjectPrepareSize(const QX_OBJECT* source, uint32_t flags) { return prepareCopy(nullptr, source, flags); }

uint32_t qxObjectPrepare(void* destination, const QX_OBJECT* source, uint32_t flags) {
  if (destination == source) {
    prepareInPlace(const_cast<QX_OBJECT*>(source), flags);
    return 0;
  }
  return prepareCopy(static_cast<uint8_t*>(destination), source, flags);
}

void qxObjectReleaseBuffers(QX_OBJECT* object) {
  QX_VERTEX_LIST_ENTRY* vl = object->vertexLists.get();
  for (int i = 0; i < object->vertexListCount; ++i) {
    if (!isPlain(vl[i])) continue;
    QX_VERTEX_LIST* list = vl[i].plain();
    if (!list || !(list->listFlags & kQxListOwned)) continue;
    if (list->vertexBuffer) plRelease(fromHandle<PlResource>(list->vertexBuffer));
    qxVertexDeclRelease(fromHandle<PlVertexDecl>(list->vertexDecl));
    list->vertexBuffer = list->vertexDecl = 0;
    list->listFlags &= ~(kQxListOwned | kQxListOwnedLow);
  }
  QX_PRIM_LIST_ENTRY* pl = object->primLists.get();
  for (int i = 0; i < object->primListCount; ++i) {
    if (!(pl[i].flags & kQxPrimListStrips)) continue;
    QX_PRIM_LIST* list = pl[i].list.get();
    if (!list || !(list->flags & kQxListOwned)) continue;
    if (list->indexBuffer) plRelease(fromHandle<PlResource>(list->indexBuffer));
    list->indexBuffer = 0;
    list->flags &= ~kQxListOwned;
    pl[i].flags &= ~kQxPrimListBuffered;
  }
}

// ---- declarations ----------------------------------------------------------------------------

namespace {
// The declaration of a vertex-list entry (one more cache reference), or null
// when the entry is not a plain list.
PlVertexDecl* qxVertexListDecl(const QX_VERTEX_LIST_ENTRY* entry, int skinning) {
  if (!entry || !isPlain(*entry)) return nullptr;
  return qxVertexDeclGet(entry->plain()->format, skinning);
}
}  // namespace

PlVertexDecl* qxVertexListGetDecl(const QX_VERTEX_LIST* list) { return fromHandle<PlVertexDecl>(list->vertexDecl); }
PlVertexBuffer* qxVertexListGetBuffer(const QX_VERTEX_LIST* list) {
  return fromHandle<PlVertexBuffer>(list->vertexBuffer);
}
PlIndexBuffer* qxPrimListGetBuffer(const QX_PRIM_LIST* list) { return fromHandle<PlIndexBuffer>(list->indexBuffer); }

int qxStreamListDeclIndex(const QX_STREAM_LIST* list) {
  const uint32_t first = list->stream[0].kind;
  bool normal = first == 3 || first == 0x403 || first == 0x1003;
  bool colour = false;
  int sets = 0;
  for (int i = 1; i < 4; ++i) {
    const uint32_t k = list->stream[i].kind;
    if (k == 2) normal = true;
    if (k == 8) colour = true;
    if (k == 0x20) sets += 1;
    if (k == 0x60) sets += 2;
    if (k == 0x40) sets += i == 2 ? 2 : i == 3 ? 1 : 0;
  }
  if (sets > 2) sets = 2;
  static const int withNormal[3] = {QX_DECL_P_N, QX_DECL_P_N_UV, QX_DECL_P_N_UV2};
  static const int withColour[3] = {QX_DECL_P_C, QX_DECL_P_C_UV, QX_DECL_P_C_UV2};
  static const int plain[3] = {QX_DECL_P, QX_DECL_P_UV, QX_DECL_P_UV2};
  return normal ? withNormal[sets] : colour ? withColour[sets] : plain[sets];
}

void qxVertexListSelectDecl(const QX_VERTEX_LIST_ENTRY* entry) {
  if (isPlain(*entry)) {
    if (PlVertexDecl* decl = qxVertexListGetDecl(entry->plain())) {
      qxSetVertexDecl(decl);
      return;
    }
  } else if (isStream(*entry)) {
    qxPrimSelectDecl(qxStreamListDeclIndex(entry->streams()));
  }
  plDeviceSetVertexShader(qxGetDevice(), nullptr);
  plDeviceSetPixelShader(qxGetDevice(), nullptr);
}
