/*
 * Starts a slide from a player's touch and runs the one splash that all sliders share. The create
 * function builds slide and water as two models and sets up hit box 2; the hit callback launches
 * the player, locks the box and installs the hold step, which unlocks it once that player leaves
 * state 108. Splash and cue hang on globals here, not on a slider: StartFx makes or reuses them,
 * sliderFxStep ends the splash when the lead stops sliding, and the splash's destroy callback
 * cleans up.
 */
#include "game/gimmicks/zone/gmGmkWaterSlider.h"

#include <cmath>
#include <cstddef>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSecondModel.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

static_assert(offsetof(GM_GMK_WATER_SLIDER, water) == offsetof(GM_GMK_SECOND_MODEL_WORK, second),
              "the second model's destroy releases the slider's water");

namespace {

struct SliderRow {
  int32_t slide, water, waterMotion, height;
};
// By index i (1-3 and 5-7 share rows); the slide's material animation is
// the slide's entry, the water's the water's.
constexpr SliderRow kSliderRows[3] = {{1, 7, 0, 32}, {2, 8, 1, 64}, {3, 9, 2, 128}};
constexpr uint16_t kSliderTurn = 0x1800;
constexpr float kSliderRumbleFrames = 30.0f;
constexpr int32_t kSliderSplashZone = 8, kSliderSplashColumn = 34;
constexpr int32_t kSliderWaterDepth = 27;

// The one splash, by handle: a released splash reads as none.
GM_OBJ_HANDLE gSliderFx;

// Clears the handle only if it still names this splash, so a late destroy can't drop the handle of
// a newer one.
void sliderFxForget(const GM_OBJ_WORK* dying) {
  if (dying && gSliderFx == dying->handle) gSliderFx = {};
}
GS_SND_CUE* gSliderCue = nullptr;

// Index 5 gives (5 - 1) % 4 = 0, the same row as index 1. Index 4 has to be turned away first,
// since (4 - 1) % 4 = 3 lies past the three rows.
const SliderRow* sliderRow(int32_t i) {
  if (i <= 0 || i == 4 || i > 7) return nullptr;
  return &kSliderRows[(i - 1) % 4];
}

void sliderBox(GM_GMK_WATER_SLIDER* w, int32_t h) {
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -72, -8, 8, int16_t(h + 8), -500, 500);
  b.flags = (b.flags & ~kGmHitWasHit) | kGmHitActive;
  b.guardMask = 0xFFFE;
  b.resistance = 1;
  b.onDefence = gmGmkWaterSliderHit;
}

void sliderDraw(GM_OBJ_WORK* o) {
  GM_GMK_WATER_SLIDER* w = gmGmkWork<GM_GMK_WATER_SLIDER>(o);
  if (o->model && o->model->motion) {
    // The frame comes from the stage clock, so sliders with the same animation length stay in
    // phase: with a length of 60, stage frame 130 sets frame 10. A zero length is skipped because
    // fmod would give NaN.
    KY_MOTION* m = o->model->motion;
    const float len = kyMatAnimLastFrame(m) - kyMatAnimFirstFrame(m);
    if (len > 0.0f) kyMatAnimSetFrame(m, float(std::fmod(double(uint32_t(gmStageFrame)), double(len))));
  }
  gmObjDraw(o);
  if (!gmGmkSecondModelLive(&w->water)) return;
  const GM_VEC3 at{o->pos.x, o->pos.y, o->pos.z + 32.0f};
  uint32_t flags = (o->dispFlags & ~kGmDispHeld) | kGmDispLoop;
  if (gmObjSys.sysFlags & kGmSysPaused) flags |= 0x1000;
  gmModelDraw(&at, &w->water, o->angle, &o->scale, &flags);
}

// The lead slides while in state 108 on a slider that still exists: a
// slider culled under the lead takes the splash, the cue and the rumble
// with it instead of leaving them running.
bool sliderLeadSlides() {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead || lead->state != 108) return false;
  const int32_t type = gmGmkType(gmObjGet(lead->holder));
  return type >= 0 && gmGmkWaterSliderIndex(uint32_t(type)) != 0;
}

void sliderFxStep(GM_OBJ_WORK* e) {
  if (sliderLeadSlides()) {
    if (e->dispFlags & kGmDispEnded) {
      e->flags |= kGmObjKill;
      return;
    }
    if (GM_OBJ_WORK* parent = gmObjGet(e->parent)) {
      e->angle[2] = parent->angle[2];
      e->moveAngle = parent->moveAngle;
    }
    return;
  }
  // The handle is dropped now, not at the destroy, so a StartFx call in between makes a new splash
  // instead of reusing the dying one.
  e->flags |= kGmObjKillNext;
  sliderFxForget(e);
}

// Forgetting reads the handle out of the object, so it has to come before gmGmkEffectDestroy ends
// that object.
void sliderFxDestroy(GS_TASK_HEAD* head) {
  gmGmkCueRelease(&gSliderCue);
  gmGmkRumbleStop(0);
  sliderFxForget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmGmkEffectDestroy(head);
}

}  // namespace

int32_t gmGmkWaterSliderIndex(uint32_t type) {
  if (type < kGmGmkWaterSliderFirst || type > kGmGmkWaterSliderLast) return 0;
  return int32_t(type - kGmGmkWaterSliderFirst);
}

int32_t gmGmkWaterSliderHeight(int32_t i) {
  const SliderRow* r = sliderRow(i);
  return r ? r->height : 0;
}

GM_OBJ_WORK* gmGmkWaterSliderCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t i = rec ? gmGmkWaterSliderIndex(rec->type) : 0;
  const SliderRow* row = sliderRow(i);
  if (!row) return nullptr;
  GM_GMK_WATER_SLIDER* w = gmGmkCreate<GM_GMK_WATER_SLIDER>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkWaterSliderModelSlot, &count);
  GM_RES_SLOT* mat = gmResSlot(kGmGmkWaterSliderMatSlot);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, row->slide, -1)) {
    if (mat) gmModelLoadTexAnim(nullptr, m, 0, mat, nullptr, row->slide, 64, 16);
    m->flags |= 0x20;
  }
  if (gmGmkSecondModel(&w->water, set, count, row->water, kGmGmkWaterSliderMatSlot, row->water,
                       kGmGmkWaterSliderMotionSlot, row->waterMotion)) {
    w->water.flags |= 0x20;
  }
  sliderBox(w, row->height);
  // Word 0 keeps the index, from which the hit reads the direction; word 1 keeps the signed speed,
  // 15 or -15, that the hit writes to the player's ground speed.
  o->word[0].i = i;
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->angle[1] = 0xC000;
  const bool rightward = i >= 4;
  if (rightward) o->dispFlags |= kGmDispMirrorX;
  o->word[1].i = rightward ? int32_t(kGmGmkWaterSliderSpeed) : -int32_t(kGmGmkWaterSliderSpeed);
  // Entry 27 is layer 28 - 27 = 1, which is 8 in the zones; sliderDraw then puts the water at 8 +
  // 32 = 40.
  o->pos.z = gmDepthEntry(kSliderWaterDepth);
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (o->model && o->model->motion) {
    kyMatAnimSelect(o->model->motion, 0);
    kyMatAnimSetFrame(o->model->motion, 0.0f);
  }
  o->dispFlags |= kGmDispLoop | kGmDispHeld;
  o->main2 = nullptr;
  o->move = nullptr;
  o->draw = sliderDraw;
  o->task->destroy = gmGmkSecondModelDestroy;
  return o;
}

void gmGmkWaterSliderHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_WATER_SLIDER* w = gmGmkWork<GM_GMK_WATER_SLIDER>(o);
  GM_PLY_WORK* p = gmPlyWork(po);
  // A chain of sliders carries a sliding player on.
  if (p->state == 108) {
    // Only the holder moves on. The first slider stays locked, as its hold step looks at the state
    // alone, and sliderLeadSlides stays true for the lead even if that first slider is culled.
    p->holder = gmObjHandle(o);
    return;
  }
  if (!gmPlyOnGround(p)) return;
  const bool left = o->word[0].i < 4;
  if (left) {
    po->dispFlags |= kGmDispMirrorX;
  } else {
    po->dispFlags &= ~kGmDispMirrorX;
  }
  po->groundSpeed = float(o->word[1].i);
  po->speed = GM_VEC3{};
  po->accel = GM_VEC3{};
  gmGmkPly().waterSlide(p, o);
  w->held = gmObjHandle(po);
  // Stays set until gmGmkWaterSliderHoldStep finds the held player gone or out of state 108.
  own->flags |= kGmHitOnce;
  o->main2 = gmGmkWaterSliderHoldStep;
  gmGmkWaterSliderStartFx();
  // Starting from identity keeps an earlier tilt from adding up. Leftward turns by 0x1800,
  // rightward by uint16_t(-0x1800) = 0xE800, the same amount the other way. m[13] must follow the
  // identity, which would overwrite it.
  qxMatrixIdentity(&p->poseMatrix);
  qxMatrixRotateY(&p->poseMatrix, &p->poseMatrix, left ? kSliderTurn : uint16_t(-kSliderTurn));
  p->poseMatrix.m[13] = -2.0f;
  p->action |= kGmPlyAcPose;
}

void gmGmkWaterSliderHoldStep(GM_OBJ_WORK* o) {
  GM_GMK_WATER_SLIDER* w = gmGmkWork<GM_GMK_WATER_SLIDER>(o);
  GM_OBJ_WORK* po = gmObjGet(w->held);
  if (po && gmPlyWork(po)->state == 108) return;
  w->held = {};
  w->so.box[2].flags &= ~kGmHitOnce;
  o->main2 = nullptr;
}

GM_OBJ_WORK* gmGmkWaterSliderStartFx() {
  // The cast needs the object work to lie at the very start of GM_EFF_WORK.
  auto* fx = reinterpret_cast<GM_EFF_WORK*>(gmObjGet(gSliderFx));
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!fx && lead) {
    fx = gmEffSpawnZone(kSliderSplashColumn, &lead->obj, kSliderSplashZone);
    // Without its effect data the splash is a bare carrier: its end still
    // has to stop the cue and the rumble.
    if (!fx) {
      fx = gmEffCreate(sizeof(GM_EFF_WORK), &lead->obj);
      if (fx) fx->obj.flags |= kGmObjFollowParent;
    }
    if (fx) {
      fx->obj.parentOffset.z = gmDepthEntry(kSliderWaterDepth);
      fx->obj.main2 = sliderFxStep;
      // Replacing the destroy ties the end of the cue and the rumble to the end of the splash.
      fx->obj.task->destroy = sliderFxDestroy;
      gSliderFx = gmObjHandle(&fx->obj);
    }
  }
  // The cue and rumble live with the splash: without one they would never
  // stop.
  if (!fx) return nullptr;
  // The cue starts only when none is held, while the rumble is asked for again on each call that
  // has a splash.
  if (!gSliderCue) gmGmkCuePlay(&gSliderCue, "WaterSlider");
  gmGmkRumble(0, kGmGmkRumbleStrength, kSliderRumbleFrames);
  return &fx->obj;
}

GM_OBJ_WORK* gmGmkWaterSliderFx() { return gmObjGet(gSliderFx); }
