// The copies of materials and subobjects a prepared object carries: each
// material header with its colour block, logic block, texture entries and
// their filter and LOD records, and each subobject with its meshes and its
// list of values, every slot redirected to the copy. A null destination only
// counts the bytes, so the caller can size the block first.
#include <cstring>

#include "framework/kyRel32.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxShaderKey.h"

namespace {

// Appends copies behind the destination records, or only counts their bytes
// when there is no destination.
class Appender {
 public:
  Appender(uint8_t* base, size_t used) : base_(base), used_(used) {}

  // A copy of n bytes of src; null when only counting.
  void* add(const void* src, size_t n) {
    void* at = base_ ? base_ + used_ : nullptr;
    if (at) std::memcpy(at, src, n);
    used_ += n;
    return at;
  }
  size_t used() const { return used_; }

 private:
  uint8_t* base_;
  size_t used_;
};

template <typename T>
void redirect(Rel32<T>* slot, const void* copy) {
  if (slot) slot->set(static_cast<const T*>(copy));
}

}  // namespace

uint32_t qxMaterialCopy(QX_MATERIAL_ENTRY* dst, const QX_MATERIAL_ENTRY* src, int count) {
  if (count <= 0) return 0;
  Appender out(reinterpret_cast<uint8_t*>(dst), sizeof(QX_MATERIAL_ENTRY) * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const QX_MATERIAL_ENTRY& s = src[i];
    const QX_MATERIAL* h = s.header.get();
    if (!(s.flags & kQxMaterialShaded) || !h) continue;
    bool longHeader = s.flags & kQxMaterialHasProfile;
    auto* hc = static_cast<QX_MATERIAL*>(
        out.add(h, longHeader ? kQxMaterialHeaderBytesLong : kQxMaterialHeaderBytes));
    if (dst) {
      dst[i].flags = longHeader ? kQxMaterialShaded | kQxMaterialHasProfile : kQxMaterialShaded;
      dst[i].header.set(hc);
    }

    // A block an earlier header shares is not copied again.
    void* colorsCopy = nullptr;
    void* logicCopy = nullptr;
    bool colorsFound = false, logicFound = false;
    for (int j = 0; j < i; ++j) {
      const QX_MATERIAL_ENTRY& e = src[j];
      const QX_MATERIAL* eh = e.header.get();
      if (!(e.flags & kQxMaterialShaded) || !eh) continue;
      const QX_MATERIAL* ec = dst ? dst[j].header.get() : nullptr;
      if (!colorsFound && h->colors && eh->colors.pos == h->colors.pos) {
        colorsFound = true;
        colorsCopy = ec ? ec->colors.get() : nullptr;
      }
      if (!logicFound && h->logic && eh->logic.pos == h->logic.pos) {
        logicFound = true;
        logicCopy = ec ? ec->logic.get() : nullptr;
      }
    }
    if (h->colors && !colorsFound) colorsCopy = out.add(h->colors.get(), sizeof(QX_COLOR_BLOCK));
    if (h->logic && !logicFound) logicCopy = out.add(h->logic.get(), sizeof(QX_LOGIC_BLOCK));
    if (hc) {
      if (h->colors) redirect(&hc->colors, colorsCopy);
      if (h->logic) redirect(&hc->logic, logicCopy);
    }

    const QX_TEXTURE_ENTRY* tex = h->textures.get();
    int n = tex && h->textureCount > 0 ? h->textureCount : 0;
    if (n == 0) continue;
    auto* tc = static_cast<QX_TEXTURE_ENTRY*>(out.add(tex, sizeof(QX_TEXTURE_ENTRY) * static_cast<size_t>(n)));
    if (hc) redirect(&hc->textures, tc);
    for (int k = 0; k < n; ++k) {
      if (tex[k].filter) {
        void* c = out.add(tex[k].filter.get(), sizeof(QX_TEXTURE_FILTER));
        if (tc) redirect(&tc[k].filter, c);
      }
      if (tex[k].lod) {
        void* c = out.add(tex[k].lod.get(), sizeof(QX_TEXTURE_LOD));
        if (tc) redirect(&tc[k].lod, c);
      }
    }
  }
  return static_cast<uint32_t>(out.used());
}

uint32_t qxSubobjectCopy(QX_SUBOBJECT* dst, const QX_SUBOBJECT* src, int count) {
  if (count <= 0) return 0;
  Appender out(reinterpret_cast<uint8_t*>(dst), sizeof(QX_SUBOBJECT) * static_cast<size_t>(count));
  if (dst) std::memcpy(dst, src, sizeof(QX_SUBOBJECT) * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const QX_SUBOBJECT& s = src[i];
    int meshes = s.meshes && s.meshCount > 0 ? s.meshCount : 0;
    void* mc = meshes ? out.add(s.meshes.get(), sizeof(QX_MESH) * static_cast<size_t>(meshes)) : nullptr;
    int values = s.values && s.valueCount > 0 ? s.valueCount : 0;
    void* vc = values ? out.add(s.values.get(), sizeof(uint32_t) * static_cast<size_t>(values)) : nullptr;
    if (dst) {
      if (meshes) redirect(&dst[i].meshes, mc);
      if (values) redirect(&dst[i].values, vc);
    }
  }
  return static_cast<uint32_t>(out.used());
}
