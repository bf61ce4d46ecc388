/*
 * Builds render targets from parameters kept in a registry. Setup writes an entry and hands it to
 * build, which fills the record from that entry alone, so the reset walks can drop and remake the
 * device objects without asking the callers again. Game-thread calls pack their arguments into a
 * request, and its handler runs the same setup or destroy code. The back-buffer record stays
 * outside the registry, so the reset walks do not reach it and its own init and release calls have
 * to.
 */
#include "framework/kyRenderTarget.h"

#include <algorithm>
#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyDevice.h"
#include "framework/kyMalloc.h"

KY_RENDER_TARGET kyMainTarget{};
KY_RENDER_TARGET kyScreenTarget{};
KY_RENDER_TARGET kyDefaultTarget{};

namespace {

// Live entries fill indices 0 to gRegistryCount - 1 without gaps; what lies beyond is stale.
KY_RENDER_TARGET_ENTRY gRegistry[kKyRenderTargetRegistrySize];
int gRegistryCount = 0;

constexpr uint32_t kRequestCreate = 14;
constexpr uint32_t kRequestRelease = 15;

// Parameters of request 14.
struct TargetCreateParams {
  KY_RENDER_TARGET* record;
  int32_t width, height, count, depthFormat;
  uint32_t creationFlags;
  PlFormat formats[kKyRenderTargetTextures];
};
static_assert(sizeof(TargetCreateParams) <= kKyRenderRequestParamBytes);

int findEntry(const KY_RENDER_TARGET* rt) {
  for (int i = 0; i < gRegistryCount; ++i)
    if (gRegistry[i].record == rt) return i;
  return -1;
}

// Takes the pointer by reference so that the slot itself becomes null. Releasing a record twice,
// as a release-all followed by a recreate does, then finds nothing left to release.
template <typename T>
void releaseSlot(T*& slot) {
  if (slot) plRelease(slot);
  slot = nullptr;
}

// Gives back every device object of the record; the other fields stay.
void releaseObjects(KY_RENDER_TARGET* rt) {
  releaseSlot(rt->depth);
  for (PlSurface*& s : rt->surface) releaseSlot(s);
  for (PlTexture*& t : rt->texture) releaseSlot(t);
  // KY_RT_ALLOCATED has to survive, since destroy tests it after this call: flags 0x8025 become
  // 0x8000.
  rt->flags &= ~(KY_RT_COLOR_MASK | KY_RT_HAS_DEPTH);
}

// Clears the record (keeping the allocation mark) and makes its device
// objects from the entry's parameters.
void build(KY_RENDER_TARGET* rt, const KY_RENDER_TARGET_ENTRY& e) {
  uint32_t allocated = rt->flags & KY_RT_ALLOCATED;
  // This wipes the object pointers without releasing them, so a record that still holds objects
  // must go through releaseObjects first.
  std::memset(rt, 0, sizeof *rt);
  rt->flags = allocated;
  rt->width = e.width;
  rt->height = e.height;
  rt->count = e.count;
  rt->aspect = e.height != 0 ? float(e.width) / float(e.height) : 0.0f;
  PlDevice* dev = kyDevice();
  // Without a device the record still gets its size and count, and its entry stays registered, so
  // a later recreate can make the objects.
  if (!dev) return;
  const auto w = static_cast<uint32_t>(e.width), h = static_cast<uint32_t>(e.height);
  if (e.depthFormat != kKyNoDepth) {
    if (plFailed(plDeviceCreateDepthStencilSurface(dev, w, h, static_cast<PlFormat>(e.depthFormat), 0, 0, true,
                                                   &rt->depth)))
      rt->depth = nullptr;
    rt->flags |= KY_RT_HAS_DEPTH;
  }
  for (int i = 0; i < e.count; ++i) {
    // With count 3 and creation flags 5, slots 0 and 2 are made and slot 1 stays null; if both
    // succeed, the colour bits in flags are 5 as well.
    if (!(e.creationFlags & (1u << i))) continue;
    PlTexture* tex = nullptr;
    if (plFailed(plDeviceCreateTexture(dev, w, h, 1, PL_USAGE_RENDERTARGET, e.formats[i], PL_POOL_DEFAULT, &tex)))
      continue;
    PlSurface* surf = nullptr;
    if (plFailed(plTextureGetSurfaceLevel(tex, 0, &surf))) {
      // Texture and surface are stored together or not at all, so a set colour bit means both
      // slots are filled.
      plRelease(tex);
      continue;
    }
    rt->texture[i] = tex;
    rt->surface[i] = surf;
    rt->flags |= 1u << i;
  }
}

void removeEntries(const KY_RENDER_TARGET* rt) {
  for (int i = 0; i < gRegistryCount;) {
    // The last entry fills the hole and i stays put, so the moved entry is checked too. Removal
    // therefore changes the registry order.
    if (gRegistry[i].record == rt) gRegistry[i] = gRegistry[--gRegistryCount];
    else ++i;
  }
}

void onCreateRequest(KY_RENDER_REQUEST* req) {
  auto p = kyRenderRequestParams<TargetCreateParams>(req);
  kyRenderTargetSetup(p.record, p.width, p.height, p.count, p.formats, p.depthFormat, p.creationFlags);
  kyRenderRequestComplete(req);
}

void onReleaseRequest(KY_RENDER_REQUEST* req) {
  KY_RENDER_TARGET* rt = kyRenderRequestParams<KY_RENDER_TARGET*>(req);
  // The hook needs the texture pointers, which destroy clears or frees along with the record, so
  // it runs first.
  if (const auto forget = kyRenderRequestHooks().forgetTexture; forget && rt)
    for (PlTexture* t : rt->texture)
      if (t) forget(t);
  kyRenderTargetDestroy(rt);
  kyRenderRequestComplete(req);
}

}  // namespace

KY_RENDER_TARGET* kyRenderTargetSetup(KY_RENDER_TARGET* rt, int32_t width, int32_t height, int32_t count,
                                      const PlFormat* formats, int32_t depthFormat, uint32_t creationFlags) {
  // Null formats pass only with count 0, where the copy below reads nothing.
  if (count < 0 || count > kKyRenderTargetColors || (count > 0 && !formats)) {
    kyDebugPrintf("kyRenderTargetSetup: %d colour surfaces asked for, 0 to %d possible\n", count,
                  kKyRenderTargetColors);
    return nullptr;
  }
  KY_RENDER_TARGET_ENTRY e{};
  e.width = width;
  e.height = height;
  e.count = count;
  e.depthFormat = depthFormat;
  e.creationFlags = creationFlags;
  std::fill(std::begin(e.formats), std::end(e.formats), PL_FMT_UNKNOWN);
  std::copy(formats, formats + count, e.formats);

  // A record set up again keeps its one entry; its old objects go first.
  int index = rt ? findEntry(rt) : -1;
  // A record that is already registered reuses its entry, so it can be set up again even when the
  // registry is full.
  if (index < 0 && gRegistryCount == kKyRenderTargetRegistrySize) {
    kyDebugPrintf("kyRenderTargetSetup: the registry of %d render targets is full; target refused\n",
                  kKyRenderTargetRegistrySize);
    return nullptr;
  }
  if (!rt) {
    rt = static_cast<KY_RENDER_TARGET*>(kyHeapAlloc(kyAlignUp(sizeof(KY_RENDER_TARGET), 64), 0));
    if (!rt) {
      kyDebugPrintf("kyRenderTargetSetup: no memory for a render-target record\n");
      return nullptr;
    }
    // The flags are the one field build reads before it clears the record, so only they need a
    // value in the fresh memory.
    rt->flags = KY_RT_ALLOCATED;
  } else if (index >= 0) {
    releaseObjects(rt);
  } else {
    rt->flags = 0;  // a caller's record starts clean
  }
  // The count grows only after every refusal is past, so a failed setup leaves no entry behind.
  if (index < 0) index = gRegistryCount++;
  e.record = rt;
  gRegistry[index] = e;
  build(rt, e);
  return rt;
}

void kyRenderTargetDestroy(KY_RENDER_TARGET* rt) {
  if (!rt) return;
  // The entry goes before the memory does; otherwise the next reset would walk into a freed
  // record.
  removeEntries(rt);
  releaseObjects(rt);
  if (rt->flags & KY_RT_ALLOCATED) {
    kyHeapFree(rt);
    return;
  }
  std::memset(rt, 0, sizeof *rt);
}

PlTexture* kyRenderTargetTexture(const KY_RENDER_TARGET* rt, int32_t index) {
  if (!rt) return nullptr;
  if (index < 0 || index >= rt->count) return rt->texture[kKyRenderTargetDepthTexture];
  return rt->texture[index];
}

void kyRenderTargetsReleaseAll() {
  for (int i = 0; i < gRegistryCount; ++i) releaseObjects(gRegistry[i].record);
}

void kyRenderTargetsRecreate() {
  // In place: the entries stay as they are, only the objects are made again.
  for (int i = 0; i < gRegistryCount; ++i) {
    KY_RENDER_TARGET* rt = gRegistry[i].record;
    releaseObjects(rt);
    build(rt, gRegistry[i]);
  }
}

void kyBackBufferTargetInit(int32_t displayWidth, int32_t displayHeight) {
  // Gives back surfaces held from an earlier init before their pointers are overwritten.
  kyBackBufferTargetRelease();
  KY_RENDER_TARGET& d = kyDefaultTarget;
  d.flags = KY_RT_HAS_DEPTH;
  d.count = 1;
  d.width = displayWidth;
  d.height = displayHeight;
  d.aspect = displayHeight != 0 ? float(displayWidth) / float(displayHeight) : 0.0f;
  PlDevice* dev = kyDevice();
  if (!dev) return;
  if (plFailed(plDeviceGetRenderTarget(dev, 0, &d.surface[0]))) d.surface[0] = nullptr;
  if (plFailed(plDeviceGetDepthStencilSurface(dev, &d.depth))) d.depth = nullptr;
  if (d.surface[0]) plDeviceSetRenderTarget(dev, 0, d.surface[0]);
  plDeviceSetDepthStencilSurface(dev, d.depth);
}

void kyBackBufferTargetRelease() {
  releaseObjects(&kyDefaultTarget);
  std::memset(&kyDefaultTarget, 0, sizeof kyDefaultTarget);
}

void kyRenderTargetRegistryClear() { gRegistryCount = 0; }
int kyRenderTargetRegistryCount() { return gRegistryCount; }
// The pointer leads into the live array: a later removal can put another record's entry in the
// same place.
const KY_RENDER_TARGET_ENTRY* kyRenderTargetRegistryEntry(int index) {
  return index >= 0 && index < gRegistryCount ? &gRegistry[index] : nullptr;
}

void kyRenderTargetRequestsInstall() {
  kyRenderRequestHandlerSet(kRequestCreate, onCreateRequest);
  kyRenderRequestHandlerSet(kRequestRelease, onReleaseRequest);
}

KY_REQUEST_TICKET kyRenderTargetCreate(KY_RENDER_TARGET* rt, int32_t width, int32_t height, int32_t count,
                                       const PlFormat* formats, int32_t depthFormat, uint32_t creationFlags) {
  // The formats travel inside the parameters, but the record goes as a pointer, so a caller's
  // record must outlive the handling of the request.
  TargetCreateParams p{rt, width, height, count, depthFormat, creationFlags, {}};
  std::fill(std::begin(p.formats), std::end(p.formats), PL_FMT_UNKNOWN);
  // Only the copy is clamped. A count of 7 copies five formats and is still sent as 7, which setup
  // refuses.
  if (formats) std::copy(formats, formats + std::clamp(count, 0, kKyRenderTargetTextures), p.formats);
  return kyRenderRequestT(kRequestCreate, p);
}

KY_REQUEST_TICKET kyRenderTargetRelease(KY_RENDER_TARGET* rt) { return kyRenderRequestT(kRequestRelease, rt); }
