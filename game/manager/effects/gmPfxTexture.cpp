// The distortion map of the fake blur: the texture bundle at entry 0 of the
// stage's archive in resource slot 2283, made into a texture list through a
// render request, handed to the post-effect manager once loaded and released
// with the stage.
#include <cstdint>

#include "framework/kyMalloc.h"
#include "framework/kyTexList.h"
#include "game/manager/effects/gmPfx.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"

namespace {

struct PfxTexture {
  QX_TEXLIST* list;
  void* buffer;  // the list's block (framework heap)
  KY_REQUEST_TICKET ticket;  // the pending load or release; -1 none
  bool releasing;
};
PfxTexture gPfxTexture{nullptr, nullptr, -1, false};

bool pfxTextureRequestDone() {
  if (gPfxTexture.ticket < 0) return true;
  if (!kyRenderRequestDone(gPfxTexture.ticket)) return false;
  gPfxTexture.ticket = -1;
  return true;
}

void pfxTextureReleaseStart() {
  gmPfxTextureRelease();
}

}  // namespace

void gmPfxTextureLoad() {
  if (gPfxTexture.buffer || gPfxTexture.releasing) return;
  GM_RES_SLOT* slot = gmResSlot(kGmResSlotFakeBlur);
  auto* archive = static_cast<KY_ARCHIVE*>(slot ? slot->data : nullptr);
  if (!archive) return;
  // A stand-alone slot record: the list belongs to the post effects, not to
  // the resource table.
  GM_RES_SLOT own{};
  void* buffer = nullptr;
  const KY_REQUEST_TICKET ticket = gmResLoadTexList(&own, archive, &buffer);
  if (!buffer) return;
  gPfxTexture = PfxTexture{static_cast<QX_TEXLIST*>(own.data), buffer, ticket, false};
}

int gmPfxTextureIsLoaded() {
  return gPfxTexture.releasing ? 0 : pfxTextureRequestDone() ? 1 : 0;
}

QX_TEXLIST* gmPfxTexture() {
  if (!gPfxTexture.buffer || gPfxTexture.releasing || !pfxTextureRequestDone()) return nullptr;
  return gPfxTexture.list;
}

int gmPfxTextureRelease() {
  if (!gPfxTexture.buffer) return 1;
  // A load still in flight finishes first.
  if (!pfxTextureRequestDone()) return 0;
  if (!gPfxTexture.releasing) {
    // The manager stops drawing with it from this frame on.
    if (GM_PFX_MANAGER* m = gmPfxManager(); m && m->distortMap == gPfxTexture.list) gmPfxSetDistortMap(m, nullptr);
    gPfxTexture.releasing = true;
    gPfxTexture.ticket = kyTexListRelease(gPfxTexture.list);
    return 0;
  }
  if (!pfxTextureRequestDone()) return 0;
  kyHeapFree(gPfxTexture.buffer);
  gPfxTexture = PfxTexture{nullptr, nullptr, -1, false};
  return 1;
}

GM_STAGE_CLIENT gmPfxTextureStageClient() {
  return GM_STAGE_CLIENT{gmPfxTextureLoad, gmPfxTextureIsLoaded, pfxTextureReleaseStart, gmPfxTextureRelease};
}
