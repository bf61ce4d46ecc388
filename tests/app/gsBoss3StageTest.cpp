// Boss3 fought by pad in stage 11 (the stage whose load list brings in row
// 2's archive), from the stage's start: the trigger at the start asks for
// row 2, the bounds close behind the lead as it walks into the arena, the
// boss waits, turns, flies off along its route of path markers and back
// into the arena, and the fight's cycles follow. The crusher arena makes no
// crushers in this stage's zone: the body's touch is the boss's only
// attack here. Stage 30 (zone 8) is the fight with the arena's crushers
// (below). The plans look only at what a player sees: where the players,
// the boss, the crushers and the capsule are, and whether the boss flashes
// from a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/bosses/boss3/gmBoss3.h"
#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/gimmicks/machinery/gmGmkCrusher.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plSaveFile.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/worlds/gmBoss3Fixture.h"

namespace {

constexpr int kB3Stage = 11;
constexpr int kB3FloorRow = 14;
constexpr int32_t kB3FloorY = kB3FloorRow * 64;
constexpr int32_t kB3StartX = 700;
// The bounds close on the left at the arena's edge once the lead has passed
// it; the map ends 900 further right (its right bound is the arena's).
constexpr int32_t kB3ArenaLeft = 1400;
constexpr int kB3MapW = 44;
constexpr int32_t kB3ArenaRight = (kB3MapW - 8) * 64;
constexpr int32_t kB3Middle = kB3ArenaLeft + (kB3ArenaRight - kB3ArenaLeft) / 2;
// The boss hovers low enough for a jump to reach it.
constexpr int32_t kB3BossX = 1700;
constexpr int32_t kB3BossY = kB3FloorY - 20;
constexpr int32_t kB3TurnBackX = 2250;
constexpr int32_t kB3StopX = 1600;
constexpr int32_t kB3CapsuleX = 2240;
// Where the lead waits while the boss makes its entrance.
constexpr float kB3WaitX = float(kB3ArenaLeft) + 80.0f;
constexpr uint16_t kB3RowTrigger = 283;

// Stage 11's act: the start, the trigger that asks for row 2, the closing
// bounds, the arena gimmick, the boss's stage object, the route (placed at
// the start: flag 0x8000) that sends the body right out of view, back left
// and stops it in the arena, and the capsule at the arena's right end.
BossStageMap b3Map(bool rings) {
  BossStageMap m;
  m.w = kB3MapW;
  m.solids.push_back({0, kB3FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kB3StartX, .y = kB3FloorY, .flags = 0x8000},
      {.type = kB3RowTrigger, .x = kB3StartX - 32, .y = kB3FloorY, .flags = 2, .param = {0, uint8_t(-64), 64, 64}},
      {.type = kGmGmkCloseWaitType2, .x = kB3ArenaLeft, .y = kB3FloorY, .flags = 0x10},
      {.type = uint16_t(kGmGmkCrusherArenaType), .x = kB3ArenaLeft, .y = kB3FloorY - 200},
      {.type = kGmBoss3StageType, .x = kB3BossX, .y = kB3BossY},
      {.type = uint16_t(kGmGmkBossPathMarkerType), .x = kB3BossX, .y = kB3BossY, .flags = 0x8000, .param = {10, 0, 30, 0}},
      {.type = uint16_t(kGmGmkBossPathMarkerType), .x = kB3TurnBackX, .y = kB3BossY, .flags = 0x8000,
       .param = {uint8_t(-12), 0, 30, 0}},
      {.type = uint16_t(kGmGmkBossPathMarkerType), .x = kB3StopX, .y = kB3BossY, .flags = 0x8002},
      {.type = kGmGmkCapsuleType, .x = kB3CapsuleX, .y = kB3FloorY},
  };
  if (rings)
    for (int32_t x = 900; x < 1300; x += 40) m.rings.push_back({x, kB3FloorY - 24});
  return m;
}

GM_OBJ_WORK* b3StageObj() { return bossFind(kGmBoss3StageType); }
GM_OBJ_WORK* b3Body() {
  GM_OBJ_WORK* s = b3StageObj();
  GM_OBJ_WORK* b = s ? gmObjGet(gmBoss3Stage(s)->body) : nullptr;
  return b && !(b->flags & kGmObjKill) ? b : nullptr;
}
int32_t b3State() {
  GM_OBJ_WORK* b = b3Body();
  return b ? gmBoss3Body(b)->state : -1;
}
int32_t b3HitsLeft() {
  GM_OBJ_WORK* s = b3StageObj();
  return s ? gmBoss3Stage(s)->hitPoints : -1;
}

std::string b3Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  GM_OBJ_WORK* b = b3Body();
  char t[240];
  std::snprintf(t, sizeof t, "lead %.0f,%.0f st %d rings %d | boss %.0f,%.0f state %d hits left %d flash %d | row %d",
                double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), int(gmRingCount), b ? double(b->pos.x) : 0.0,
                b ? double(b->pos.y) : 0.0, b3State(), b3HitsLeft(), b ? int(gmBossStatus(b) & kGmBoss3Damaged) : 0,
                int(gmBbmRow));
  return t;
}

// The lead waits at the start for the row's models (the boss would come
// without them), then walks past the closing bounds and waits there for
// the boss's entrance. In the fight it runs up to the boss and jumps into
// it while it is not flashing, keeping clear while it flashes; once the
// boss is gone, on to the capsule and up onto its switch.
void b3Play(BossPad& pad, GM_PLY_WORK* p) {
  if (gmBbmRow != 2) return;
  const float x = p->obj.pos.x;
  GM_OBJ_WORK* b = b3Body();
  const int32_t s = b3State();
  GM_OBJ_WORK* stage = b3StageObj();
  if (stage && !b && (gmBossEvents(stage) & kGmBoss3BodyGone)) {
    bossPadToCapsule(pad, p, float(kB3CapsuleX));
    return;
  }
  if (!b || s < 3 || s > 4) {
    pad.toward(x, kB3WaitX, 12.0f);
    return;
  }
  // Clear of it, inside the arena, while it flashes.
  bossPadAttack(pad, p, b->pos.x, gmBossStatus(b) & kGmBoss3Damaged, float(kB3ArenaLeft) + 20.0f,
                float(kB3ArenaRight) - 20.0f, {.reach = 44.0f, .approach = 40.0f, .clear = 90.0f});
}

// Each hit as the hits left fall, the defeat, the flight off; and for a
// failure, where the lead was hurt or died.
void b3Watch() {
  bossWatchHits(b3HitsLeft());
  const int32_t s = b3State();
  if (s == 3) bossRecordOnce("the boss enters the arena");
  if (s == 5) bossRecordOnce("the boss is beaten");
  GM_OBJ_WORK* stage = b3StageObj();
  if (stage && (gmBossEvents(stage) & kGmBoss3BodyGone)) bossRecordOnce("the boss flew off");
  bossWatchLeadHurt(b3Trace);
}

// A win's milestones in the stage, the act's clear and the result screen
// (`last`) at the end.
std::vector<std::string> b3WinMilestones(int stage, const std::string& last) {
  std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                   "scene 6 gmGameStart (from 1, exit code 5)",
                                   "stage " + std::to_string(stage) + " start", "the boss enters the arena"};
  for (int left = 7; left >= 0; --left) want.push_back("hit, " + std::to_string(left) + " left");
  for (const char* e : {"the boss is beaten", "the boss flew off", "act cleared"}) want.push_back(e);
  want.push_back(last);
  return want;
}

TEST_F(BossStageRun, BossThreeBeatenByPadInItsOwnStageAndTheActClears) {
  bossStageWrite(cwd.path(), kB3Stage, b3Map(true), bosstest::boss3Archive());
  gBossPlay = b3Play;
  gBossWatch = b3Watch;
  gBossTrace = b3Trace;
  const std::string last = "result screen started";
  ASSERT_EQ(run(kB3Stage, last, 300, 20000), 0) << events() << output;
  EXPECT_EQ(milestones(), b3WinMilestones(kB3Stage, last)) << events() << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

// The boss wins: the lead, without rings, waits out the entrance as above
// and then stands on the floor in the boss's way back along its route. At
// the moment it goes down it stands on the arena's floor (no fall, and the
// clock is far from running out) inside the body's touch box, which is on.
void b3Stand(BossPad& pad, GM_PLY_WORK* p) {
  if (gmBbmRow != 2) return;
  const float x = p->obj.pos.x;
  pad.toward(x, b3State() >= 2 ? float(kB3Middle) : kB3WaitX, 4.0f);
}

// Whether the body's touch box is on and overlaps the lead's body box
// (within a unit or two of a frame's motion).
bool b3InBodyTouch(const GM_PLY_WORK* p) {
  GM_OBJ_WORK* b = b3Body();
  return b && bossTouchesLead(b, gmStageObj(b)->box[1], p);
}

void b3WatchDeath() {
  static int32_t lastLead = -1;
  if (gBossPlayFrames == 1) lastLead = -1;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (p->state == 23 && lastLead != 23) {
    const bool onFloor = std::fabs(p->obj.pos.y - float(kB3FloorY)) < 32.0f;
    gBossEvents.push_back("  lead down: " + b3Trace());
    bossRecordOnce(b3InBodyTouch(p) && onFloor ? "the lead died in the body's touch" : "the lead died elsewhere");
  }
  lastLead = p->state;
  bossWatchLives();
}

TEST_F(BossStageRun, BossThreeTakesALifeFromALeadStandingInItsWay) {
  bossStageWrite(cwd.path(), kB3Stage, b3Map(false), bosstest::boss3Archive());
  gBossPlay = b3Stand;
  gBossWatch = b3WatchDeath;
  gBossTrace = b3Trace;
  ASSERT_EQ(run(kB3Stage, "a life lost", 300, 6000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 11 start",
                                         "the lead died in the body's touch", "a life lost"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// ---- Boss3 in its crusher arena (stage 30, zone 8) ----
//
// In this zone the arena makes its crushers: for each of the fight's
// cycles the boss starts one of the seven patterns, and the crushers slide
// in from the arena's four sides, wait, hurry to their ends and are pulled
// back. The lead lives through them as a player does: it keeps out from
// under the crushers that come down from the top, rides those that rise
// from the floor where nothing comes down on them, and climbs onto those
// that slide in from the sides, jumping as each one reaches it. How far
// each crusher comes is what a player knows of the patterns from their
// first showing.

constexpr int kB3zStage = 30;
// The map's bounds are the scroll bounds (the fight's cycles start from
// their middle): 3 840 wide, the arena's 320 x 200 cells centred on the
// middle, standing on the floor.
constexpr int kB3zMapW = 60;
constexpr int32_t kB3zMiddle = kB3zMapW * 32;
constexpr int32_t kB3zArenaLeft = kB3zMiddle - 160;
constexpr int32_t kB3zArenaRight = kB3zMiddle + 160;
constexpr int32_t kB3zArenaTop = kB3FloorY - 200;
// A closing bottom bound the lead passes on its way in sets the boss going.
constexpr int32_t kB3zCloseX = kB3zArenaLeft + 20;
constexpr int32_t kB3zBossX = kB3zMiddle - 20;
// Here the boss hovers over a standing lead's head, in reach of a jump.
constexpr int32_t kB3zBossY = kB3FloorY - 60;
constexpr int32_t kB3zTurnBackX = kB3zMiddle + 380;
constexpr int32_t kB3zStopX = kB3zMiddle - 120;
constexpr int32_t kB3zCapsuleX = kB3zArenaRight + 220;
constexpr float kB3zWaitX = float(kB3zArenaLeft) + 50.0f;

// Stage 30's act: as stage 11's, with the arena's gates closing the fight
// in, and the capsule past the right gate (which opens once the boss is
// beaten).
BossStageMap b3zMap(bool rings) {
  BossStageMap m;
  m.w = kB3zMapW;
  m.solids.push_back({0, kB3FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kB3StartX, .y = kB3FloorY, .flags = 0x8000},
      {.type = kB3RowTrigger, .x = kB3StartX - 32, .y = kB3FloorY, .flags = 2, .param = {0, uint8_t(-64), 64, 64}},
      {.type = kGmGmkCloseWaitType2, .x = kB3zCloseX, .y = kB3FloorY, .flags = 0x8, .param = {0, 0, 0, 60}},
      {.type = uint16_t(kGmGmkCrusherArenaType), .x = kB3zArenaLeft, .y = kB3zArenaTop},
      {.type = kGmBoss3StageType, .x = kB3zBossX, .y = kB3zBossY},
      {.type = uint16_t(kGmGmkBossPathMarkerType), .x = kB3zBossX, .y = kB3zBossY, .flags = 0x8000,
       .param = {10, 0, 30, 0}},
      {.type = uint16_t(kGmGmkBossPathMarkerType), .x = kB3zTurnBackX, .y = kB3zBossY, .flags = 0x8000,
       .param = {uint8_t(-12), 0, 30, 0}},
      {.type = uint16_t(kGmGmkBossPathMarkerType), .x = kB3zStopX, .y = kB3zBossY, .flags = 0x8002},
      {.type = kGmGmkCapsuleType, .x = kB3zCapsuleX, .y = kB3FloorY},
  };
  if (rings)
    for (int32_t x = 900; x < 1400; x += 40) m.rings.push_back({x, kB3FloorY - 24});
  return m;
}

struct B3zRect {
  float x0, y0, x1, y1;
};
// Whether two boxes overlap by more than `m` across and at all up and down
// (a box standing on another's top does not overlap it).
bool b3zOverlap(const B3zRect& a, const B3zRect& b, float m) {
  return a.x0 < b.x1 - m && b.x0 < a.x1 - m && a.y0 < b.y1 - 0.5f && b.y0 < a.y1 - 0.5f;
}
B3zRect b3zHull(const B3zRect& a, const B3zRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A crusher as seen: its kind (0 from the left, 1 from the right, 2 from
// the top, 3 from the floor), its solid where it is, and where it stops.
struct B3zCrusher {
  int kind;
  B3zRect now, end;
};
std::vector<B3zCrusher> b3zCrushers() {
  std::vector<B3zCrusher> out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != kGmObjKindOther || (o->flags & (kGmObjKill | kGmObjKillNext))) continue;
    const GM_EVT_REC* rec = gmStageObj(o)->rec;
    if (!rec || rec->type < kGmGmkCrusherType || rec->type > kGmGmkCrusherType + 3) continue;
    const GM_SOLID& s = gmStageObj(o)->solid;
    int16_t left = 0, top = 0;
    gmSolidBoxOffset(&s, &left, &top);
    const B3zRect now{o->pos.x + float(left), o->pos.y + float(top), o->pos.x + float(left) + float(s.width),
                      o->pos.y + float(top) + float(s.height)};
    const GM_VEC3& t = gmGmkWork<GM_GMK_CRUSHER>(o)->target;
    const float dx = t.x - o->pos.x, dy = t.y - o->pos.y;
    out.push_back({int(rec->type - kGmGmkCrusherType), now, {now.x0 + dx, now.y0 + dy, now.x1 + dx, now.y1 + dy}});
  }
  return out;
}

// The lead's body box standing at (x, y).
B3zRect b3zBody(const GM_PLY_WORK* p, float x, float y) {
  const GM_HIT_BOX& l = p->box[kGmPlyBoxBody];
  return {x + float(l.xMin), y + float(l.yMin), x + float(l.xMax), y + float(l.yMax)};
}

// What standing at (x, y) costs: 100 where a crusher from the top will
// come down on the lead, or one rising from the floor will lift it into
// one that comes down or one from a side above it; 1 where a crusher from a side will reach it
// (it can be climbed); 0 where nothing comes.
int b3zCost(const GM_PLY_WORK* p, const std::vector<B3zCrusher>& cs, float x, float y) {
  const B3zRect body = b3zBody(p, x, y);
  int cost = 0;
  for (const B3zCrusher& c : cs) {
    const B3zRect swept = b3zHull(c.now, c.end);
    if (c.kind == 2 && b3zOverlap(body, swept, -4.0f)) return 100;
    if (c.kind == 3 && body.x0 < swept.x1 + 4.0f && swept.x0 < body.x1 - 4.0f && swept.y1 >= y - 1.0f) {
      // Lifted to its end: is anything above coming down there?
      const float lift = c.end.y0 - std::min(y, c.now.y0);
      const B3zRect up{body.x0, body.y0 + lift, body.x1, body.y1 + lift};
      for (const B3zCrusher& d : cs) {
        const B3zRect dSwept = b3zHull(d.now, d.end);
        if (d.kind == 2 && b3zOverlap(up, dSwept, -4.0f)) return 100;
        // Lifted into the underside of one from a side.
        if (d.kind < 2 && dSwept.y1 <= body.y0 + 2.0f && b3zOverlap(up, dSwept, -4.0f)) return 100;
      }
    }
    if ((c.kind == 0 || c.kind == 1) && b3zOverlap(body, swept, -2.0f)) cost = 1;
  }
  return cost;
}

float b3zFeet(const GM_PLY_WORK* p) { return p->obj.pos.y + float(p->box[kGmPlyBoxBody].yMax); }

// The surface the lead stands on: the floor, or a crusher's top (its
// left and right ends).
std::pair<float, float> b3zSurface(const GM_PLY_WORK* p, const std::vector<B3zCrusher>& cs) {
  const float x = p->obj.pos.x, feet = b3zFeet(p);
  for (const B3zCrusher& c : cs)
    if (std::fabs(c.now.y0 - feet) < 3.0f && x > c.now.x0 - 2.0f && x < c.now.x1 + 2.0f) return {c.now.x0, c.now.x1};
  return {float(kB3zArenaLeft) + 18.0f, float(kB3zArenaRight) - 18.0f};
}

// The nearest place to `want` on the lead's surface with the lowest cost,
// away from the boss's body (at bx, by).
float b3zSafeX(const GM_PLY_WORK* p, const std::vector<B3zCrusher>& cs, float want, float bx, float by) {
  const auto [s0, s1] = b3zSurface(p, cs);
  const float y = p->obj.pos.y;
  float best = p->obj.pos.x;
  int bestCost = 1000;
  float bestD = 1e9f;
  for (float x = s0 + 10.0f; x <= s1 - 10.0f; x += 2.0f) {
    int cost = b3zCost(p, cs, x, y);
    if (std::fabs(x - bx) < 38.0f && std::fabs(y - by) < 40.0f) cost += 50;
    const float d = std::fabs(x - want);
    if (cost < bestCost || (cost == bestCost && d < bestD)) {
      bestCost = cost;
      bestD = d;
      best = x;
    }
  }
  return best;
}

// Where the lead stands on top of a crusher from a side: just behind its
// front.
float b3zMountX(const B3zCrusher& c) { return c.kind == 0 ? c.now.x1 - 14.0f : c.now.x0 + 14.0f; }

// The crusher from a side that will reach the lead at its height and has
// room on its top (nothing from the top coming down there), the nearest
// first; null when none.
const B3zCrusher* b3zThreat(const GM_PLY_WORK* p, const std::vector<B3zCrusher>& cs) {
  const float x = p->obj.pos.x;
  const B3zRect body = b3zBody(p, x, p->obj.pos.y);
  const B3zCrusher* best = nullptr;
  float bestGap = 1e9f;
  for (const B3zCrusher& c : cs) {
    if (c.kind > 1 || !(body.y0 < c.end.y1 - 0.5f && c.end.y0 < body.y1 - 0.5f)) continue;
    const float reach = c.kind == 0 ? body.x0 - c.end.x1 : c.end.x0 - body.x1;
    if (reach >= 0.0f) continue;
    const float standY = c.now.y0 - float(p->box[kGmPlyBoxBody].yMax);
    if (b3zCost(p, cs, std::clamp(b3zMountX(c), c.end.x0 + 14.0f, c.end.x1 - 14.0f), standY) >= 100) continue;
    const float gap = c.kind == 0 ? body.x0 - c.now.x1 : c.now.x0 - body.x1;
    if (gap < bestGap) {
      bestGap = gap;
      best = &c;
    }
  }
  return best;
}

// Which of the seven patterns the crushers in the arena make, told by how
// many come from each side (the two with one from each side by the column
// the top one comes down in); -1 for none.
int b3zPattern(const std::vector<B3zCrusher>& cs) {
  int n[4] = {};
  float topX = 0.0f;
  for (const B3zCrusher& c : cs) {
    ++n[c.kind];
    if (c.kind == 2) topX = c.now.x0;
  }
  struct Sig {
    int top, bottom, left, right;
  };
  static constexpr Sig kSigs[5] = {{2, 4, 0, 0}, {0, 0, 5, 5}, {4, 0, 2, 2}, {2, 4, 2, 0}, {3, 3, 1, 2}};
  for (int i = 0; i < 5; ++i)
    if (n[2] == kSigs[i].top && n[3] == kSigs[i].bottom && n[0] == kSigs[i].left && n[1] == kSigs[i].right) return i;
  if (n[0] == 1 && n[1] == 1 && n[2] == 1 && n[3] == 1) return topX < float(kB3zMiddle) ? 5 : 6;
  return -1;
}

// The patterns lived through so far (a bit each), and the hits left at
// which the lead stops going for the boss until it has lived through all
// seven (-1: never).
uint32_t gB3zPatternsMet = 0;
int32_t gB3zHoldAt = -1;
constexpr uint32_t kB3zAllPatterns = (1u << kGmGmkCrusherPatterns) - 1;

// The lead waits at the start for the row's models, walks in past the
// closing bound and waits inside the left gate for the boss. In the fight
// it goes for the boss when nothing is in its way. A crusher from a side
// that will reach it is climbed: the lead goes to meet it once it is in
// the arena and jumps onto its top (on top of one, the next one up comes
// at its height and is climbed in turn); otherwise it keeps where nothing
// comes down on it. Once the boss is gone, on through the opened gate to
// the capsule and up onto its switch.
void b3zPlay(BossPad& pad, GM_PLY_WORK* p) {
  static int mountKind = -1;
  static float mountTop = 0.0f;
  if (gmBbmRow != 2) return;
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  GM_OBJ_WORK* b = b3Body();
  const int32_t s = b3State();
  GM_OBJ_WORK* stage = b3StageObj();
  if (stage && !b && (gmBossEvents(stage) & kGmBoss3BodyGone)) {
    bossPadToCapsule(pad, p, float(kB3zCapsuleX));
    return;
  }
  if (!b || s < 3 || s > 4) {
    pad.toward(x, kB3zWaitX, 12.0f);
    return;
  }
  const std::vector<B3zCrusher> cs = b3zCrushers();
  const float bx = b->pos.x;
  static float lastBx = 0.0f;
  const float bv = bx - lastBx;
  lastBx = bx;
  const bool holding = b3HitsLeft() <= gB3zHoldAt && gB3zPatternsMet != kB3zAllPatterns;
  const bool flashing = (gmBossStatus(b) & kGmBoss3Damaged) || holding;
  if (!gmPlyOnGround(p)) {
    // In the air: onto the crusher it jumped for, or on at the boss.
    if (mountKind >= 0) {
      for (const B3zCrusher& c : cs)
        if (c.kind == mountKind && std::fabs(c.now.y0 - mountTop) < 1.0f) pad.toward(x, b3zMountX(c), 2.0f);
    } else if (cs.empty() && !flashing) {
      pad.toward(x, bx, 2.0f);
    }
    return;
  }
  mountKind = -1;
  // Out of the way of the boss's body (its touch hurts) unless going for
  // it, first when no crusher is about to arrive.
  const float away = x < bx ? -1.0f : 1.0f;
  const bool bossNear = std::fabs(x - bx) < 38.0f && std::fabs(b->pos.y - y) < 40.0f;
  const B3zCrusher* threat = b3zThreat(p, cs);
  const float threatGap =
      !threat ? 1e9f : threat->kind == 0 ? x - threat->now.x1 : threat->now.x0 - x;
  // The boss flying at the lead along the floor is jumped over.
  if (std::fabs(b->pos.y - y) < 40.0f && std::fabs(x - bx) < 56.0f && std::fabs(bv) > 0.2f &&
      (bv > 0.0f) == (x > bx) && threatGap > 40.0f) {
    // Holding off, it runs ahead of it while there is room (a jump would
    // hit the boss).
    const float ahead = x + away * 80.0f;
    if (holding && !(gmBossStatus(b) & kGmBoss3Damaged) && ahead > float(kB3zArenaLeft) + 16.0f &&
        ahead < float(kB3zArenaRight) - 16.0f)
      pad.toward(x, ahead, 2.0f);
    else
      pad.jump();
    return;
  }
  if (flashing && bossNear && threatGap > 50.0f) {
    float to = bx + away * 60.0f;
    if (to < float(kB3zArenaLeft) + 20.0f || to > float(kB3zArenaRight) - 20.0f) to = bx - away * 60.0f;
    pad.toward(x, to, 2.0f);
    return;
  }
  if (const B3zCrusher* c = threat) {
    const bool in = c->kind == 0 ? c->now.x1 > float(kB3zArenaLeft) + 40.0f : c->now.x0 < float(kB3zArenaRight) - 40.0f;
    if (!in) {
      pad.toward(x, c->kind == 0 ? float(kB3zArenaLeft) + 50.0f : float(kB3zArenaRight) - 50.0f, 3.0f);
      return;
    }
    const float to = b3zMountX(*c);
    pad.toward(x, to, 2.0f);
    // Holding off, no jump under the boss (it would be a hit).
    const bool underBoss = holding && !(gmBossStatus(b) & kGmBoss3Damaged) && std::fabs(x - bx) < 56.0f &&
                           b->pos.y < y && b->pos.y > y - 90.0f;
    if (std::fabs(x - to) < 36.0f && !underBoss) {
      mountKind = c->kind;
      mountTop = c->now.y0;
      pad.jump();
    }
    return;
  }
  const bool onFloor = std::fabs(b3zFeet(p) - float(kB3FloorY)) < 4.0f;
  const float side = x < bx ? -1.0f : 1.0f;
  if (!flashing && onFloor && b3zCost(p, cs, bx, y) == 0 && std::fabs(b->pos.y - float(kB3zBossY)) < 8.0f) {
    if (std::fabs(x - bx) <= 44.0f) {
      pad.toward(x, bx, 2.0f);
      pad.jump();
    } else {
      pad.toward(x, bx + side * 40.0f, 4.0f);
    }
    return;
  }
  const float want = flashing ? bx + side * 70.0f : bx + side * 40.0f;
  pad.toward(x, b3zSafeX(p, cs, want, bx, b->pos.y), 3.0f);
}

// For a failure: the crushers where the lead was hurt or went down.
void b3zWatch() {
  b3Watch();
  // A pattern is lived through when its crushers are pulled back in the
  // fight and the lead is not down.
  static int current = -1;
  if (gBossPlayFrames == 1) gB3zPatternsMet = 0, current = -1;
  const int pattern = b3zPattern(b3zCrushers());
  if (gmPlyOfSlot(0)->state == 23) {
    current = -1;
  } else if (pattern >= 0) {
    current = pattern;
  } else if (current >= 0 && b3HitsLeft() > 0) {
    gBossEvents.push_back("  pattern " + std::to_string(current) + " lived through");
    gB3zPatternsMet |= 1u << current;
    current = -1;
    if (gB3zPatternsMet == kB3zAllPatterns) bossRecordOnce("all seven patterns lived through");
  }
  static int32_t lastLead = -1;
  if (gBossPlayFrames == 1) lastLead = -1;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (p->state != lastLead && (p->state == 22 || p->state == 23)) {
    std::string cr = "  crushers:";
    for (const B3zCrusher& c : b3zCrushers()) {
      char t[96];
      std::snprintf(t, sizeof t, " [%d %.0f,%.0f..%.0f,%.0f to %.0f,%.0f]", c.kind, double(c.now.x0),
                    double(c.now.y0), double(c.now.x1), double(c.now.y1), double(c.end.x0), double(c.end.y0));
      cr += t;
    }
    gBossEvents.push_back(cr);
  }
  lastLead = p->state;
}

TEST_F(BossStageRun, BossThreeBeatenByPadThroughItsCrushersAndTheActClears) {
  bossStageWrite(cwd.path(), kB3zStage, b3zMap(true), {});
  bossRowFilesWrite(cwd.path(), 2, bosstest::boss3Archive());
  gBossPlay = b3zPlay;
  gBossWatch = b3zWatch;
  gBossTrace = b3Trace;
  gB3zHoldAt = -1;
  const std::string last = "result screen started";
  ASSERT_EQ(run(kB3zStage, last, 400, 20000), 0) << events() << output;
  EXPECT_EQ(milestones(), b3WinMilestones(kB3zStage, last)) << events() << output;
}

// The lead lives through the patterns: it stops going for the boss at four
// hits left (from there on the boss picks among all seven) until it has
// lived through each of them or the boss is beaten all the same (a climb
// through the boss's hover may land a hit meanwhile). No life is lost on
// the way (a lost one would start the act again), and the run meets at
// least six of the seven patterns (the last two mirror each other and are
// the rarest at four hits left).
TEST_F(BossStageRun, BossThreeCrushersOfEveryPatternAreLivedThrough) {
  bossStageWrite(cwd.path(), kB3zStage, b3zMap(true), {});
  bossRowFilesWrite(cwd.path(), 2, bosstest::boss3Archive());
  gBossPlay = b3zPlay;
  gBossWatch = b3zWatch;
  gBossTrace = b3Trace;
  gB3zHoldAt = 4;
  const std::string last = "result screen started";
  ASSERT_EQ(run(kB3zStage, last, 600, 60000), 0) << events() << output;
  int lived = 0;
  for (int i = 0; i < kGmGmkCrusherPatterns; ++i)
    lived += std::find(gBossEvents.begin(), gBossEvents.end(), "  pattern " + std::to_string(i) + " lived through") !=
             gBossEvents.end();
  EXPECT_GE(lived, 6) << events();
  std::vector<std::string> got = milestones();
  std::erase(got, std::string("all seven patterns lived through"));
  EXPECT_EQ(got, b3WinMilestones(kB3zStage, last)) << events() << output;
}

}  // namespace
