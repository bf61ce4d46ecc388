// Boss3 fought by pad in stage 11 (the stage whose load list brings in row
// 2's archive), from the stage's start: the trigger at the start asks for
// row 2, the bounds close behind the lead as it walks into the arena, the
// boss waits, turns, flies off along its route of path markers and back
// into the arena, and the fight's cycles follow. The crusher arena makes no
// crushers in this stage's zone: the body's touch is the boss's only
// attack here. The plans look only at what a player sees: where the
// players, the boss and the capsule are, and whether the boss flashes from
// a hit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/gmBoss3.h"
#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/gimmicks/machinery/gmGmkCrusher.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/gmPlyState.h"
#include "game/player/gmPlyWork.h"
#include "platform/plSaveFile.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/gmBoss3Fixture.h"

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
    const float cx = float(kB3CapsuleX);
    if (!gmPlyOnGround(p)) pad.toward(x, cx, 2.0f);
    else if (pad.toward(x, cx - 70.0f, 10.0f) || std::fabs(x - cx) < 40.0f) pad.jump();
    return;
  }
  if (!b || s < 3 || s > 4) {
    pad.toward(x, kB3WaitX, 12.0f);
    return;
  }
  const float bx = b->pos.x;
  const float side = x < bx ? -1.0f : 1.0f;
  if (gmBossStatus(b) & kGmBoss3Damaged) {
    // Clear of it, inside the arena.
    float to = bx + side * 90.0f;
    if (to < float(kB3ArenaLeft) + 20.0f || to > float(kB3ArenaRight) - 20.0f) to = bx - side * 90.0f;
    pad.toward(x, to, 8.0f);
    return;
  }
  if (!gmPlyOnGround(p)) {
    pad.toward(x, bx, 2.0f);
  } else if (std::fabs(x - bx) <= 44.0f) {
    pad.toward(x, bx, 2.0f);
    pad.jump();
  } else {
    pad.toward(x, bx + side * 40.0f, 4.0f);
  }
}

// Each hit as the hits left fall, the defeat, the flight off; and for a
// failure, where the lead was hurt or died.
void b3Watch() {
  static int32_t lastLeft = -1, lastLead = -1;
  if (gBossPlayFrames == 1) lastLeft = lastLead = -1;
  const int32_t left = b3HitsLeft();
  if (left >= 0 && lastLeft >= 0 && left < lastLeft) bossRecord("hit, " + std::to_string(left) + " left");
  if (left >= 0) lastLeft = left;
  const int32_t s = b3State();
  if (s == 3) bossRecordOnce("the boss enters the arena");
  if (s == 5) bossRecordOnce("the boss is beaten");
  GM_OBJ_WORK* stage = b3StageObj();
  if (stage && (gmBossEvents(stage) & kGmBoss3BodyGone)) bossRecordOnce("the boss flew off");
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (p->state != lastLead && (p->state == 22 || p->state == 23))
    gBossEvents.push_back("  lead " + std::string(p->state == 22 ? "hurt: " : "down: ") + b3Trace());
  lastLead = p->state;
}

TEST_F(BossStageRun, BossThreeBeatenByPadInItsOwnStageAndTheActClears) {
  bossStageWrite(cwd.path(), kB3Stage, b3Map(true), bosstest::boss3Archive());
  gBossPlay = b3Play;
  gBossWatch = b3Watch;
  gBossTrace = b3Trace;
  const std::string last = "result screen started";
  ASSERT_EQ(run(kB3Stage, last, 300, 20000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 11 start",
                                         "the boss enters the arena",
                                         "hit, 7 left",
                                         "hit, 6 left",
                                         "hit, 5 left",
                                         "hit, 4 left",
                                         "hit, 3 left",
                                         "hit, 2 left",
                                         "hit, 1 left",
                                         "hit, 0 left",
                                         "the boss is beaten",
                                         "the boss flew off",
                                         "act cleared",
                                         last};
  EXPECT_EQ(milestones(), want) << events() << output;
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
  if (!b) return false;
  const GM_HIT_BOX& t = gmStageObj(b)->box[1];
  if (!(t.flags & kGmHitActive) || (t.flags & kGmHitDisabled)) return false;
  const GM_HIT_BOX& l = p->box[kGmPlyBoxBody];
  const float tx = b->pos.x + t.offset[0], ty = b->pos.y + t.offset[1];
  const float lx = p->obj.pos.x, ly = p->obj.pos.y;
  return tx + float(t.xMax) >= lx + float(l.xMin) - 2.0f && tx + float(t.xMin) <= lx + float(l.xMax) + 2.0f &&
         ty + float(t.yMax) >= ly + float(l.yMin) - 2.0f && ty + float(t.yMin) <= ly + float(l.yMax) + 2.0f;
}

void b3WatchDeath() {
  static int32_t lastLead = -1, lives = -1;
  if (gBossPlayFrames == 1) lastLead = lives = -1;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (p->state == 23 && lastLead != 23) {
    const bool onFloor = std::fabs(p->obj.pos.y - float(kB3FloorY)) < 32.0f;
    gBossEvents.push_back("  lead down: " + b3Trace());
    bossRecordOnce(b3InBodyTouch(p) && onFloor ? "the lead died in the body's touch" : "the lead died elsewhere");
  }
  lastLead = p->state;
  if (lives >= 0 && gmMainState.lives < lives) bossRecord("a life lost");
  lives = gmMainState.lives;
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

}  // namespace
