/*
 * Keeps an enemy leaping from a fixed base height by switching main2 between gabuAir and gabuRest.
 * gmEneGabuCreate turns the record's flags and second parameter into a launch speed and a matching
 * gravity, and stores the placement height as the base. Coming back down to that base starts
 * either the next leap or, with the record's rest flag, a pause first.
 */
#include "game/enemies/gmEneGabu.h"

#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"

namespace {

// The base height lives in the second timer, the bottom pause in the kind
// flags; the jump speed in the kind's own field (the object timer counts
// down by itself).
struct GABU_WORK {
  GM_ENE_WORK e;
  float jump;
};
constexpr uint32_t kGabuRest = 0x80;  // record flag: rest at the bottom
constexpr float kGabuRestFrames = 15.0f;
constexpr float kGabuMotion2Lead = 20.0f;

float& gabuJump(GM_OBJ_WORK* o) { return reinterpret_cast<GABU_WORK*>(o)->jump; }
int32_t& gabuBase(GM_OBJ_WORK* o) { return o->word[kGmEneSecondTimer].i; }
float& gabuPause(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].f; }
uint16_t gabuFlags(GM_OBJ_WORK* o) {
  const GM_EVT_REC* r = gmStageObj(o)->rec;
  return r ? r->flags : 0;
}

void gabuAir(GM_OBJ_WORK* o);
void gabuRest(GM_OBJ_WORK* o);

void gabuJumpEnter(GM_OBJ_WORK* o) {
  if (gmEneMotion(o) != 1) gmEneBlendMotion(o, 1, true);
  o->speed.y = gabuJump(o);
  o->main2 = gabuAir;
}

// Gravity goes off together with the speed; left on, it would pull the resting enemy below its
// base. gabuRest turns it on again before the next leap.
void gabuRestEnter(GM_OBJ_WORK* o) {
  gmEneBlendMotion(o, 1, true);
  o->moveFlags &= ~kGmMoveGravity;
  o->speed.y = 0.0f;
  gabuPause(o) = kGabuRestFrames;
  o->main2 = gabuRest;
}

void gabuAir(GM_OBJ_WORK* o) {
  // Upward speed divided by gravity is the number of frames left to the apex, so motion 2 starts
  // within 20 frames of it. At speed -6 and gravity 0.1875 the rise lasts 32 frames.
  if (gmEneMotion(o) != 2 && o->speed.y < 0.0f && -o->speed.y / o->gravity <= kGabuMotion2Lead) {
    gmObjSetMotion(o, 2);
  } else if (gmEneMotion(o) == 2 && gmEneMotionEnded(o)) {
    gmEneBlendMotion(o, 0, true);
  }
  if (o->pos.y >= float(gabuBase(o))) {
    if (gabuFlags(o) & kGabuRest) {
      gabuRestEnter(o);
    } else {
      gabuJumpEnter(o);
    }
  }
}

void gabuRest(GM_OBJ_WORK* o) {
  float& t = gabuPause(o);
  t -= gmObjSys.timeStep;
  if (t < 0.0f) t = 0.0f;
  if (t == 0.0f) {
    o->moveFlags |= kGmMoveGravity;
    gabuJumpEnter(o);
  }
}

const GM_ENE_STATE_NAME kGabuStates[] = {{gabuAir, "GabuAir"}, {gabuRest, "GabuRest"}};

}  // namespace


// Values 0 to 3 run from -6 to -6.75, values 4 to 7 from -5.75 to -5.
float gmEneGabuJumpSpeed(uint32_t f) {
  f &= 7;
  return f <= 3 ? -6.0f - 0.25f * float(f) : -6.0f + 0.25f * float(f - 3);
}

// A parameter of -50 gives 100 units; zero or a positive one gives 96, so the gravity division in
// gmEneGabuCreate never meets a zero height.
float gmEneGabuApex(int8_t param1) {
  const float h = -2.0f * float(param1);
  return h > 0.0f ? h : 96.0f;
}

GM_OBJ_WORK* gmEneGabuCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kGabuStates, 2);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GABU_WORK), {kGmEneGabuMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  gmEneBoxesStd(o, 11, -16, 16, 19, -24, 24);
  o->moveFlags |= kGmMoveGravity | kGmMoveNoMap;
  o->viewTopIn = -256;
  const float h = gmEneGabuApex(rec ? int8_t(rec->param[1]) : 0);
  const float j = gmEneGabuJumpSpeed(rec ? rec->flags : 0);
  gabuJump(o) = j;
  // Gravity that uses up speed j over height h: -6 and 96 give 36 / 192 = 0.1875.
  o->gravity = j * j / (2.0f * h);
  gabuBase(o) = int32_t(y);
  gmEneSetMotionLoop(o, 1);
  gabuJumpEnter(o);
  return o;
}
