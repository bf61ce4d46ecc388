// Boss4 fought by pad in its own stage (31, the earlier campaign's act of
// the zone whose models row 3 brings in mid-stage; from stage 28 on a forced
// run lets the lead run a little faster than the chase scroll, and the map
// has no margin above the boss's floor at y 280), from the stage's start:
// the trigger at the start asks for row 3, the bounds close behind the lead at the arena, the boss drops
// in and sweeps the floor between its posts; five hits bring its last
// phase, it flies ahead and the chase scroll starts once the lead has run
// after it, and three more hits in the chase end it. The plans look only at
// what a player sees: where the players, the boss, its parts, its drops and
// the capsule are, and whether the boss flashes from a hit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/boss4/gmBoss4.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plSaveFile.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/worlds/gmBoss4Fixture.h"

namespace {

constexpr int kB4Stage = 31;
// The boss's floor outside the final zone is y 280 and its body reaches 40
// below it: the ground is at 320.
constexpr int kB4FloorRow = 5;
constexpr int32_t kB4FloorY = kB4FloorRow * 64;
constexpr int32_t kB4StartX = 700;
// The bounds close on the arena once the lead has passed its left edge: 430
// wide, as the chase's own bounds are.
constexpr int32_t kB4ArenaLeft = 1200;
constexpr uint8_t kB4ArenaHalf = 215;
constexpr int32_t kB4ArenaRight = kB4ArenaLeft + 2 * kB4ArenaHalf;
constexpr int32_t kB4BossX = 1400;
// The chase starts once the lead reaches x 2500; the capsule lies past the
// chase's repeating stretch (2500 to 3972).
constexpr int32_t kB4ChaseX = 2500;
constexpr int32_t kB4CapsuleX = 4450;
constexpr int kB4MapW = 80;
constexpr float kB4WaitX = float(kB4ArenaLeft) + 40.0f;
constexpr uint16_t kB4RowTrigger = 283;

BossStageMap b4Map(bool rings) {
  BossStageMap m;
  m.w = kB4MapW;
  m.solids.push_back({0, kB4FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kB4StartX, .y = kB4FloorY, .flags = 0x8000},
      {.type = kB4RowTrigger, .x = kB4StartX - 32, .y = kB4FloorY, .flags = 3, .param = {0, uint8_t(-64), 64, 64}},
      {.type = kGmGmkCloseWaitType2, .x = kB4ArenaLeft, .y = kB4FloorY, .flags = 0x14, .param = {0, 0, kB4ArenaHalf, 0}},
      {.type = kGmBoss4StageType, .x = kB4BossX, .y = kB4FloorY},
      {.type = kGmGmkCapsuleType, .x = kB4CapsuleX, .y = kB4FloorY},
  };
  if (rings) {
    for (int32_t x = 900; x < 1150; x += 30) m.rings.push_back({x, kB4FloorY - 24});
    for (int32_t x = kB4ArenaRight + 100; x < kB4ChaseX - 50; x += 40) m.rings.push_back({x, kB4FloorY - 24});
  }
  return m;
}

GM_OBJ_WORK* b4StageObj() { return bossFind(kGmBoss4StageType); }
GM_OBJ_WORK* b4Body() {
  GM_OBJ_WORK* s = b4StageObj();
  GM_OBJ_WORK* b = s ? gmObjGet(gmBoss4Stage(s)->body) : nullptr;
  return b && !(b->flags & kGmObjKill) ? b : nullptr;
}
int32_t b4State() {
  GM_OBJ_WORK* b = b4Body();
  return b ? gmBoss4Body(b)->state : -1;
}
int32_t b4HitsLeft() {
  GM_OBJ_WORK* s = b4StageObj();
  return s ? gmBoss4Stage(s)->hitPoints : -1;
}
// Whether the boss flashes from a hit or has just thrown the player off.
bool b4Flashing(GM_OBJ_WORK* b) { return gmBoss4Body(b)->damageTimer > 0 || gmBoss4Body(b)->lockFrames > 0; }

// The first live object of the boss's (body, arm, parts, drops) whose
// attack box is on and overlaps the lead's body box (within a unit or two of
// a frame's motion), and its type.
GM_OBJ_WORK* b4Touching(const GM_PLY_WORK* p, uint16_t* type) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if ((o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) || (o->flags & kGmObjKill)) continue;
    const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    if (!so->rec || so->rec->type < kGmBoss4BodyType || so->rec->type > kGmBoss4DropType + 4) continue;
    if (!bossTouchesLead(o, so->box[1], p)) continue;
    *type = so->rec->type;
    return o;
  }
  return nullptr;
}

std::string b4Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  GM_OBJ_WORK* b = b4Body();
  char t[300];
  std::snprintf(t, sizeof t,
                "lead %.0f,%.0f v %.1f st %d lock %.0f rings %d | boss %.0f,%.0f state %d hits left %d dmg %d lock %d | "
                "scroll %d pos %d chase %d | bounds %d..%d | row %d",
                double(p->obj.pos.x), double(p->obj.pos.y), double(p->obj.groundSpeed), int(p->state), double(p->inputLockTimer), int(gmRingCount),
                b ? double(b->pos.x) : 0.0, b ? double(b->pos.y) : 0.0, b4State(), b4HitsLeft(),
                b ? gmBoss4Body(b)->damageTimer : 0, b ? gmBoss4Body(b)->lockFrames : 0, gmBoss4Sys.scrollState,
                gmBoss4Sys.scrollPos, gmBoss4Sys.chase, gmCameraBounds().left, gmCameraBounds().right, int(gmBbmRow));
  return t;
}

// Toward the boss and a jump into it from 50 away while it does not flash
// (nor, on the floor, rise in a hop); clear of it while it does.
void b4Attack(BossPad& pad, GM_PLY_WORK* p, GM_OBJ_WORK* b, float lo, float hi, bool onFloor) {
  const bool shy = b4Flashing(b) || (onFloor && b->pos.y < gmBoss4Body(b)->floor - 4.0f);
  bossPadAttack(pad, p, b->pos.x, shy, lo, hi, {.reach = 56.0f, .approach = 50.0f, .clear = 110.0f});
}

// The lead waits at the start for the row's models, walks past the closing
// bounds and waits while the boss drops in; then hits it on the floor five
// times, runs right after it into the chase and hits it three more times;
// once the boss is gone and the scroll has stopped, on to the capsule.
void b4Play(BossPad& pad, GM_PLY_WORK* p) {
  if (gmBbmRow != 3) return;
  const float x = p->obj.pos.x;
  GM_OBJ_WORK* b = b4Body();
  const int32_t s = b4State();
  GM_OBJ_WORK* stage = b4StageObj();
  if (stage && !b && (gmBossEvents(stage) & kGmBoss4BodyGone)) {
    if (gmBoss4Sys.scrollState == 0 && gmBoss4Sys.scrollSpeed <= 0.0f) bossPadToCapsule(pad, p, float(kB4CapsuleX));
    return;
  }
  if (!b || s <= 1) {
    pad.toward(x, kB4WaitX, 12.0f);
  } else if (s == 2 || s == 3) {
    const GM_MAP_COLL& bounds = gmCameraBounds();
    b4Attack(pad, p, b, float(bounds.left) + 20.0f, float(bounds.right) - 20.0f, true);
  } else if (s == 5 && !gmBoss4Sys.chase) {
    pad.hold(kPlPadRight);
  } else if (s == 5) {
    const GM_MAP_COLL& bounds = gmCameraBounds();
    b4Attack(pad, p, b, float(bounds.left) + 60.0f, float(bounds.right), false);
  }
}

void b4Watch() {
  bossWatchHits(b4HitsLeft());
  const int32_t s = b4State();
  if (s == 2) bossRecordOnce("the boss has landed");
  if (s == 4) bossRecordOnce("the last phase");
  if (gmBoss4Sys.chase) bossRecordOnce("the chase");
  if (s == 7) bossRecordOnce("the boss is beaten");
  GM_OBJ_WORK* stage = b4StageObj();
  if (stage && (gmBossEvents(stage) & kGmBoss4BodyGone)) bossRecordOnce("the boss flew off");
  bossWatchLeadHurt(b4Trace);
}

// The whole fight played in the given stage, its milestones checked.
class Boss4StageRun : public BossStageRun {
 protected:
  void winRun(int stage) {
    bossStageWrite(cwd.path(), stage, b4Map(true), {});
    bossRowFilesWrite(cwd.path(), 3, bosstest::boss4Archive());
    gBossPlay = b4Play;
    gBossWatch = b4Watch;
    gBossTrace = b4Trace;
    const std::string last = "result screen started";
    ASSERT_EQ(run(stage, last, 400, 30000), 0) << events() << output;
    const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                           "scene 6 gmGameStart (from 1, exit code 5)",
                                           "stage " + std::to_string(stage) + " start",
                                           "the boss has landed",
                                           "hit, 7 left",
                                           "hit, 6 left",
                                           "hit, 5 left",
                                           "hit, 4 left",
                                           "hit, 3 left",
                                           "the last phase",
                                           "the chase",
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
};

TEST_F(Boss4StageRun, BossFourBeatenByPadInItsOwnStageThroughTheChaseAndTheActClears) { winRun(kB4Stage); }

// ---- the final zone (stage 16): the boss comes back with 4 hit points and
// starts with the chase once its row is loaded; it sits at the chase's right
// edge from the start. Below stage 28 the lead's forced run keeps to the band
// the chase writes around its base speed (which trails the scroll by 0.5),
// so the lead can close on it. ----

constexpr int kB4FinalStage = 16;
constexpr int kB4FinalFloorRow = 30;
constexpr int32_t kB4FinalFloorY = kB4FinalFloorRow * 64;
constexpr int32_t kB4FinalStartX = 10500;
constexpr int32_t kB4FinalBossX = 10800;

BossStageMap b4FinalMap() {
  BossStageMap m;
  // Below stage 28 the lead falls out 528 above the map's bottom.
  m.w = 210;
  m.h = 42;
  m.solids.push_back({0, kB4FinalFloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kB4FinalStartX, .y = kB4FinalFloorY, .flags = 0x8000},
      {.type = kB4RowTrigger, .x = kB4FinalStartX - 32, .y = kB4FinalFloorY, .flags = 3, .param = {0, uint8_t(-64), 64, 64}},
      {.type = kGmBoss4StageType, .x = kB4FinalBossX, .y = kB4FinalFloorY},
  };
  for (int32_t x = kB4FinalStartX + 60; x < 11000; x += 30) m.rings.push_back({x, kB4FinalFloorY - 24});
  return m;
}

// Once the row is in: right until the chase starts, then at the body.
void b4FinalPlay(BossPad& pad, GM_PLY_WORK* p) {
  if (gmBbmRow != 3) return;
  GM_OBJ_WORK* b = b4Body();
  if (!b || b4State() != 5) return;
  if (!gmBoss4Sys.chase) {
    pad.hold(kPlPadRight);
    return;
  }
  const GM_MAP_COLL& bounds = gmCameraBounds();
  b4Attack(pad, p, b, float(bounds.left) + 60.0f, float(bounds.right), false);
}

// The row's release once the boss has flown off (a life lost releases it
// with the stage).
void b4FinalWatch() {
  b4Watch();
  GM_OBJ_WORK* stage = b4StageObj();
  static bool gone = false;
  if (gBossPlayFrames == 1) gone = false;
  if (stage && (gmBossEvents(stage) & kGmBoss4BodyGone)) gone = true;
  if (gone && gmBbmRow != 3) bossRecordOnce("row 3 released");
}

TEST_F(Boss4StageRun, BossFourChaseWonByPadInTheFinalZoneAndItsRowIsReleased) {
  bossStageWrite(cwd.path(), kB4FinalStage, b4FinalMap(), {});
  bossRowFilesWrite(cwd.path(), 3, bosstest::boss4Archive());
  gBossPlay = b4FinalPlay;
  gBossWatch = b4FinalWatch;
  gBossTrace = b4Trace;
  gBossTraceEvents = true;
  const std::string last = "row 3 released";
  ASSERT_EQ(run(kB4FinalStage, last, 400, 20000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 16 start",
                                         "the chase",
                                         "hit, 3 left",
                                         "hit, 2 left",
                                         "hit, 1 left",
                                         "hit, 0 left",
                                         "the boss is beaten",
                                         "the boss flew off",
                                         last};
  EXPECT_EQ(milestones(), want) << events() << output;
  // The trace tells the row's load and the boss's own release of it.
  const size_t loaded = output.find("boss row 3 loaded\n");
  ASSERT_NE(loaded, std::string::npos) << output;
  EXPECT_NE(output.find("boss row 3 released\n", loaded), std::string::npos) << output;
}

// ---- stage 15, whose own models list is row 3's: the row loads a second
// time what the stage itself loaded. Below stage 28 the view keeps out of an
// 8-block margin round the map, and placed objects are made only near the
// view, so the act (written for stage 31, whose floor lies in that margin)
// goes 9 blocks lower. ----

constexpr int kB4OwnRowStage = 15;
constexpr int kB4MarginRows = 9;

BossStageMap b4Lowered(BossStageMap m, int rows) {
  for (BossStageSolid& s : m.solids) s.by0 = uint16_t(s.by0 + rows);
  for (BossStagePlace& o : m.objects) o.y += rows * 64;
  for (auto& r : m.rings) r.second += rows * 64;
  return m;
}

// The trigger at the start asks for the row; its load and, at the close,
// its release show in the trace.
TEST_F(BossStageRun, RowThreeLoadsInItsOwnStageAndTheTraceShowsItsLoadAndRelease) {
  bossStageWrite(cwd.path(), kB4OwnRowStage, b4Lowered(b4Map(true), kB4MarginRows), {});
  bossRowFilesWrite(cwd.path(), 3, bosstest::boss4Archive());
  gBossWatch = [] {
    if (gmBbmRow == 3) bossRecordOnce("row 3 in");
  };
  gBossTrace = b4Trace;
  gBossTraceEvents = true;
  ASSERT_EQ(run(kB4OwnRowStage, "row 3 in", 300, 3000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 15 start", "row 3 in"};
  EXPECT_EQ(milestones(), want) << events() << output;
  const size_t loaded = output.find("boss row 3 loaded\n");
  ASSERT_NE(loaded, std::string::npos) << output;
  EXPECT_NE(output.find("boss row 3 released", loaded), std::string::npos) << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

// The boss wins: the lead, without rings, stands where the body comes down
// and stays there. At the moment it goes down it stands on the floor (no
// fall, and the clock is far from running out) inside the attack box of one
// of the boss's objects, which the milestone names.
void b4Stand(BossPad& pad, GM_PLY_WORK* p) {
  if (gmBbmRow != 3) return;
  pad.toward(p->obj.pos.x, b4Body() && b4State() >= 1 ? float(kB4BossX) : kB4WaitX, 4.0f);
}

void b4WatchDeath() {
  static int32_t lastLead = -1;
  if (gBossPlayFrames == 1) lastLead = -1;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (p->state == 23 && lastLead != 23) {
    uint16_t type = 0;
    const GM_OBJ_WORK* o = b4Touching(p, &type);
    const bool onFloor = std::fabs(p->obj.pos.y - float(kB4FloorY)) < 32.0f;
    const char* what = type == kGmBoss4BodyType    ? "body"
                       : type == kGmBoss4ArmType   ? "arm"
                       : type == kGmBoss4OrbitType ? "orbiting part"
                                                   : "part or drop";
    gBossEvents.push_back("  lead down: " + b4Trace());
    bossRecordOnce(o && onFloor ? std::string("the lead died in the touch of the boss's ") + what
                                : std::string("the lead died elsewhere"));
  }
  lastLead = p->state;
  bossWatchLives();
}

TEST_F(BossStageRun, BossFourTakesALifeFromALeadStandingWhereItLands) {
  bossStageWrite(cwd.path(), kB4Stage, b4Map(false), {});
  bossRowFilesWrite(cwd.path(), 3, bosstest::boss4Archive());
  gBossPlay = b4Stand;
  gBossWatch = [] {
    b4Watch();
    b4WatchDeath();
  };
  gBossTrace = b4Trace;
  ASSERT_EQ(run(kB4Stage, "a life lost", 300, 6000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 31 start",
                                         "the boss has landed", "the lead died in the touch of the boss's body", "a life lost"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

}  // namespace

