// Boss2's claw, moves, turns and dash paths: the grab box and its three
// settings, the body's two box layouts, the reach, holding and letting go of
// a player, the struggle, eased moves and turns, aiming and the paths.
#include <cmath>
#include <cstdlib>

#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/react/gmPlyBossHold.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

// Moves the claw, the body and the held player, and answers where the next dash point lies. The
// reach ties the claw together: setting it shifts the model nodes and the grab box by the same
// distance, and a held player hangs at a matching height. A catch stores the player's handle and
// raises the holding bit, the hold then places the player on each call, and letting go clears
// both. Moves and turns share one eased record but are started and stepped separately.
constexpr uint32_t kB2cBoxClear = 0x10300;
constexpr float kB2cClawTop = 24.0f;
constexpr float kB2cClawBottom = 40.0f;
constexpr uint16_t kB2cPressMask = 0xB00F;
constexpr float kB2cBelowRange = 8.0f;
constexpr float kB2cAimClamp = 500.0f;

GM_HIT_BOX& b2cGrab(GM_OBJ_WORK* body) { return gmBoss2Body(body)->grab; }

// Each setting writes both masks, both strengths and both callbacks, so nothing from the previous
// one stays behind. Bounds and groups are left alone.
void b2cGrabSet(GM_OBJ_WORK* body, uint16_t attack, uint16_t guard, int16_t strength, int16_t resistance,
                GM_HIT_FUNC onAttack, GM_HIT_FUNC onDefence, bool active) {
  GM_HIT_BOX& g = b2cGrab(body);
  g.attackMask = attack;
  g.guardMask = guard;
  g.strength = strength;
  g.resistance = resistance;
  g.onAttack = onAttack;
  g.onDefence = onDefence;
  g.flags &= ~(kB2cBoxClear | kGmHitActive);
  if (active) g.flags |= kGmHitActive;
}

// Taken from the current camera limits on each call, so dash points shift when the limits do.
// Limits of 100 and 740 give 420.
float b2cMidX() {
  const GM_MAP_COLL& c = gmCameraBounds();
  return float(c.left + (c.right - c.left) / 2);
}
float b2cMidY() {
  const GM_MAP_COLL& c = gmCameraBounds();
  return float(c.top + (c.bottom - c.top) / 2);
}

// A row or column outside 0 to 2 counts as 0. Row 1, column 2 gives path 5; in the returned flat
// array point k has its x at k * 2 and its y at k * 2 + 1.
const int32_t* b2cPath(const GM_OBJ_WORK* body) {
  const GM_BOSS2_WORK* b = reinterpret_cast<const GM_BOSS2_WORK*>(body);
  const int32_t row = b->pathRow >= 0 && b->pathRow < 3 ? b->pathRow : 0;
  const int32_t col = b->pathCol >= 0 && b->pathCol < 3 ? b->pathCol : 0;
  return &gmBoss2Paths[row * 3 + col][0][0];
}

}  // namespace

// The three paths of a row share their first point: (-2, 0), (2, 0) or (0, 2). Each path also ends
// on one of these three, which lets gmBoss2PathRow find the row that continues from there. Keep
// both properties when changing points.
const int32_t gmBoss2Paths[9][7][2] = {
    {{-2, 0}, {4, -4}, {0, -6}, {-4, -4}, {4, 2}, {2, 4}, {0, 2}},
    {{-2, 0}, {-4, 2}, {-2, 4}, {4, -2}, {0, -6}, {-4, -4}, {2, 0}},
    {{-2, 0}, {0, 6}, {4, -4}, {2, -6}, {-4, -4}, {2, 0}, {2, 0}},
    {{2, 0}, {-4, -4}, {0, -6}, {4, -4}, {-4, 2}, {-2, 4}, {0, 2}},
    {{2, 0}, {4, 2}, {2, 4}, {-4, -2}, {0, -6}, {4, -4}, {-2, 0}},
    {{2, 0}, {0, 6}, {-4, -4}, {-2, -6}, {4, -4}, {-2, 0}, {-2, 0}},
    {{0, 2}, {-2, 4}, {-4, 2}, {4, -4}, {0, -6}, {-4, -4}, {2, 0}},
    {{0, 2}, {2, 4}, {4, 2}, {-4, -4}, {0, -6}, {4, -4}, {-2, 0}},
    {{0, 2}, {2, 4}, {4, 2}, {-4, -4}, {0, -6}, {4, -4}, {-2, 0}},
};

// --- the grab box ---
void gmBoss2GrabBoxBounds(GM_OBJ_WORK* body) {
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  // The reach is negative when the claw is down, so subtracting it lowers the box: reach 0 gives y
  // 24 to 40, reach -60 gives 84 to 100.
  const float a = kB2cClawTop - b->reach, c = kB2cClawBottom - b->reach;
  // The active bit is carried over the call, so moving the claw neither switches the box on nor
  // off.
  const uint32_t keep = b->grab.flags & kGmHitActive;
  gmHitBoxSet(&b->grab, -40, int16_t(qxTruncInt(std::fmin(a, c))), 40, int16_t(qxTruncInt(std::fmax(a, c))),
              b->grab.zMin, b->grab.zMax);
  b->grab.flags = (b->grab.flags & ~kGmHitActive) | keep;
}
void gmBoss2GrabBoxOff(GM_OBJ_WORK* body) { b2cGrabSet(body, 0, 0, 0, 0, nullptr, nullptr, false); }
// Has no attack mask, so a catch arrives through the defence callback. The ram below works the
// other way, with an attack mask and the attack callback.
void gmBoss2GrabBoxCatch(GM_OBJ_WORK* body) { b2cGrabSet(body, 0, 0xFFFE, 0, 1, nullptr, gmBoss2OnCatch, true); }
void gmBoss2GrabBoxRam(GM_OBJ_WORK* body) { b2cGrabSet(body, 2, 0xFFFF, 2, 1, gmBoss2OnRam, nullptr, true); }

void gmBoss2OnCatch(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* body = box ? box->owner : nullptr;
  GM_OBJ_WORK* who = other ? other->owner : nullptr;
  if (!body || !who || who->kind != kGmObjKindPlayer) return;
  // Switched off at once, so one catch can't be followed by another until a setting turns the box
  // on again.
  box->flags &= ~kGmHitActive;
  gmPlyBossHold(gmPlyWork(who));
  gmBoss2Body(body)->held = gmObjHandle(who);
  gmBossStatus(body) |= kGmBoss2Holding | kGmBoss2Touched;
}

void gmBoss2OnRam(GM_HIT_BOX* box, GM_HIT_BOX*) {
  if (box && box->owner) gmBossStatus(box->owner) |= kGmBoss2Touched;
}

// Set as the body's collide function. A body being removed or defeated, or a frame without the hit
// pass, registers nothing; with a full hit list the box just misses that frame.
void gmBoss2GrabBoxRegister(GM_OBJ_WORK* body) {
  if (body->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) return;
  if (!(gmObjSys.sysFlags & kGmSysHitPass)) return;
  GM_HIT_BOX& g = b2cGrab(body);
  g.flags &= ~0x3u;
  g.owner = body;
  if ((g.flags & kGmHitActive) && g.group < kGmHitGroups && gmHitListFilled() < kGmHitListMax) gmHitBoxRegister(&g);
}

// The body box can be hit and box 1 has no size. Both layouts switch the grab box off, so a catch
// or ram setting has to be chosen after them.
void gmBoss2BoxesCalm(GM_OBJ_WORK* body) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(body);
  gmHitBoxSet(&so->box[1], 0, 0, 0, 0, so->box[1].zMin, so->box[1].zMax);
  so->box[1].flags |= kGmHitActive;
  so->box[0].flags |= kGmHitActive;
  gmBoss2GrabBoxOff(body);
}

void gmBoss2BoxesDash(GM_OBJ_WORK* body) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(body);
  gmHitBoxSet(&so->box[1], -36, -36, 36, 36, so->box[1].zMin, so->box[1].zMax);
  so->box[1].flags |= kGmHitActive;
  // The touch timer in the frame function only handles the disabled bit, so it can't bring this
  // box back during a dash.
  so->box[0].flags &= ~kGmHitActive;
  gmBoss2GrabBoxOff(body);
}

// --- reach, hold, let go ---
void gmBoss2SetReach(GM_OBJ_WORK* body, float r) {
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  b->reach = r;
  float s = 1.0f;
  if (b->nodeTable.entries && b->nodeTable.count > 2) {
    // The length of the matrix's second row is node 3's vertical scale. The shift is applied in
    // the node's own units, so at scale 2 a reach of -60 becomes -30; a scale of 0 gives no shift.
    const float* m = b->nodeTable.entries[b->nodeEntry[2]].world.m;
    s = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
  }
  const float t = s != 0.0f ? r / s : 0.0f;
  for (int i = 0; i < kGmBoss2Overrides && i < b->overrides.capacity; ++i) {
    GM_BOSS_NODE_OVERRIDE_ENTRY& e = b->overrides.entries[b->overrideEntry[i]];
    qxMatrixIdentity(&e.matrix);
    e.matrix.m[13] = t;
    e.enabled = 1;
    e.mode = kGmBossOverrideOnTop;
    e.flags |= kGmBossOverrideRelative;
  }
  // The box is refitted here, so model and grab box can't disagree about the reach.
  gmBoss2GrabBoxBounds(body);
}

GM_PLY_WORK* gmBoss2Held(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* o = gmObjGet(gmBoss2Body(body)->held);
  return o && o->kind == kGmObjKindPlayer ? gmPlyWork(o) : nullptr;
}

void gmBoss2Hold(GM_OBJ_WORK* body) {
  uint32_t& st = gmBossStatus(body);
  if (!(st & kGmBoss2Holding)) return;
  GM_PLY_WORK* p = gmBoss2Held(body);
  // A player who is gone or being carried ends the hold. Only the bit is cleared here; the handle
  // stays.
  if (!p || (p->status & kGmPlyStCarried)) {
    st &= ~kGmBoss2Holding;
    return;
  }
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  const int32_t i = gmBoss2NodeEntry(body, 3);
  if (i < 0) return;
  gmBossPlaceAtNodeModel(&p->obj, &b->nodeTable, i, 1, nullptr);
  // The same sum as the lower edge of the grab box: 40 at reach 0, 100 at reach -60.
  p->obj.pos.y += 40.0f - b->reach;
}

void gmBoss2LetGo(GM_OBJ_WORK* body) {
  gmBossStatus(body) &= ~kGmBoss2Holding;
  // Looked up before the handle is cleared, or there would be nobody left to release.
  GM_PLY_WORK* p = gmBoss2Held(body);
  gmBoss2Body(body)->held = GM_OBJ_HANDLE{};
  if (!p) return;
  // The state change goes first, so the flags and the zero speeds below have the last word and the
  // player starts without motion from the carry.
  gmPlyChangeState(p, 16);
  p->status |= 0xA0;
  p->obj.moveFlags &= ~0x2100u;
  p->obj.speed.x = p->obj.speed.y = 0.0f;
  p->obj.accel.x = p->obj.accel.y = 0.0f;
}

// --- moves and turns ---
void gmBoss2MoveStart(GM_OBJ_WORK* body, float x, float y, float frames) {
  gmBossEasedMoveStart(&gmBoss2Body(body)->eased, body->pos, x, y, frames);
}
float gmBoss2MoveStep(GM_OBJ_WORK* body) { return gmBossEasedMoveStep(&gmBoss2Body(body)->eased, &body->pos); }
void gmBoss2TurnStart(GM_OBJ_WORK* body, uint16_t target, float frames, int shortWay) {
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  // Starts from the stored yaw, and the step writes back to it; the frame function copies it to
  // the object's angle.
  gmBossEasedTurnStart(&b->eased, b->yaw, target, frames, shortWay);
}
float gmBoss2TurnStep(GM_OBJ_WORK* body) {
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  return gmBossEasedTurnStep(&b->eased, &b->yaw);
}

// Offsets of 300 and 400 at speed 10 give 6 and 8. Each axis is limited to 500 first, and a target
// at the body's own position leaves the speed unchanged.
void gmBoss2Aim(GM_OBJ_WORK* body, float x, float y, float speed) {
  const float dx = std::fmax(-kB2cAimClamp, std::fmin(kB2cAimClamp, x - body->pos.x));
  const float dy = std::fmax(-kB2cAimClamp, std::fmin(kB2cAimClamp, y - body->pos.y));
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d == 0.0f) return;
  body->speed.x = speed * dx / d;
  body->speed.y = speed * dy / d;
}

// Looks at the player of slot 0 only. The same height counts as below, and the sideways limit of 8
// is inclusive.
bool gmBoss2PlayerBelow(GM_OBJ_WORK* body) {
  if (gmBossStatus(body) & kGmBoss2NoDrop) return false;
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (!p || body->pos.y > p->obj.pos.y) return false;
  return std::fabs(p->obj.pos.x - body->pos.x) <= kB2cBelowRange;
}

// --- struggle ---
bool gmBoss2CountPresses(GM_OBJ_WORK* body) {
  GM_PLY_WORK* p = gmBoss2Held(body);
  if (!p) return false;
  // Seven buttons count, each on its own: 0x1003 adds 3 in one frame. The result only says whether
  // there was at least one.
  const uint16_t bits = p->pressed & kB2cPressMask;
  int32_t n = 0;
  for (int i = 0; i < 16; ++i) n += (bits >> i) & 1;
  gmBoss2Body(body)->presses += n;
  return n > 0;
}

// With step 2 the angle runs 2, 4, 6, turns, passes 0, goes to -6 and returns to 0. The second
// pass through 0 ends it, after 12 calls. With angle and step 0 nothing changes.
void gmBoss2Wobble(GM_OBJ_WORK* body) {
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  b->wobbleAngle += b->wobbleStep;
  if (std::abs(b->wobbleAngle) >= 6) {
    b->wobbleStep = -b->wobbleStep;
  } else if (std::abs(b->wobbleAngle) < std::abs(b->wobbleStep)) {
    ++b->wobbleTurns;
  }
  if (b->wobbleTurns >= 2) {
    b->wobbleStep = 0;
    b->wobbleAngle = 0;
    b->wobbleTurns = 0;
  }
}

// --- dash paths ---
int32_t gmBoss2PathRow(const GM_OBJ_WORK* body) {
  // Finds the row starting where the current path ends: path 0 ends on (0, 2), so row 2 follows.
  const int32_t* path = b2cPath(body);
  const int32_t ex = path[12], ey = path[13];
  for (int32_t row = 0; row < 3; ++row) {
    if (gmBoss2Paths[row * 3][0][0] == ex && gmBoss2Paths[row * 3][0][1] == ey) return row;
  }
  return 0;
}

// Walks back to the last point differing from the end in both x and y, and returns the index after
// it. Path 0 gives 6; path 2 repeats its end point and gives 5.
int32_t gmBoss2PathEnd(const GM_OBJ_WORK* body) {
  const int32_t* path = b2cPath(body);
  const int32_t ex = path[12], ey = path[13];
  for (int32_t k = 6; k >= 0; --k) {
    if (path[k * 2] != ex && path[k * 2 + 1] != ey) return k + 1;
  }
  return 0;
}

void gmBoss2PathPoint(const GM_OBJ_WORK* body, float* x, float* y) {
  const int32_t* path = b2cPath(body);
  const GM_BOSS2_WORK* b = reinterpret_cast<const GM_BOSS2_WORK*>(body);
  // An index outside 0 to 6 means the last point. A cell x of -2 lies 64 left of the middle.
  const int32_t k = b->pathPoint >= 0 && b->pathPoint < 7 ? b->pathPoint : 6;
  *x = b2cMidX() + 32.0f * float(path[k * 2]);
  *y = b2cMidY() + 32.0f * float(path[k * 2 + 1]);
}

bool gmBoss2PointBehind(const GM_OBJ_WORK* body) {
  float x = 0.0f, y = 0.0f;
  gmBoss2PathPoint(body, &x, &y);
  // A mirrored body has larger x behind it, an unmirrored one smaller x; a point at the same x is
  // not behind.
  return (body->dispFlags & kGmDispMirrorX) ? x > body->pos.x : x < body->pos.x;
}

// Measures each axis by itself, so the area is a square with sides of 2 * d, edges included.
bool gmBoss2Near(const GM_OBJ_WORK* body, float x, float y, float d) {
  return std::fabs(x - body->pos.x) <= d && std::fabs(y - body->pos.y) <= d;
}
