#include "game/manager/scenery/gmMapFarEffect.h"

#include <cstring>

#include "game/manager/base/gmProject.h"
#include "game/manager/effects/gmBgEffect.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"

namespace {

const GM_BG_HEAT_HAZE* bgHaze(const GM_MAPFAR* far) {
  return far && far->effectSwitch ? static_cast<const GM_BG_HEAT_HAZE*>(far->effectParams) : nullptr;
}

// The two shared effect models and where their release stands.
struct BgModels {
  GM_MODEL model[2];
  bool made;       // builds started (or tried) for this build of the scenery
  bool releasing;  // gmMapFarBindTextures ran
};
BgModels gBgModels{};

// A model whose build started waits for it; one that never started (its
// entry missing or refused) holds nothing up.
bool bgModelBuilt(GM_MODEL& m) {
  return !(m.flags & kGmModelBuilding) || gmModelPoll(&m);
}

// Hands the first model's list to the effect once it is built.
void bgTexListToEffect() {
  if (!gmBgEffect || gBgModels.releasing) return;
  GM_MODEL& m = gBgModels.model[0];
  if (m.flags & kGmModelBuilt) gmBgEffect->texList = m.texList;
}

// Release step: builds in flight finish first, then each model's release is
// started and polled. 1 when nothing is left.
bool bgModelsReleaseStep() {
  if (!gBgModels.made) return true;
  bool done = true;
  for (GM_MODEL& m : gBgModels.model) {
    if (!bgModelBuilt(m)) {
      done = false;
      continue;
    }
    if ((m.flags & kGmModelBuilt) && !(m.flags & kGmModelReleasing)) gmModelReleaseStart(&m);
    if (!gmModelReleaseData(&m)) done = false;
  }
  if (!done) return false;
  gBgModels = BgModels{};
  return true;
}

}  // namespace

void gmMapFarEffectTextures(GM_MAPFAR*) {
  if (gBgModels.made) return;
  GM_RES_SLOT* haze = gmResSlot(kGmResSlotHeatHaze);
  auto* archive = static_cast<KY_ARCHIVE*>(haze ? haze->data : nullptr);
  if (!archive || !gmKybUse(archive)) return;
  gBgModels = BgModels{};
  gBgModels.made = true;
  for (int32_t i = 0; i < 2; ++i) {
    // Only the first model's textures are read: its list is the effect's.
    gmModelInit(&gBgModels.model[i], gmResSlot(kGmBgEffectModelSlot + i), i, archive, i == 0 ? archive : nullptr,
                0, 0, 0);
  }
}

void gmMapFarBindTextures(GM_MAPFAR*) {
  if (!gBgModels.made) return;
  // The effect stops drawing with the list from this frame on.
  if (gmBgEffect && gmBgEffect->texList == gBgModels.model[0].texList) gmBgEffect->texList = nullptr;
  gBgModels.releasing = true;
  bgModelsReleaseStep();
}

const GM_MODEL* gmMapFarEffectModel(int32_t i) {
  return gBgModels.made && i >= 0 && i < 2 ? &gBgModels.model[i] : nullptr;
}

void gmMapFarEffectBuild(GM_MAPFAR* far) {
  gmMapFarEffectTextures(far);
  if (!gmBgEffect) gmBgEffect = gmBgEffectCreate();
  GM_BG_EFFECT* e = gmBgEffect;
  if (!e || !gmBgEffectRequest(e, 1, 39, 43, 2)) return;
  GM_BG_EFFECT_PARAMS p;
  gmBgEffectParamsInit(&p);
  p.on = 1;
  gmBgEffectSetParams(e, &p);
  gmBgEffectLoad(e);
}

int gmMapFarEffectBuilt() {
  bool models = true;
  if (gBgModels.made && !gBgModels.releasing)
    for (GM_MODEL& m : gBgModels.model) models = bgModelBuilt(m) && models;
  bgTexListToEffect();
  return gmBgEffectPoll(gmBgEffect) && models;
}

void gmMapFarEffectSetup(GM_MAPFAR* far) {
  GM_BG_EFFECT* e = gmBgEffect;
  if (!e) return;
  bgTexListToEffect();
  GM_BG_EFFECT_PARAMS p;
  gmBgEffectGetParams(&p, e);
  p.farSwitch = far ? far->effectSwitch : 0;
  const GM_BG_HEAT_HAZE* h = bgHaze(far);
  // Without a heat-haze record there is nothing to draw with: off.
  p.on = h ? 1 : 0;
  if (h) {
    p.texIndex = h->texIndex;
    p.strengthX = h->strengthX;
    p.strengthY = h->strengthY;
    p.angle[0] = gmBgEffectAngle(h->angleDeg[0]);
    p.angle[1] = gmBgEffectAngle(h->angleDeg[1]);
    p.depthScale = h->depthScale;
  }
  p.flags |= kGmBgBandColours;
  for (float& v : p.base) v = 1.0f;
  p.colourKind = 1;
  p.noiseFrequency = 1.0f;
  p.meshKind = 0;
  const float a[4] = {0.0f, 0.0f, 0.0f, 1.0f}, b[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::memcpy(p.bandA, a, sizeof a);
  std::memcpy(p.bandB, b, sizeof b);
  p.offsetX = p.offsetY = 0.0f;
  gmBgEffectSetParams(e, &p);
}

void gmMapFarEffectUpdate(GM_MAPFAR* far) {
  GM_BG_EFFECT* e = gmBgEffect;
  const GM_BG_HEAT_HAZE* h = bgHaze(far);
  if (!e || !h) return;
  GM_BG_EFFECT_PARAMS p;
  gmBgEffectGetParams(&p, e);
  if (!(gmObjSys.sysFlags & kGmSysPaused)) gmBgEffectScrollStep(p.scroll, h->speed);
  if (const GM_CAMERA* c = gmCameraGet(1)) {
    QX_MATRIX vp;
    qxMatrixMultiply(&vp, &c->projection, &c->view);
    for (int i = 0; i < 4; ++i) {
      const QX_VECTOR world{h->points[i][0] + h->base[0], h->base[1], h->points[i][1]};
      QX_VECTOR clip;
      gmTransformPoint(&vp, &world, &clip);
      p.edges[i] = (1.0f - clip.y) * 0.5f;
    }
  }
  p.offsetX = far->camera.pos[0] * 0.001f;
  p.offsetY = 0.0f;
  gmBgEffectSetParams(e, &p);
  gmBgEffectQueueCapture(e);
  gmBgEffectQueueDraw(e);
}

void gmMapFarEffectReleaseStart() {
  gmBgEffectReleaseStart(gmBgEffect);
}

int gmMapFarEffectReleasePoll() {
  const bool models = !gBgModels.releasing || bgModelsReleaseStep();
  return gmBgEffectReleasePoll(gmBgEffect) && models;
}

void gmMapFarEffectDestroy() {
  gmBgEffectDestroy(gmBgEffect);
  gmBgEffect = nullptr;
}
