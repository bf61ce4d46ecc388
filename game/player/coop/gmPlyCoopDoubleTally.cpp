/*
 * Runs the two helper objects of the double move: one darkens the scene with a black quad and
 * scaled lights, the other counts the bonus and pays it out. Neither is told what to do; both read
 * the state of the player in slot 0 on each update and end themselves. The darkening's update sets
 * a level that its draw turns into alpha and light commands. The tally grows its value during the
 * ricochet, then pays score and rings from the blast on, passing its progress to the HUD panel
 * through triggers. It outlives the move's states until both payments are done.
 */
#include "game/player/coop/gmPlyCoopDoubleTally.h"

#include <algorithm>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/react/gmPlyReactSpring.h"
#include "game/player/base/gmPlyScore.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kTallyDispFlags = 0x400000u | kGmDispHidden;
// How far in front of the camera the dark quad lies.
constexpr float kTallyQuadDepth = 16.0f;
constexpr int32_t kTallyRings = 50;
constexpr int32_t kTallyRingDelay = 100;
constexpr int32_t kTallyStepWait = 15;

struct TallyVertex {
  float x, y, z;
  uint32_t colour;
};
// The batch gets these vertices as a bare pointer and a count, so the struct must stay three
// floats and a colour without padding.
static_assert(sizeof(TallyVertex) == 16);

// An effect object at the lead's double-move point that never collides,
// never leaves the map and is never culled.
GM_EFF_WORK* tallyObject(GM_PLY_WORK* lead, uint32_t size) {
  GM_EFF_WORK* e = gmEffCreate(size, nullptr);
  if (!e) return nullptr;
  GM_OBJ_WORK& o = e->obj;
  o.pos.x = lead->doublePoint[0];
  o.pos.y = lead->doublePoint[1];
  o.moveFlags |= kGmMoveNoMap;
  o.dispFlags |= kTallyDispFlags;
  o.flags |= kGmObjDefeated | kGmObjNoCull;
  return e;
}

// Clearing the update as well keeps it from running again before the object is removed.
void tallyEnd(GM_OBJ_WORK* o) {
  o->flags |= kGmObjKillNext;
  o->main2 = nullptr;
}

// Without a lead the -1 lies outside all the state ranges, so the darkening fades and the tally
// takes the move as left.
int32_t tallyLeadState() {
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  return lead ? lead->state : -1;
}

// States that keep the darkness as it is. The miss and end states are absent, which is what makes
// the level fall there.
bool tallyHolds(int32_t s) {
  return s == 76 || (s >= 80 && s <= 83) || s == 85 || s == 87 || (s >= 91 && s <= 94) || s == 96 || s == 98;
}

void tallyLightsCall(void* arg, uint32_t, uint32_t) {
  gmPlyDoubleDarkenLights(static_cast<const GM_PLY_DOUBLE_LIGHTS*>(arg));
}

void tallyLightsResetCall(void*, uint32_t, uint32_t) { gmPlyDoubleLightsReset(); }

GM_FIX_PART* tallyPanel() { return gmFixWork ? gmFixWork->slots[kGmFixPartBonus] : nullptr; }

// True when the value gains a digit: 95 to 130 passes 100, while 130 to 180 passes nothing. The
// 64-bit counter has room for the last step to ten thousand million, which ends the loop.
bool tallyPopCrossed(uint32_t previous, uint32_t value) {
  for (uint64_t p = 10; p <= 1000000000ull; p *= 10) {
    if (value >= p && previous < p) return true;
  }
  return false;
}

// Rings that fall due while collecting is barred are not kept for later, since the callers take
// them off the remainder either way.
void tallyGiveRings(int32_t n) {
  if (n > 0 && gmPlayerCanCollect()) gmPlyAddRings(n);
}

// After a delay of 100 calls it pays a ring on every second call while the panel is busy, so all
// 50 take 99 calls. Once the panel is free the remainder is paid in one go and the adding ends.
void tallyRings(GM_PLY_DOUBLE_TALLY* t, bool busy) {
  if (t->ringDelay > 0) {
    --t->ringDelay;
    return;
  }
  if (!busy) {
    t->adding = 0;
    tallyGiveRings(t->ringsLeft);
    t->ringsLeft = 0;
    return;
  }
  t->ringToggle ^= 1;
  if (t->ringToggle && t->ringsLeft > 0) {
    tallyGiveRings(1);
    --t->ringsLeft;
  }
}

// One step of the bonus into the lead's score: 100 a frame, the rest last,
// then a wait before the count is over.
void tallyScoreStep(GM_PLY_DOUBLE_TALLY* t, GM_PLY_WORK* lead) {
  // A bonus of 250 is paid as 100, 100 and 50, then 15 more calls pass before the count is closed.
  // A bonus of zero closes it on the first call.
  if (t->value == 0) {
    if (t->stepDelay > 0) --t->stepDelay;
    if (t->stepDelay <= 0) t->counted = 0;
    return;
  }
  if (t->stepDelay != 0) {
    --t->stepDelay;
    return;
  }
  t->previous = t->value;
  const uint32_t add = std::min<uint32_t>(t->value, 100);
  if (lead) lead->score += int32_t(add);
  t->value -= add;
  t->stepDelay = t->value == 0 ? kTallyStepWait : 0;
}

}  // namespace

GM_PLY_DOUBLE_DARKEN* gmPlyDoubleDarkenCreate(GM_PLY_WORK* lead) {
  if (!lead) return nullptr;
  GM_EFF_WORK* e = tallyObject(lead, sizeof(GM_PLY_DOUBLE_DARKEN));
  if (!e) return nullptr;
  // The cast relies on the effect work being the first member, and the object the first member of
  // that.
  auto* d = reinterpret_cast<GM_PLY_DOUBLE_DARKEN*>(e);
  e->obj.pauseLevel = 2;
  d->level = 0;
  d->lights = GM_PLY_DOUBLE_LIGHTS{0.0f, 0.0f, 0.0f};
  e->obj.main2 = gmPlyDoubleDarkenMain;
  e->obj.draw = gmPlyDoubleDarkenDraw;
  return d;
}

GM_PLY_DOUBLE_TALLY* gmPlyDoubleTallyCreate(GM_PLY_WORK* lead) {
  if (!lead) return nullptr;
  GM_EFF_WORK* e = tallyObject(lead, sizeof(GM_PLY_DOUBLE_TALLY));
  if (!e) return nullptr;
  auto* t = reinterpret_cast<GM_PLY_DOUBLE_TALLY*>(e);
  e->obj.flags |= kGmObjNoPause;
  t->value = t->previous = 0;
  t->adding = t->counted = 0;
  t->ringsLeft = kTallyRings;
  t->ringDelay = kTallyRingDelay;
  t->ringToggle = t->stepDelay = t->popDue = 0;
  e->obj.main2 = gmPlyDoubleTallyMain;
  return t;
}

// Raises the level by one a frame in the gather, lock and arc states, keeps it in the holding
// states and lowers it in all others.
void gmPlyDoubleDarkenMain(GM_OBJ_WORK* obj) {
  auto* d = reinterpret_cast<GM_PLY_DOUBLE_DARKEN*>(obj);
  const int32_t s = tallyLeadState();
  if ((s >= 77 && s <= 79) || (s >= 88 && s <= 90)) {
    d->level = std::min(d->level + 1, kGmPlyDarkenMax);
  } else if (!tallyHolds(s)) {
    d->level = std::max(d->level - 1, 0);
  }
  const float level = float(d->level);
  obj->timer = level;
  d->lights = GM_PLY_DOUBLE_LIGHTS{0.0f, level / float(kGmPlyDarkenMax), level};
  // A level still at zero after an update ends the object, so the first update must find the lead
  // in one of the rising states.
  if (d->level == 0) tallyEnd(obj);
}

void gmPlyDoubleDarkenDraw(GM_OBJ_WORK* obj) {
  auto* d = reinterpret_cast<GM_PLY_DOUBLE_DARKEN*>(obj);
  gmPlyDoubleDarkenQuad(d->level);
  // Each command stands alone: one that finds no room is simply not drawn.
  if (d->lights.weight == 0.0f) kyDrawPushCall(kGmPlyDarkenResetKey, tallyLightsResetCall, nullptr, 0);
  kyDrawPushCall(kGmPlyDarkenLightKey, tallyLightsCall, &d->lights, sizeof(d->lights));
  gmObjDraw(obj);
}

// Linear in the level and cut to a whole number; the clamp covers levels outside the range.
uint32_t gmPlyDoubleDarkenAlpha(int32_t level) {
  const int32_t a = qxTruncInt(float(level) / float(kGmPlyDarkenMax) * float(kGmPlyDarkenAlphaMax));
  return uint32_t(std::clamp(a, 0, kGmPlyDarkenAlphaMax));
}

void gmPlyDoubleDarkenQuad(int32_t level) {
  const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  if (!c) return;
  auto* v = static_cast<TallyVertex*>(kyDrawAlloc(4 * sizeof(TallyVertex)));
  if (!v) return;
  const float z = c->eye.z - kTallyQuadDepth;
  // Three times the view's extents around the eye, so the quad reaches well past the screen edges.
  const float x0 = c->eye.x + c->orthoLeft * 3.0f, x1 = c->eye.x + c->orthoRight * 3.0f;
  const float y0 = c->eye.y + c->orthoTop * 3.0f, y1 = c->eye.y + c->orthoBottom * 3.0f;
  // Black; alpha in the low byte.
  const uint32_t colour = gmPlyDoubleDarkenAlpha(level);
  v[0] = {x0, y0, z, colour};
  v[1] = {x1, y0, z, colour};
  v[2] = {x0, y1, z, colour};
  v[3] = {x1, y1, z, colour};
  KY_PRIM_BATCH b{};
  kyBlendPreset(0, &b);
  b.vertices = v;
  b.kind = 2;
  b.primType = 1;
  b.count = 4;
  b.texIndex = -1;
  b.depth = z;
  gmDrawPushMatrix(nullptr, 0);
  kyDrawPushMatrixBlock(0, &b);
  gmDrawPopMatrix(0);
}

void gmPlyDoubleDarkenLights(const GM_PLY_DOUBLE_LIGHTS* l) {
  if (!l) return;
  for (int32_t n : {4, 5, 0}) gmLightScale(n, l->factor, l->weight);
}

void gmPlyDoubleLightsReset() {
  // Must name the same lights as gmPlyDoubleDarkenLights, or one would stay dark.
  for (int32_t n : {4, 5, 0}) gmLightScale(n, 1.0f, 1.0f);
}

void gmPlyDoubleTallyMain(GM_OBJ_WORK* obj) {
  auto* t = reinterpret_cast<GM_PLY_DOUBLE_TALLY*>(obj);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  GM_FIX_PART* panel = tallyPanel();
  const int32_t s = tallyLeadState();
  const bool left = s < 76 || s > 98 || s == 84 || s == 86 || s == 95 || s == 97;
  // A lead that has left does not end the tally while rings or score are still being paid.
  if (left && !t->adding && !t->counted) {
    tallyEnd(obj);
    if (panel) panel->trigger[2] = 0;
    return;
  }
  if (s == 85 || s == 96) {
    t->adding = 1;
    // A nonzero counter starts the score count; clearing it here keeps the next frame from
    // starting it again. The panel's trigger is set first, so the ring step below already sees it
    // as busy.
    if (lead && gmPlyCoopCounter(lead) != 0) {
      if (panel) panel->trigger[3] = 1;
      t->counted = 1;
      gmPlyCoopCounter(lead) = 0;
    }
  }
  // Without a HUD the panel is never busy.
  if (t->adding) tallyRings(t, panel && panel->trigger[3] != 0);
  t->popDue = 0;
  if (!t->counted) {
    if (lead && (s == 80 || s == 91)) {
      t->previous = t->value;
      // A negative bonus becomes zero before the cast, which would otherwise turn it into a huge
      // unsigned value.
      t->value = uint32_t(std::max(gmPlyDoubleBonus(lead, int32_t(t->previous)), 0));
      t->popDue = tallyPopCrossed(t->previous, t->value) ? 1 : 0;
    }
  } else {
    tallyScoreStep(t, lead);
  }
  if (!panel) return;
  // Raised on each update and dropped when the tally ends, so the panel's trigger follows the
  // object's life.
  panel->trigger[2] = 1;
  panel->value = int32_t(t->value);
  if (t->popDue) {
    panel->trigger[1] = 1;
    panel->tick = 0;
  }
}
