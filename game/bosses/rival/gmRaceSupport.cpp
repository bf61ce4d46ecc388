/*
 * Holds the helpers that place players on the scrolled screen, set the right camera limit, feed
 * the pads after a won race and equip the racing rival. Spring launches and marker boxes share one
 * table, reached through gmRaceSpringIndex, which turns a layout type into a row or -1. The
 * controller's work is where the attack route is stored and the replacement pads are read. The
 * contact box set-ups differ in their groups and attack callback and share the rest.
 */
#include "game/bosses/rival/gmRaceSupport.h"

#include <algorithm>

#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRandPick.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkCameraLimits.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageObj.h"
#include "game/player/react/gmPlyReactSpring.h"
#include "graphics/qxMath.h"

const int32_t gmRaceRouteList[6] = {33, 0, 66, 1, 100, 2};

namespace {

// The angle is a 16-bit turn: 0 launches up, 0x4000 right, 0x8000 down. The box is left, top,
// right and bottom relative to the spring.
struct RaceSpringRow {
  uint16_t angle;
  int16_t box[4];
};
// Rows 0 to 11 serve types 480 to 491, rows 12 and 13 types 604 and 605, row 14 type 624, and rows
// 15 and 16 types 629 and 630. A row moved here needs the same change in gmRaceSpringIndex.
constexpr RaceSpringRow kRaceSprings[17] = {
    {0x0000, {-8, -18, 8, 0}},   {0x2000, {0, -20, 20, 0}},  {0x4000, {0, -8, 18, 8}},
    {0x6000, {0, 0, 20, 20}},    {0x8000, {-8, 0, 8, 18}},   {0xA000, {-20, 0, 0, 20}},
    {0xC000, {-18, -8, 0, 8}},   {0xE000, {-20, -20, 0, 0}}, {0x2000, {-4, -14, 14, 4}},
    {0xE000, {-14, -14, 4, 4}},  {0x2000, {-4, -14, 14, 4}}, {0xE000, {-14, -14, 4, 4}},
    {0, {-8, -18, 8, 0}},        {0, {-8, -18, 8, 0}},       {0, {-8, -18, 8, 0}},
    {0, {-8, -18, 8, 0}},        {0, {-8, -18, 8, 0}},
};
constexpr int32_t kRaceAttackRows = 3;
constexpr uint16_t kRaceLimitRight = 4;
constexpr uint16_t kRaceSpringHoldBit = 0x8;
// How far right of the scroll's left bound a player pushed by it stands.
constexpr float kRaceHeldReach = 8.0f;

}  // namespace

// The drawn number is dropped; the call counts because it moves the sequence on, and without it
// later draws would differ.
void gmRaceRollTarget(GM_RACE_CTRL_WORK*) {
  if (gmStageNo < 28 && gmIsOnlinePlay()) gmRand();
}

void gmRaceRollAttack(GM_RACE_CTRL_WORK* c) {
  if (!c) return;
  // One entry per highest hit-point count 1..3, all on the route list.
  for (int32_t most = 1; most <= kRaceAttackRows; ++most) {
    if (c->hitPoints <= most) {
      c->attackRoute = gmRandPick(gmRaceRouteList, 3);
      return;
    }
  }
}

// Uses c both as the speed step and as the tolerance: scroll origin 1000, s 100 and c 0.5 accept x
// from 1099.5 to 1100.5. Right of that it slows down, left of it it may go up to v + c.
int gmRaceMovePlayer(GM_PLY_WORK* p, float v, float s, float c) {
  if (!p) return 1;
  GM_OBJ_WORK& o = p->obj;
  float& speed = (o.moveFlags & kGmMoveFree) ? o.speed.x : o.groundSpeed;
  speed = gmAccelLimit(speed, c, v);
  const float t = gmScrollOriginX() + s;
  // The places are measured from the left of the widest view; at a narrower
  // one the scroll's left bound may lie right of a place. A player held at
  // the bound stands as near its place as it can: it counts as there.
  const bool held = o.pos.x < float(gmCameraBounds().left) + kRaceHeldReach;
  // A held player right of its place skips this branch and ends in the last one, where it takes
  // speed v and counts as placed once on the ground.
  if (o.pos.x > t + c && !held) {
    if (speed >= v) speed = gmDecelZero(speed, c);
  } else if (o.pos.x < t - c) {
    speed = gmAccelLimit(speed, c, v + c);
  } else {
    speed = v;
    if (o.moveFlags & kGmMoveGround) return 1;
  }
  return 0;
}

// The slot test guards the index into the two pads; if a test fails, dest keeps what it held.
void gmRivalRacePlayerPad(GM_PLY_RAW_INPUT* dest, GM_PLY_WORK* ply, int32_t) {
  if (dest && ply && gmRaceCtrl && ply->slot < 2) *dest = gmRaceCtrl->playerPad[ply->slot];
}

// Half the width goes into one byte, so 383 becomes 191, anything from 510 up becomes 255 and a
// negative width 0.
GM_GMK_LIMITS gmRaceRightLimit(float w) {
  GM_GMK_LIMITS l{};
  l.flags = kRaceLimitRight;
  l.c = uint8_t(std::clamp(int32_t(w * 0.5f), 0, 255));
  return l;
}

void gmRaceSetRightLimit(float x, float y, float w) {
  const GM_GMK_LIMITS l = gmRaceRightLimit(w);
  gmGmkSetCameraLimits(&l, x, y);
}

int32_t gmRaceSpringIndex(uint32_t t) {
  int32_t f = -1;
  if (t == 624)
    f = 14;
  else if (t >= 629)
    f = int32_t(t) - 614;
  else if (t >= 604)
    f = int32_t(t) - 592;
  else
    f = int32_t(t) - 480;
  // Types between the rows (492-603, 606-623, 625-628) and past 630 have none.
  const bool known = (t >= 480 && t <= 491) || t == 604 || t == 605 || t == 624 || t == 629 || t == 630;
  // This test is what keeps the index inside the table: type 605 gives row 13, while 610 would
  // work out to 18 and is turned into -1.
  return known ? f : -1;
}

void gmRivalSpringLaunch(GM_PLY_WORK* r, const GM_EVT_REC* rec, float x, float y) {
  if (!r || !rec) return;
  const int32_t f = gmRaceSpringIndex(rec->type);
  if (f < 0) return;
  const RaceSpringRow& row = kRaceSprings[f];
  // Byte 0 counts in halves: 6 gives power 3 and a speed of 12. Speeds run from 7.5 to 18, or to
  // 15 for the two sideways springs.
  float power = std::clamp(float(int8_t(rec->param[0])) * 0.5f, 0.0f, 7.0f);
  if (row.angle == 0x4000 || row.angle == 0xC000) power = std::min(power, 5.0f);
  const float speed = power * 1.5f + 7.5f;
  const float vx = speed * qxSinAngle(row.angle);
  const float vy = -speed * qxCosAngle(row.angle);
  // The rival is put at the middle of the spring's box before the launch, so its flight starts
  // from the same point however it touched the spring; row 0 gives 9 above the spring.
  r->obj.pos.x = x + float((row.box[0] + row.box[2]) / 2);
  r->obj.pos.y = y + float((row.box[1] + row.box[3]) / 2);
  const int8_t hold = int8_t(rec->param[1]);
  gmPlySpringLaunch(r, vx, vy, (rec->flags & kRaceSpringHoldBit) ? 1 : 0, hold < 0 ? 0.0f : float(hold), 0, 0);
}

// A null record gives zeros as well, so out is filled in every case.
void gmRaceMarkerRect(const GM_EVT_REC* rec, int32_t out[4]) {
  const int32_t f = rec ? gmRaceSpringIndex(rec->type) : -1;
  for (int i = 0; i < 4; ++i) out[i] = f < 0 ? 0 : kRaceSprings[f].box[i];
}

namespace {

void raceContactBox(GM_PLY_WORK* r, uint8_t group, uint8_t groups, GM_HIT_FUNC onAttack) {
  if (!r) return;
  // The defeated and was-hit marks are cleared as the box is made active, so an earlier hit does
  // not carry over into the new set-up.
  r->obj.flags &= ~kGmObjDefeated;
  GM_HIT_BOX& b = r->box[kGmPlyBoxTouch];
  b.group = group;
  b.hitGroups = groups;
  b.flags = (b.flags & ~kGmHitWasHit) | kGmHitActive;
  b.resistance = 1;
  b.onAttack = onAttack;
}

}  // namespace

void gmRivalContactBoxPlain(GM_PLY_WORK* r) { raceContactBox(r, 0, 0x44, gmNop); }

// The race set-up differs from the plain one in reacting to its own hits, through the spark
// callback.
void gmRivalContactBoxRace(GM_PLY_WORK* r) { raceContactBox(r, 2, 3, gmRivalShutterSpark); }
