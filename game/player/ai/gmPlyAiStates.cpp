/*
 * Answers the questions the steering states ask about the two players, and implements two steps
 * those states share. Most answers start from gmPlyAiVelocity or a difference in position, which
 * gmPlyAiUnrotate turns into a frame where x runs along the ground and negative y is up. The
 * thresholds are then applied in that frame. Nothing here changes a player; only LeapStep and
 * PushGuides act, on the controller's pad and state stack.
 */
#include "game/player/ai/gmPlyAiStates.h"

#include <cmath>
#include <cstdlib>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/player/base/gmPlyState.h"
#include "shell/gmMathUtil.h"

// Together these give the band gmPlyAiInPosition accepts, by default from 24 up to but not
// including 28 units.
float gmPlyAiNearDistance = 24.0f;
float gmPlyAiNearSlack = 4.0f;

const char* gmPlyAiStateName(const gm::CState* s) {
  using namespace gm::ai_player;
#define GM_PLY_AI_STATE_NAME(name) \
  if (s == name()) return #name;
  GM_PLY_AI_STATE_LIST(GM_PLY_AI_STATE_NAME)
#undef GM_PLY_AI_STATE_NAME
  return "";
}

GM_PLY_WORK* gmPlyAiLeader() { return gmPlyOfSlot(0); }

bool gmPlyAiGrounded(const GM_PLY_WORK* p) { return (p->obj.moveFlags & 0x1) && !(p->obj.moveFlags & 0x10); }

bool gmPlyAiGroundedOrWaterRun(const GM_PLY_WORK* p) { return gmPlyAiGrounded(p) || p->state == 29; }

// Excludes state 29, which gmPlyAiGroundedOrWaterRun counts as footing, so the two are never true
// together. Both can be false, as in a guide state.
bool gmPlyAiAirFree(const GM_PLY_WORK* p) {
  const int32_t s = p->state;
  return (p->obj.moveFlags & 0x10) && !gmPlyAiGuideAState(s) && s != 158 && s != 29;
}

bool gmPlyAiSpecialState(int32_t s) {
  switch (s) {
    case 22: case 73: case 143: case 145: case 146: case 147: case 159: case 161:
      return true;
    default:
      return false;
  }
}

uint16_t gmPlyAiAngle(const GM_PLY_WORK* p) { return static_cast<uint16_t>(p->obj.angle[2] + p->obj.moveAngle); }

GM_VEC3 gmPlyAiVelocity(const GM_PLY_WORK* p) {
  // With this flag set the free speed is already in world axes; otherwise the single ground speed
  // is split along the surface angle.
  if (p->obj.moveFlags & kGmMoveNoGroundXY) return GM_VEC3{p->obj.speed.x, p->obj.speed.y, 0.0f};
  float s = 0.0f, c = 0.0f;
  qxSinCosAngle(gmPlyAiAngle(p), &s, &c);
  return GM_VEC3{p->obj.groundSpeed * c, p->obj.groundSpeed * s, 0.0f};
}

bool gmPlyAiStill(const GM_PLY_WORK* p) {
  const GM_VEC3 v = gmPlyAiVelocity(p);
  return v.x == 0.0f && v.y == 0.0f;
}

void gmPlyAiUnrotate(float* x, float* y, uint16_t angle) { gmRotate2D(x, y, static_cast<uint16_t>(-angle)); }

float gmPlyAiForward(const GM_PLY_WORK* p) {
  GM_VEC3 v = gmPlyAiVelocity(p);
  gmPlyAiUnrotate(&v.x, &v.y, gmPlyAiAngle(p));
  return v.x;
}

bool gmPlyAiStuck(const GM_PLY_WORK* p) {
  // Positions are compared exactly, so the slightest movement since the previous position means
  // not stuck.
  const GM_OBJ_WORK& o = p->obj;
  return p->state == 18 && o.pos.x == o.prevPos.x && o.pos.y == o.prevPos.y && o.pos.z == o.prevPos.z;
}

void gmPlyAiLocalDelta(const GM_PLY_WORK* partner, const GM_PLY_WORK* leader, float* dx, float* dy) {
  float x = leader->obj.pos.x - partner->obj.pos.x;
  float y = leader->obj.pos.y - partner->obj.pos.y;
  // Uses the angle halfway between the players: on surfaces at 0 and 0x2000 the difference is
  // turned back by 0x1000.
  gmPlyAiUnrotate(&x, &y, gmAngleLerp(gmPlyAiAngle(partner), gmPlyAiAngle(leader), 0.5f));
  *dx = x;
  if (dy) *dy = y;
}

bool gmPlyAiInPosition(const GM_PLY_AI* ai, bool overrideA, bool overrideB) {
  const GM_PLY_WORK* leader = gmPlyAiLeader();
  if (!leader) return false;
  const GM_PLY_WORK* p = ai->owner;
  float dx = 0.0f;
  gmPlyAiLocalDelta(p, leader, &dx, nullptr);
  const float ax = std::fabs(dx);
  // overrideA drops only the lower bound, so a distance of 10 passes with it and fails without; 28
  // fails either way.
  const bool near = (ax >= gmPlyAiNearDistance || overrideA) && ax < gmPlyAiNearDistance + gmPlyAiNearSlack;
  const bool pl = gmPlyFacingLeft(p), ll = gmPlyFacingLeft(leader);
  // Both must face the same way with the leader in front of the partner, unless overrideB waives
  // it.
  const bool behind = (pl && ll && dx < 0.0f) || (!pl && !ll && dx > 0.0f) || overrideB;
  return near && behind;
}

uint16_t gmPlyAiProbeDirection(uint16_t gravity, int which) {
  static constexpr uint16_t kDirOf[4] = {2, 1, 3, 0};
  // Adding 0x2000 rounds to the nearest quarter turn, and the mask lets 0xE000 wrap to quarter 0.
  // With gravity 0 the results for which = 0, 1 and 2 are 0, 1 and 2.
  const int q = ((gravity + 0x2000) & 0xFFFF) / 0x4000;
  const int add = which == 0 ? 3 : which == 1 ? 1 : 0;
  return kDirOf[(q + add) % 4];
}

// Probes up to eleven points, 8 units apart, in the direction the leader faces and stops at the
// first negative result. No hit, or a hit on a surface that fits none of the listed angles, gives
// false; after a fitting hit, one more probe decides.
bool gmPlyAiLeaderFloorAhead(const GM_PLY_WORK* leader) {
  const GM_OBJ_WORK& o = leader->obj;
  float s = 0.0f, c = 0.0f;
  qxSinCosAngle(o.moveAngle, &s, &c);
  const int h = (o.mapBox[3] - o.mapBox[1]) / 2;
  const bool left = gmPlyFacingLeft(leader);
  const float far = left ? -80.0f : 80.0f;
  const float step = left ? -8.0f : 8.0f;
  uint16_t angle = 0;
  GM_MAP_PROBE probe{0.0f, 0.0f, &angle, nullptr, static_cast<uint16_t>(o.flags & 1),
                     gmPlyAiProbeDirection(o.moveAngle, left ? 1 : 0)};
  const float bx = o.pos.x - static_cast<float>(h) * s, by = o.pos.y + static_cast<float>(h) * c;
  bool found = false;
  for (int k = 0; k <= 10 && !found; ++k) {
    probe.x = bx + static_cast<float>(k) * step * c;
    probe.y = by + static_cast<float>(k) * step * s;
    if (gmMapProbeDir(&probe) >= 0.0f) continue;
    found = true;
    bool flat = false;
    for (const uint16_t t : {uint16_t(0), uint16_t(0x3FFF), uint16_t(0xBFFF)}) {
      // The signed cast measures across the wrap: 0xFFF0 against 0 is -16, not 65520.
      if (std::abs(static_cast<int16_t>(angle - t)) < 182) flat = true;
    }
    if (!flat) return false;
  }
  if (!found) return false;
  probe.x = bx + 64.0f * s + far * c;
  probe.y = by - 64.0f * c;
  return gmMapProbeDir(&probe) >= 0.0f;
}

bool gmPlyAiLeaderMoved(const GM_PLY_WORK* leader, const GM_PLY_WORK* partner) {
  const float dx = leader->obj.pos.x - partner->obj.pos.x, dy = leader->obj.pos.y - partner->obj.pos.y,
              dz = leader->obj.pos.z - partner->obj.pos.z;
  const GM_VEC3 v = gmPlyAiVelocity(leader);
  return std::sqrt(dx * dx + dy * dy + dz * dz) >= 32.0f || std::sqrt(v.x * v.x + v.y * v.y) >= 0.3f;
}

float gmPlyAiGravityDx(const GM_PLY_WORK* p, const GM_VEC3& point, uint16_t gravity, uint16_t* mean) {
  *mean = gmAngleLerp(gravity, p->obj.moveAngle, 0.5f);
  float x = point.x - p->obj.pos.x, y = point.y - p->obj.pos.y;
  gmPlyAiUnrotate(&x, &y, *mean);
  return x;
}

bool gmPlyAiPastApex(const GM_PLY_WORK* p, uint16_t angle) {
  if (!gmPlyAiAirFree(p)) return false;
  GM_VEC3 v = gmPlyAiVelocity(p);
  gmPlyAiUnrotate(&v.x, &v.y, angle);
  // Positive y is downward, so the very top, where the speed is 0, already counts.
  return v.y >= 0.0f;
}

bool gm::ai_player::CAiState::LeapStep(void* owner, bool toward, float dx, uint16_t mean) {
  CAiPlayer* ai = Ai(owner);
  ai->pad = GM_PLY_RAW_INPUT{};
  if (toward) ai->pad.buttons = static_cast<uint16_t>(kGmAiA | gmPlyAiToward(dx));
  // The apex is reported even when toward is false and the pad was left empty.
  return gmPlyAiPastApex(ai->owner, mean);
}

void gm::ai_player::CAiState::PushGuides(void* owner, int depth, gm::CState* a, gm::CState* b, gm::CState* c) {
  const int32_t s = Ai(owner)->owner->state;
  const bool want[3] = {gmPlyAiGuideAState(s), s == 158, gmPlyAiSpecialState(s)};
  gm::CState* guides[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // A guide already on top keeps running; without this test it would be popped and entered again
    // at each call.
    if (Top(owner) == guides[i] || !want[i]) continue;
    PopChildren(owner, depth);
    Push(owner, guides[i]);
  }
}
