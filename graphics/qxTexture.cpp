/*
 * Creates textures from image data in memory, records them in caller-owned entries and binds them
 * to sampler stages. Creation stores the filter settings, makes the texture either directly or
 * through a DDS image built in memory, and then writes its handle and size into the entry's header
 * bytes. Binding goes the other way, from the handle in the header to the texture, and applies the
 * stored filters on the way. The current list and the keep-filter flag are shared state that the
 * bind functions read. An entry holds its texture until qxTexInfoRelease.
 */
#include "graphics/qxTexture.h"

#include <cstring>
#include <memory>
#include <new>

#include "graphics/qxDevice.h"
#include "graphics/qxTexConvert.h"
#include "platform/plImage.h"

namespace {

// Render thread only.
QX_TEXLIST* currentList;
// While nonzero, qxTextureBind leaves the stage's filters alone; the clamp addressing of a clamped
// layout is still applied.
int keepSamplerFilter;

constexpr uint32_t kMaxStage = 15;

struct FilterKind {
  uint32_t minFilter;
  uint32_t mipFilter;
  uint32_t maxAnisotropy;
};
// Row = filter kind; kind 0 and every kind past the table use row 0.
constexpr FilterKind kFilterKinds[] = {
    {PL_TEXF_POINT, PL_TEXF_NONE, 4},          // 0 and any other
    {PL_TEXF_LINEAR, PL_TEXF_NONE, 1},         // 1
    {PL_TEXF_POINT, PL_TEXF_POINT, 1},         // 2
    {PL_TEXF_POINT, PL_TEXF_LINEAR, 1},        // 3
    {PL_TEXF_LINEAR, PL_TEXF_POINT, 1},        // 4
    {PL_TEXF_LINEAR, PL_TEXF_LINEAR, 1},       // 5
    {PL_TEXF_ANISOTROPIC, PL_TEXF_NONE, 2},    // 6
    {PL_TEXF_ANISOTROPIC, PL_TEXF_POINT, 2},   // 7
    {PL_TEXF_ANISOTROPIC, PL_TEXF_LINEAR, 2},  // 8
    {PL_TEXF_ANISOTROPIC, PL_TEXF_NONE, 4},    // 9
    {PL_TEXF_ANISOTROPIC, PL_TEXF_POINT, 4},   // 10
    {PL_TEXF_ANISOTROPIC, PL_TEXF_LINEAR, 4},  // 11
};
constexpr int kFilterKindCount = sizeof(kFilterKinds) / sizeof(kFilterKinds[0]);

// The header is a plain byte array, so words are copied in and out instead of being read through a
// cast pointer, which would depend on alignment.
uint32_t read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void write32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void write16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Zero means the data are an ordinary image file; any other value marks a library-format image,
// with the layout in bits 8-15.
uint32_t formatWord(const QX_TEXINFO* e) { return read32(e->header + kQxTexHeaderFormat); }

// Makes the texture from an image file in memory and adopts it: its handle
// and size go into the entry.
int createAndAdopt(QX_TEXINFO* entry, const void* data, size_t size, uint32_t usage, PlPool pool) {
  PlBaseTexture* texture = nullptr;
  // On failure the entry is not touched, so it keeps the zero handle its caller has just written.
  if (qxTextureCreateFromMemory(data, size, usage, pool, &texture) < 0) return -1;
  qxTexInfoReadSize(entry, texture);
  return 1;
}

}  // namespace

// The buffer must hold the list header and n entries directly after it, and it stays the caller's.
// With n = 0 the entry pointer is still set, but the count makes qxTexListBind refuse any index.
void qxTexListInit(QX_TEXLIST** out, int n, void* buffer) {
  auto* list = static_cast<QX_TEXLIST*>(buffer);
  list->count = n;
  list->entries = reinterpret_cast<QX_TEXINFO*>(list + 1);
  if (n > 0) {
    std::memset(list->entries, 0, sizeof(QX_TEXINFO) * static_cast<size_t>(n));
    list->entries[0].create[0] = -1;
  }
  *out = list;
}

int qxSetTexList(QX_TEXLIST* list) {
  // The pointer is kept, not the contents, so the list must stay alive while it is current. Null
  // is stored too and clears the current list, even though the result is then -1.
  currentList = list;
  return list ? 1 : -1;
}

QX_TEXLIST* qxGetTexList() { return currentList; }
void qxSetKeepSamplerFilter(int flag) { keepSamplerFilter = flag; }

void qxApplyTexFilter(uint32_t stage, const QX_TEXINFO* e) {
  PlDevice* d = qxGetDevice();
  plDeviceSetSamplerState(d, stage, PL_SAMP_MINFILTER, e->minFilter);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MIPFILTER, e->mipFilter);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MAXANISOTROPY, e->maxAnisotropy);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MAGFILTER, e->magFilter);
}

void qxSetTexAddress(uint32_t stage, uint32_t addressU, uint32_t addressV) {
  PlDevice* d = qxGetDevice();
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSU, addressU);
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSV, addressV);
}

int qxTextureBind(uint32_t stage, const QX_TEXINFO* entry) {
  // The stage is unsigned, so a negative number passed by a caller arrives as a huge one and is
  // refused as well.
  if (stage > kMaxStage) return -1;
  if (!entry) {
    plDeviceSetTexture(qxGetDevice(), stage, nullptr);
    return 1;
  }
  // Filters and addressing are sampler state of the stage, not of the texture. Other layouts leave
  // the address modes as they are, so a clamp set here lasts until other code changes it.
  if (!keepSamplerFilter) qxApplyTexFilter(stage, entry);
  // Only the layout byte counts; the pixel format and the rest may be anything.
  if (((formatWord(entry) >> 8) & 0xFF) == kQxTexLayoutClamp)
    qxSetTexAddress(stage, PL_TADDRESS_CLAMP, PL_TADDRESS_CLAMP);
  // If the header's handle does not lead to a texture, null is bound and the result is still 1.
  plDeviceSetTexture(qxGetDevice(), stage, qxTexInfoTexture(entry));
  return 1;
}

void qxTexListBind(uint32_t stage, int index) {
  const QX_TEXLIST* list = currentList;
  // An index past the list would read beyond the caller's memory: treat it
  // like a negative one.
  if (!list || !list->entries || index < 0 || index >= list->count) {
    qxTextureBind(stage, nullptr);
    return;
  }
  qxTextureBind(stage, &list->entries[index]);
}

void qxTexInfoSetFilter(QX_TEXINFO* e, int filterKind, int magKind) {
  // Kinds are narrowed to 16 bits before the lookup: -1 becomes 65535, lies past the table and
  // uses row 0. The entry keeps the narrowed number, not the row used. Kind 9 gives anisotropic
  // minification, no mip filter and anisotropy 4.
  e->filterKind = static_cast<uint16_t>(filterKind);
  e->magKind = static_cast<uint16_t>(magKind);
  const int row = e->filterKind < kFilterKindCount ? e->filterKind : 0;
  e->minFilter = kFilterKinds[row].minFilter;
  e->mipFilter = kFilterKinds[row].mipFilter;
  e->maxAnisotropy = kFilterKinds[row].maxAnisotropy;
  switch (e->magKind) {
    case 0:
      e->magFilter = PL_TEXF_POINT;
      break;
    case 1:
      e->magFilter = PL_TEXF_LINEAR;
      break;
    case 2:
      e->magFilter = PL_TEXF_ANISOTROPIC;
      break;
    default:  // the mag filter stays as it was
      break;
  }
}

PlBaseTexture* qxTexInfoTexture(const QX_TEXINFO* e) {
  PlResource* r = plResourceFromHandle(read32(e->header + kQxTexHeaderTexture));
  if (!r) return nullptr;
  // The cast is valid just for the three texture types, so a handle to another kind of resource
  // gives null.
  switch (plResourceGetType(r)) {
    case PL_RTYPE_TEXTURE:
    case PL_RTYPE_VOLUMETEXTURE:
    case PL_RTYPE_CUBETEXTURE:
      return static_cast<PlBaseTexture*>(r);
    default:
      return nullptr;
  }
}

// The entry's header must be filled in before the call, because its format word chooses the path.
// In the library-format case data points at the texels that follow the header, and size counts
// those alone. The handle word is overwritten without releasing anything, so an entry that still
// holds a texture must go through qxTexInfoRelease first.
int qxTexInfoCreate(QX_TEXINFO* entry, const void* data, int filterKind, int magKind, int32_t create0,
                    int32_t create1, int32_t create2, size_t size, uint32_t usage, PlPool pool) {
  entry->create[0] = create0;
  entry->create[1] = create1;
  entry->create[2] = create2;
  qxTexInfoSetFilter(entry, filterKind, magKind);
  // The header copy comes from the file: whatever its texture word holds is
  // no texture of ours until one is made.
  write32(entry->header + kQxTexHeaderTexture, 0);

  if (formatWord(entry) == 0) return createAndAdopt(entry, data, size, usage, pool);
  // A library-format image: converted to a DDS file in memory first. Its
  // header and texels come from a file: the size check refuses an image the
  // conversion cannot take (unsupported pixel format, texels shorter than the
  // header claims), and then no texture is made.
  const size_t ddsSize = qxTextureDdsSize(entry->header, size);
  if (ddsSize == 0) return -1;
  std::unique_ptr<uint8_t[]> dds(new (std::nothrow) uint8_t[ddsSize]);
  if (!dds) return -1;
  if (qxTextureToDds(dds.get(), ddsSize, static_cast<const uint8_t*>(data), size, entry->header) == 0)
    return -1;
  // The DDS image is scratch memory, freed on return whether or not creation worked.
  return createAndAdopt(entry, dds.get(), ddsSize, usage, pool);
}

int qxTexInfoCreateManaged(QX_TEXINFO* entry, const void* data, int filterKind, int magKind,
                           int32_t create0, int32_t create1, int32_t create2, size_t size) {
  return qxTexInfoCreate(entry, data, filterKind, magKind, create0, create1, create2, size, 0,
                         PL_POOL_MANAGED);
}

// Asks for the image's resource type first because each type has its own create call. The out
// pointer is written on success alone, and the caller then owns the new texture.
int qxTextureCreateFromMemory(const void* data, size_t size, uint32_t usage, PlPool pool,
                              PlBaseTexture** out) {
  PlDevice* d = qxGetDevice();
  PlImageInfo info;
  if (plFailed(plImageGetInfo(data, size, &info))) return -1;
  switch (info.resourceType) {
    case PL_RTYPE_TEXTURE: {
      PlTexture* t = nullptr;
      if (plFailed(plTextureCreateFromFile(d, data, size, usage, pool, &t))) return -1;
      *out = t;
      return 1;
    }
    case PL_RTYPE_VOLUMETEXTURE: {
      PlVolumeTexture* t = nullptr;
      if (plFailed(plVolumeTextureCreateFromFile(d, data, size, usage, pool, &t))) return -1;
      *out = t;
      return 1;
    }
    case PL_RTYPE_CUBETEXTURE: {
      PlCubeTexture* t = nullptr;
      if (plFailed(plCubeTextureCreateFromFile(d, data, size, usage, pool, &t))) return -1;
      *out = t;
      return 1;
    }
    default:
      return -1;
  }
}

int qxTextureCreateFromMemoryDefault(const void* data, size_t size, PlBaseTexture** out) {
  return qxTextureCreateFromMemory(data, size, 0, PL_POOL_MANAGED, out);
}

void qxTexInfoReadSize(QX_TEXINFO* entry, PlBaseTexture* texture) {
  write32(entry->header + kQxTexHeaderTexture, plResourceHandle(texture));
  uint32_t width = 0, height = 0;
  // A null texture takes the default case and records 0 × 0, as does a failed level query.
  // Otherwise the size of level 0 replaces what the header held; a volume's depth is not recorded.
  switch (texture ? plResourceGetType(texture) : PL_RTYPE_NONE) {
    case PL_RTYPE_TEXTURE: {
      PlSurfaceDesc desc;
      if (plSucceeded(plTextureGetLevelDesc(static_cast<PlTexture*>(texture), 0, &desc))) {
        width = desc.width;
        height = desc.height;
      }
      break;
    }
    case PL_RTYPE_VOLUMETEXTURE: {
      PlVolumeDesc desc;
      if (plSucceeded(plVolumeTextureGetLevelDesc(static_cast<PlVolumeTexture*>(texture), 0, &desc))) {
        width = desc.width;
        height = desc.height;
      }
      break;
    }
    case PL_RTYPE_CUBETEXTURE: {
      PlSurfaceDesc desc;
      if (plSucceeded(plCubeTextureGetLevelDesc(static_cast<PlCubeTexture*>(texture), 0, &desc))) {
        width = desc.width;
        height = desc.height;
      }
      break;
    }
    default:
      break;
  }
  write16(entry->header + kQxTexHeaderWidth, static_cast<uint16_t>(width));
  write16(entry->header + kQxTexHeaderHeight, static_cast<uint16_t>(height));
}

int qxTexInfoRelease(QX_TEXINFO* entry) {
  // The texture is looked up through the handle word, so this must come before that word is
  // cleared. Clearing it keeps later binds from reaching the released texture.
  plRelease(qxTexInfoTexture(entry));
  write32(entry->header + kQxTexHeaderTexture, 0);
  // Puts the create words back to -1, 0, 0, the values qxTexListInit gives entry 0. The filter
  // kinds, the anisotropy and the recorded size stay as they were.
  entry->create[0] = -1;
  entry->create[1] = 0;
  entry->create[2] = 0;
  entry->minFilter = 0;
  entry->magFilter = 0;
  entry->mipFilter = 0;
  return 1;
}
