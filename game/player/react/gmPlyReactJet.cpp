// The jet float up (or along) a jet wall's column.
#include "game/player/react/gmPlyReactJet.h"

#include <cmath>

#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/base/gmPlyState.h"

namespace {

// Floats a player along a jet wall's column of segments in one of four directions, swaying in
// scale and depth, then pushes it off the end. gmPlyJetWallFloat fills the player's slot in the
// wall, gmPlyJetWallFloatMain moves the player, gmPlyJetWallRelease gives the parting speed and
// gmPlyJetWallFallMain waits before state 16. Lift, sway targets, stage and release timer live in
// the wall's slot, not in the player, so the wall is looked up again each frame. obj.word[0] is 1
// while a sway is under way and 0 when new targets are due.
constexpr float kJetSegSize = 64.0f;
constexpr uint32_t kJetAcFloat = 0x20000000;
constexpr uint32_t kJetMdReleased = 0x20000000;
constexpr uint32_t kJetMoveFlags = 0x2000 | 0x200;
constexpr float kJetReleaseFrames = 20.0f;
constexpr float kJetNear = 0.001f;
// Wobble ranges by the segments above the start: scale in thousandths, depth.
constexpr uint32_t kJetScaleRange[kGmJetSegments] = {275, 300, 325, 350, 375, 400, 425, 450};
constexpr uint32_t kJetDepthRange[kGmJetSegments] = {15, 16, 17, 19, 20, 22, 23, 25};

// One frame's tuning. l is the lift for a player at the first segment and lMin the least it may
// decay to. The a pair eases the scale and the b pair the depth: the first of each applies when h
// equals the column's extent, the second when h is 0.
struct JetConsts {
  float l, lMin, a1, a2, b1, b2;
};

bool jetSideways(uint8_t dir) { return dir == kGmJetLeft || dir == kGmJetRight; }

// Null for an index out of range, a segment that is gone or a record too small for the cast, so
// callers have to test the result.
const GM_JET_SEGMENT* jetSegment(const GM_JET_COLUMN* c, int i) {
  if (!c || i < 0 || i >= kGmJetSegments) return nullptr;
  const GM_OBJ_WORK* o = gmObjGet(c->seg[i]);
  if (!o || o->workSize < sizeof(GM_JET_SEGMENT)) return nullptr;
  return reinterpret_cast<const GM_JET_SEGMENT*>(o);
}

// The position along the blow axis.
float jetAlong(uint8_t dir, const GM_VEC3& v) { return jetSideways(dir) ? v.x : v.y; }

// A slot returned means *wall is set too, so callers need test only the slot. Slots 0 and 1 are
// the valid ones.
GM_JET_SLOT* jetSlot(GM_PLY_WORK* p, GM_JET_WALL** wall) {
  *wall = gmPlyJetWall(gmObjGet(p->holder));
  if (!*wall || p->slot > 1) return nullptr;
  return &(*wall)->slot[p->slot];
}

// The column's extent along the blow direction, from the first segment's
// offset to that of the top active one (offsets have y upward).
float jetExtent(uint8_t dir, const GM_JET_SEGMENT* first, const GM_JET_SEGMENT* top) {
  switch (dir) {
    case kGmJetUp: return first->offset[1] + top->offset[1];
    case kGmJetLeft: return first->offset[0] - top->offset[0];
    case kGmJetDown: return -top->offset[1] - first->offset[1];
    default: return top->offset[0] - first->offset[0];
  }
}

// The easing factor from a (near the column's top, h small) to b; a column
// whose extent is not positive gives no height to scale by, so b alone.
float jetEase(float h, float a, float b, float extent) { return extent > 0.0f ? h * (a - b) / extent + b : b; }

// Eases v toward target by f; at the target within 0.001 it lands there and
// true comes back.
bool jetEaseTo(float& v, float target, float f) {
  // With f at 0.3 a gap of 1 shrinks to 0.7, then 0.49. It would never quite close, so the last
  // 0.001 is jumped.
  v = v + (target - v) * f;
  if (std::fabs(target - v) > kJetNear) return false;
  v = target;
  return true;
}

void jetChooseMotion(GM_PLY_WORK* p, GM_JET_SLOT& s, uint8_t dir) {
  uint32_t index = gmRand() % 3;
  // The first choice never takes the table's first motion.
  if (index == 0 && s.stage == 1) index = (gmRand() & 1u) ? 2 : 1;
  static const int32_t kSide[3] = {145, 147, 149};
  static const int32_t kUpDown[3] = {146, 148, 150};
  gmPlySetMotion(p, jetSideways(dir) ? kSide[index] : kUpDown[index]);
  p->obj.dispFlags &= ~kGmDispLoop;
  // Stage 0 is still closing in on the column's axis, 1 is due its first motion, and 2 has one
  // playing. That motion does not loop, so its end flag calls for the next choice.
  s.stage = 2;
}

}  // namespace

GM_JET_WALL* gmPlyJetWall(GM_OBJ_WORK* holder) {
  if (!holder || holder->workSize < sizeof(GM_JET_WALL)) return nullptr;
  return reinterpret_cast<GM_JET_WALL*>(holder);
}

void gmPlyJetWallFloat(GM_PLY_WORK* p, GM_OBJ_WORK* jetWall) {
  GM_JET_WALL* w = gmPlyJetWall(jetWall);
  if (!w || p->slot > 1) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 143);
  gmPlyStateExit(p);
  p->holder = gmObjHandle(jetWall);
  gmPlyReactLoop(p, 144);
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.groundSpeed = 0.0f;
  p->action |= kJetAcFloat;
  p->extra |= kGmPlyExKeepScale;
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kJetMoveFlags;
  o.word[0].i = 0;
  GM_JET_SLOT& s = w->slot[p->slot];
  // The entry scale stays fixed for the whole float. Each sway is measured from it, not from the
  // present scale, so sways do not add up.
  s.entryDepth = s.targetDepth = o.pos.z;
  s.entryScale = s.targetScale = o.scale.x;
  s.sign = (gmRand() & 1u) ? -1.0f : 1.0f;
  s.stage = 0;
  // A zero initLift means the lift is not yet worked out; the first frame of the float derives it
  // from the player's position.
  s.initLift = s.lift = 0.0f;
  if (const GM_JET_SEGMENT* first = jetSegment(w->column, 0)) o.pos.z = first->so.obj.pos.z;
  p->stateFunc = gmPlyJetWallFloatMain;
}

void gmPlyJetWallFloatMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_JET_WALL* w = nullptr;
  GM_JET_SLOT* sp = jetSlot(p, &w);
  if (!sp) {
    gmPlyToStateZero(p);
    return;
  }
  GM_JET_SLOT& s = *sp;
  int32_t n = gmPlyHookJetWallSegments(w->flags);
  // At least 1, because the height is a divisor below, and at most the table size, because n - 1
  // picks a segment.
  if (n < 1) n = 1;
  if (n > kGmJetSegments) n = kGmJetSegments;
  const float height = static_cast<float>(n) * kJetSegSize;
  JetConsts k{13.5f, 6.0f, 0.3f, 0.175f, 0.75f, 0.35f};
  const GM_JET_SEGMENT* first = jetSegment(w->column, 0);
  if (s.startSeg == kGmJetNoSegment || !first) {
    gmPlyJetWallRelease(p);
    return;
  }
  // Kept for the displacement at the end of the routine, which is worked out by hand because the
  // float writes the position directly.
  o.prevPos = o.pos;
  int top = 0;
  // Searches from the far end for the last segment whose kind is neither 0 nor 5; if there is
  // none, the first one stands in.
  for (int i = kGmJetSegments - 1; i >= 0; --i) {
    const GM_JET_SEGMENT* g = jetSegment(w->column, i);
    if (g && g->kind != 0 && g->kind != 5) {
      top = i;
      break;
    }
  }
  const uint8_t dir = w->blowDir & 3u;
  const float extent = jetExtent(dir, first, jetSegment(w->column, top) ? jetSegment(w->column, top) : first);
  if (w->scaleMode == kGmJetScaled) {
    // A column blown to half its height halves all six values: four segments are 256 high, so an
    // extent of 128 turns a lift of 13.5 into 6.75 and its floor of 6 into 3.
    const float f = extent / height;
    for (float* c : {&k.l, &k.lMin, &k.a1, &k.a2, &k.b1, &k.b2}) *c *= f;
  }
  // Runs once per float. The farther along the player enters, the weaker the lift and the slower
  // its decay: in an unscaled column of eight segments (512), entering 256 from the first gives a
  // lift of 9.75, losing 0.0375 a frame.
  if (s.initLift == 0.0f) {
    const float d = std::fabs(jetAlong(dir, o.pos) - jetAlong(dir, first->so.obj.pos));
    const float q = 512.0f / height * 0.075f;
    s.initLift = s.lift = k.l - (k.l - k.lMin) * d / height;
    s.decay = q - q * d / height;
  }
  s.lift -= s.decay;
  if (s.lift < k.lMin) s.lift = k.lMin;
  switch (dir) {
    case kGmJetUp: o.pos.y -= s.lift; break;
    case kGmJetLeft: o.pos.x -= s.lift; break;
    case kGmJetDown: o.pos.y += s.lift; break;
    default: o.pos.x += s.lift; break;
  }
  float& across = jetSideways(dir) ? o.pos.y : o.pos.x;
  // A quarter of the sideways gap is closed each frame. From 40 away the steps are 10 and then
  // 7.5, and that second one, being within 8, ends stage 0.
  const float step = ((jetSideways(dir) ? w->stage.obj.pos.y : w->stage.obj.pos.x) - across) / 4.0f;
  across += step;
  if (std::fabs(step) <= 8.0f && s.stage == 0) s.stage = 1;
  const GM_JET_SEGMENT* last = jetSegment(w->column, n - 1);
  if (!last) last = first;
  // The distance left to the column's end, taken as one segment size beyond the last segment.
  // Blowing up with that segment at y 100 the end is at 36, so a player at 164 has 128 left.
  float h;
  switch (dir) {
    case kGmJetUp: h = o.pos.y - (last->so.obj.pos.y - kJetSegSize); break;
    case kGmJetLeft: h = o.pos.x - (last->so.obj.pos.x - kJetSegSize); break;
    case kGmJetDown: h = (last->so.obj.pos.y + kJetSegSize) - o.pos.y; break;
    default: h = (last->so.obj.pos.x + kJetSegSize) - o.pos.x; break;
  }
  if (o.word[0].i == 0) {
    // The sign flips each time, so successive sways go to opposite sides.
    s.sign = s.sign == 0.0f ? -1.0f : -s.sign;
    // Segments between the start and the last one, held within the tables. With eight segments and
    // a start at 2 this is 5, so the scale moves by up to 0.399 and the depth by up to 21.
    int i = (n - 1) - s.startSeg;
    if (i < 0) i = 0;
    if (i >= kGmJetSegments) i = kGmJetSegments - 1;
    const uint32_t r1 = gmRand();
    const uint32_t r2 = gmRand();
    s.targetScale = s.entryScale + s.sign * static_cast<float>(r1 % kJetScaleRange[i]) * 0.001f;
    s.targetDepth = last->so.obj.pos.z + s.sign * static_cast<float>(r2 % kJetDepthRange[i]);
    o.word[0].i = 1;
  }
  float scale = o.scale.x;
  // Whichever of scale and depth arrives first ends the sway, and both get new targets next frame.
  // Unscaled, the scale's factor is 0.3 with the full extent left and 0.175 at the end.
  if (jetEaseTo(scale, s.targetScale, jetEase(h, k.a1, k.a2, extent))) o.word[0].i = 0;
  o.scale = GM_VEC3{scale, scale, scale};
  if (jetEaseTo(o.pos.z, s.targetDepth, jetEase(h, k.b1, k.b2, extent))) o.word[0].i = 0;
  o.moveDisp = GM_VEC3{o.pos.x - o.prevPos.x, o.pos.y - o.prevPos.y, o.pos.z - o.prevPos.z};
  if (s.stage == 1 || (s.stage == 2 && (o.dispFlags & kGmDispEnded))) jetChooseMotion(p, s, dir);
}

void gmPlyJetWallRelease(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_JET_WALL* w = nullptr;
  GM_JET_SLOT* s = jetSlot(p, &w);
  if (!s) {
    gmPlyToStateZero(p);
    return;
  }
  // A motion still within its first five frames gives way to 144 at once; one further on plays
  // out, and gmPlyJetWallFallMain sets 144 at its end.
  if (o.model && o.model->motionFrame[0] <= 5.0f) {
    gmPlySetMotion(p, 144);
    o.dispFlags &= ~kGmDispLoop;
  }
  o.speed.x = o.speed.y = 0.0f;
  o.accel.x = o.accel.y = 0.0f;
  // Seven tenths of the lift, with a floor for weak jets: a lift of 13.5 gives 9.45, while 6 gives
  // 4.2 and is raised to 4.7 vertically or 6 sideways.
  const float v = s->lift * 0.7f;
  switch (w->blowDir & 3u) {
    case kGmJetUp: o.speed.y = -std::fmax(v, 4.7f); break;
    case kGmJetLeft: o.speed.x = -std::fmax(v, 6.0f); break;
    case kGmJetDown: o.speed.y = std::fmax(v, 4.7f); break;
    default: o.speed.x = std::fmax(v, 6.0f); break;
  }
  p->action &= ~kJetAcFloat;
  p->mode |= kJetMdReleased;
  p->extra &= ~kGmPlyExKeepScale;
  o.moveFlags = (o.moveFlags & ~kJetMoveFlags) | kGmMoveGravity;
  s->releaseTimer = kJetReleaseFrames;
  p->stateFunc = gmPlyJetWallFallMain;
}

void gmPlyJetWallFallMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (o.dispFlags & kGmDispEnded) {
    gmPlySetMotion(p, 144);
    o.dispFlags &= ~kGmDispLoop;
  }
  GM_JET_WALL* w = nullptr;
  GM_JET_SLOT* s = jetSlot(p, &w);
  // A jet wall that is gone keeps no timer: the fall starts at once.
  float timer = 0.0f;
  if (s) {
    // Counted in time steps, so at a step of 1 the wait lasts 20 calls. Contact cuts it short.
    s->releaseTimer -= gmObjSys.timeStep;
    if (s->releaseTimer < 0.0f) s->releaseTimer = 0.0f;
    timer = s->releaseTimer;
  }
  if (timer <= 0.0f || (o.moveFlags & kGmMoveContacts)) gmPlyChangeState(p, 16);
}
