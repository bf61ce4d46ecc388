/*
 * Dresses a player inside a rectangle with splash effects and a trail of drops. The hit callback
 * does the sensing: it marks the player as touching, moves the effects onto it and lays trail
 * points. The area's step then shows or hides the effects from those marks, clears them, drifts
 * the points and fits the segments between them. Segments and effects are separate objects held by
 * handle, so each use looks the handle up and copes with a missing object.
 */
#include "game/gimmicks/scenery/gmGmkSplash.h"

#include <cmath>

#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxDevice.h"
#include "platform/plDeviceEnums.h"

namespace {

// Read when an area creates its segments, so it has to be set before that; a later change does not
// reach segments already made.
const GM_MODEL* splashDropModel = nullptr;

constexpr float kSplashSegScale = 0.3f;
constexpr float kSplashSegZ = 68.0f;
constexpr float kSplashEffectZ = 70.0f;
constexpr float kSplashDrift = 4.0f;
constexpr float kSplashStill = 2.0f;
constexpr float kSplashHeadX = 9.6f;
constexpr float kSplashHeadY = 48.0f;
constexpr float kSplashDecayStill = 0.98f;
constexpr float kSplashDecay = 0.8f;
constexpr float kSplashThin = 0.03f;
constexpr int32_t kSplashRows[3] = {83, 84, 84};
constexpr float kSplashOffsets[3][2] = {{0, -18}, {-10, 6}, {10, 6}};
// What each splash effect keeps in its first general word.
constexpr int32_t kSplashEffectSetting = 4;
constexpr uint32_t kSplashDropLayer = 4;

GM_GMK_SPLASH* splashOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_SPLASH>(o); }

// What the segment's texture command carries: the zone and the snapshot as
// the frame records them, so the render thread reads no game state.
struct SplashEnvCmd {
  int32_t zone;
  PlTexture* snapshot;
};

void splashEnvTexture(const SplashEnvCmd* cmd) {
  PlBaseTexture* t = gmDecoEnvTextureOfZone(cmd->zone, cmd->snapshot);
  if (!t) return;
  qxGlobalTexturesReset();
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  QX_SAMPLER_STATES s;
  qxSamplerStatesInit(&s);
  s.value[PL_SAMP_ADDRESSU - 1] = s.value[PL_SAMP_ADDRESSV - 1] = s.value[PL_SAMP_ADDRESSW - 1] = PL_TADDRESS_CLAMP;
  s.value[PL_SAMP_MAGFILTER - 1] = s.value[PL_SAMP_MINFILTER - 1] = PL_TEXF_POINT;
  s.value[PL_SAMP_MIPFILTER - 1] = PL_TEXF_NONE;
  qxSetGlobalTexture(1, t, &identity, &s);
}

void splashDropDraw(GM_OBJ_WORK* o) {
  if (o->dispFlags & kGmDispHidden) return;
  const uint32_t key = o->model ? o->model->drawKey : kSplashDropLayer;
  gmDrawSetCamera(gmObjSys.camMode, gmObjSys.camIndex < 0 ? nullptr : gmCameraGet(gmObjSys.camIndex), key);
  gmGmkDrawCall<SplashEnvCmd, splashEnvTexture>(key, SplashEnvCmd{gmStageZone(gmStageNo), gmSnapTexture()});
  gmObjDraw(o);
}

void splashNop(GM_OBJ_WORK*) {}

GM_OBJ_HANDLE splashDropCreate() {
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  if (!e) return {};
  GM_OBJ_WORK* o = &e->obj;
  if (splashDropModel) {
    if (GM_MODEL* m = gmObjAttachModel(nullptr, o, splashDropModel)) m->drawKey = kSplashDropLayer;
  }
  o->scale.x = kSplashSegScale;
  o->scale.y = 0.0f;
  o->flags |= kGmObjDefeated;
  o->dispFlags |= kGmDispNoFacing | kGmDispHidden;
  o->moveFlags |= kGmMoveGravity;
  o->draw = splashDropDraw;
  o->main2 = splashNop;
  return o->handle;
}

int32_t splashRecordOf(const GM_PLY_WORK* p) { return p->kind == 0 ? 0 : 1; }

void splashAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!own || !own->owner || !po || po->kind != kGmObjKindPlayer) return;
  GM_OBJ_WORK* o = own->owner;
  GM_GMK_SPLASH* w = splashOf(o);
  const GM_PLY_WORK* p = gmPlyWork(po);
  if (p->kind == 0 || p->kind == 1) {
    w->touch[p->kind] = 1;
    for (const GM_OBJ_HANDLE h : w->effect[p->kind]) {
      if (GM_OBJ_WORK* e = gmObjGet(h)) e->pos = GM_VEC3{po->pos.x, po->pos.y, kSplashEffectZ};
    }
  }
  // The step counts this word from 0 to 3, so a point is laid on one frame in four, and only while
  // the player moves less than 2 units sideways.
  if (o->word[2].i != 3 || std::fabs(po->moveDisp.x) >= kSplashStill) return;
  const int32_t rec = splashRecordOf(p);
  if (w->laid[rec]) return;
  w->laid[rec] = 1;
  GM_GMK_SPLASH_TRAIL& t = w->trail[rec];
  const int32_t k = t.ring;
  // The new point takes the oldest slot; the segment that belongs to the slot is hidden and gets
  // its full width scale of 0.3 back.
  if (GM_OBJ_WORK* s = gmObjGet(t.seg[k])) {
    s->dispFlags |= kGmDispHidden;
    s->scale.x = kSplashSegScale;
  }
  t.x[k] = po->pos.x - kSplashHeadX;
  t.y[k] = po->pos.y - kSplashHeadY;
  t.active[k] = 1;
  t.ring = uint8_t((k + 1) & 7);
}

void splashTrails(GM_GMK_SPLASH* w) {
  for (int32_t r = 0; r < 2; ++r) {
    const GM_OBJ_WORK* ply = gmPlayerObjects[r];
    // The width shrinks by this factor each step. Going from 0.3 to under 0.03 takes about 114
    // steps at 0.98 but 11 at 0.8, so the trail goes quickly once the player moves sideways at
    // all.
    const float decay = ply && ply->moveDisp.x == 0.0f ? kSplashDecayStill : kSplashDecay;
    GM_GMK_SPLASH_TRAIL& t = w->trail[r];
    for (int32_t n = 0; n < kGmGmkSplashPoints; ++n) {
      const int32_t d = (t.ring + n) & 7;
      const int32_t e = (d + 1) & 7;
      GM_OBJ_WORK* s = gmObjGet(t.seg[d]);
      if (!t.active[d] || !t.active[e]) {
        if (s) s->dispFlags |= kGmDispHidden;
        continue;
      }
      if (!s) continue;
      s->dispFlags &= ~kGmDispHidden;
      // The 9.6 taken off when the point was laid is 0.3 x 32, so this comes to the player's x at
      // that moment less 32 x the current scale: 9.6 to the left at 0.3, 3.2 at 0.1.
      s->pos.x = t.x[d] + (kSplashSegScale - s->scale.x) * 32.0f;
      s->pos.y = t.y[d];
      s->pos.z = kSplashSegZ;
      // Points laid four frames apart over a still player are 4 x 4 = 16 units apart, giving 16 /
      // 64 + 0.1 = 0.35.
      s->scale.y = (t.y[d] - t.y[e]) / 64.0f + 0.1f;
      s->scale.x *= decay;
      // Ends the point when the segment is narrower than its sideways gap allows (a gap of 16
      // units needs a scale of 0.25), too thin, or out of view. The next step hides it, together
      // with the segment that leads to this point.
      if (s->scale.x < std::fabs(t.x[d] - t.x[e]) / 64.0f || s->scale.x < kSplashThin ||
          gmViewIsOutside(s->pos.x, s->pos.y, 0, 0, 0, 0, 0)) {
        t.active[d] = 0;
      }
    }
  }
}

int splashReleaseDone(GM_OBJ_WORK* o) {
  GM_GMK_SPLASH* w = splashOf(o);
  for (GM_GMK_SPLASH_TRAIL& t : w->trail)
    for (const GM_OBJ_HANDLE h : t.seg)
      if (GM_OBJ_WORK* s = gmObjGet(h)) s->flags |= kGmObjKill;
  return 0;
}

}  // namespace

void gmGmkSplashSetDropModel(const GM_MODEL* model) { splashDropModel = model; }

void gmGmkSplashAreaStep(GM_OBJ_WORK* o) {
  GM_GMK_SPLASH* w = splashOf(o);
  for (int32_t r = 0; r < 2; ++r) {
    for (const GM_OBJ_HANDLE h : w->effect[r]) {
      GM_OBJ_WORK* e = gmObjGet(h);
      if (!e) continue;
      if (w->touch[r]) {
        e->dispFlags &= ~kGmDispHidden;
      } else {
        e->dispFlags |= kGmDispHidden;
      }
    }
  }
  // Cleared only after the effects have used the marks, so a player who is no longer hit loses its
  // effects at the following step.
  w->touch[0] = w->touch[1] = 0;
  w->laid[0] = w->laid[1] = 0;
  o->word[2].i = (o->word[2].i + 1) & 3;
  for (GM_GMK_SPLASH_TRAIL& t : w->trail)
    for (int32_t k = 0; k < kGmGmkSplashPoints; ++k)
      if (t.active[k]) t.y[k] += kSplashDrift;
  splashTrails(w);
}

GM_OBJ_WORK* gmGmkSplashAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SPLASH* w = gmGmkCreate<GM_GMK_SPLASH>(rec, x, y, GM_GMK_CREATE{.dispSet = kGmDispHidden});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  for (int32_t r = 0; r < 2; ++r) {
    for (GM_OBJ_HANDLE& h : w->trail[r].seg) h = splashDropCreate();
    for (int32_t k = 0; k < 3; ++k) {
      GM_EFF_WORK* e = gmEffSpawnZone(0, o, kSplashRows[k]);
      if (!e) continue;
      const float a = kSplashOffsets[k][0], b = kSplashOffsets[k][1];
      // Has to be read before the flag is set below. The first offset goes to x for an effect with
      // the flag and to z for one without: the pair -10, 6 becomes (-10, -6, 0) or (0, -6, -10).
      if (e->obj.dispFlags & kGmDispNoFacing) {
        gmEffSetOffset(e, a, -b, 0.0f);
      } else {
        gmEffSetOffset(e, -0.0f, -b, a);
      }
      e->obj.dispFlags |= kGmDispNoFacing | kGmDispHidden;
      e->obj.word[0].i = kSplashEffectSetting;
      w->effect[r][k] = e->obj.handle;
    }
  }
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  // Offsets are signed and sizes unsigned: bytes 240 and 64 give a side from -16 to 48. Without a
  // record the box has no width or height.
  const int8_t bx = rec ? int8_t(rec->param[0]) : 0;
  const int8_t by = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t bw = rec ? rec->param[2] : 0;
  const uint8_t bh = rec ? rec->param[3] : 0;
  gmHitBoxSet(&b, bx, by, int16_t(bx + bw), int16_t(by + bh), -16, 16);
  gmGmkTouchBox(&b, 0, 1, splashAreaHit);
  gmStageObjSetHitSide(&w->so, 0);
  o->main2 = gmGmkSplashAreaStep;
  o->releaseStart = splashReleaseDone;
  return o;
}
