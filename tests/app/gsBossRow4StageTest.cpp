// Row 4's boss played as a player plays it (tests/app/gsBossStageRun.h): its
// boss act from the stage start, by pad input alone. The act's layout loads
// the boss's row as the lead sets off, and the trigger before the arena
// starts the fight. The plans look at what a player sees (where the players,
// the body, its core and its arms are, and what the body is doing); they
// never call into the boss and never write game state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plInput.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/worlds/gmBossRow4Fixture.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace {

namespace r4 = gm::row4;

// The act: a boss act outside the final zone (there the row's stage object
// spawns the boss at once), a flat floor, the start, the row's load at the
// start (the player-area line of type 283 with the row as its flags), the
// fight's trigger and the boss's stage object in the middle of a long floor.
constexpr int kR4Stage = 11;
constexpr int kR4FloorRow = 14;
constexpr int32_t kR4FloorY = kR4FloorRow * 64;
constexpr int32_t kR4StartX = 3700;
constexpr int32_t kR4TriggerX = 4500;
constexpr int32_t kR4BossX = 5200;
// The floor is long: a walk of the second phase covers more than a thousand
// units, and the fight goes wherever the lead leads it.
constexpr uint16_t kR4MapW = 160;
constexpr float kR4MidX = kR4MapW * 32.0f;
constexpr uint16_t kR4RowLoadType = 283;

// With `bottomClosed` a camera-limit record at the start pulls the bottom
// bound in 12 units above the map's own (at once, as the act starts): the
// arena then has a bottom the last stand's opening moves, a way on below.
BossStageMap r4Map(bool rings, bool bottomClosed) {
  BossStageMap m;
  m.w = kR4MapW;
  m.solids.push_back({0, kR4FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kR4StartX, .y = kR4FloorY, .flags = 0x8000},
      {.type = kR4RowLoadType,
       .x = kR4StartX,
       .y = kR4FloorY - 8,
       .flags = uint16_t(r4::kRow),
       .param = {uint8_t(-96), uint8_t(-96), 192, 96}},
      {.type = uint16_t(kGmGmkBossTriggerType), .x = kR4TriggerX, .y = kR4FloorY},
      {.type = r4::kStageType, .x = kR4BossX, .y = kR4FloorY - 64},
  };
  if (bottomClosed) {
    // Bottom = the record's y + 2 x (its bytes 7 and 9): 832 + 180 = 1012,
    // the map's own being (24 - 8) x 64 = 1024.
    m.objects.push_back({.type = kGmGmkCloseType,
                         .x = kR4StartX,
                         .y = kR4FloorY - 64,
                         .flags = uint16_t(kGmGmkEdgeInstant | kGmGmkEdgeBottom),
                         .param = {0, 0, 0, 90}});
  }
  // Rings on the way in, and a few all over the floor of the fight.
  if (rings) {
    for (int32_t x = kR4StartX + 100; x < kR4TriggerX - 100; x += 30) m.rings.push_back({x, kR4FloorY - 24});
    for (int32_t x = kR4TriggerX + 100; x < kR4MapW * 64 - 800; x += 160) m.rings.push_back({x, kR4FloorY - 24});
  }
  return m;
}

// The core rides low enough (node 2 at 30) for a jump to reach it.
constexpr float kR4CoreNodeY = 30.0f;

// The act's files and the row's: row 4 loads its models from the boss
// archive of its own list.
void r4Write(const std::string& dir, bool rings, bool bottomClosed = false) {
  bossStageWrite(dir, kR4Stage, r4Map(rings, bottomClosed), {});
  const GM_LOAD_LIST row = gmStageLists(gmLoadBbStage(r4::kRow)).models;
  std::vector<std::string> paths;
  StageFixtureOptions o;
  for (int32_t i = 0; i < row.count; ++i) {
    paths.push_back(row.desc[i].path);
    if (row.desc[i].onLoaded == gmLoadOnBoss) o.files[row.desc[i].path] = bosstest::row4Archive(kR4CoreNodeY);
  }
  stageFixtureWrite(dir, paths, o);
}

// ---- what a player sees ----

GM_OBJ_WORK* r4Body() { return bossFind(r4::kBodyType); }
r4::GM_BOSS_FINAL_WORK* r4BodyWork() {
  GM_OBJ_WORK* b = r4Body();
  return b ? r4::gmBossFinalBody(b) : nullptr;
}
r4::GM_BOSS_FINAL_STAGE_WORK* r4StageWork() {
  GM_OBJ_WORK* s = bossFind(r4::kStageType);
  return s ? r4::gmBossFinalStage(s) : nullptr;
}
int32_t r4HitPoints() {
  const r4::GM_BOSS_FINAL_STAGE_WORK* s = r4StageWork();
  return s ? s->hitPoints : -1;
}
uint32_t r4Fight() {
  const r4::GM_BOSS_FINAL_STAGE_WORK* s = r4StageWork();
  return s ? s->fightFlags : 0;
}

// Every live object of a placed type.
std::vector<GM_OBJ_WORK*> r4All(uint16_t type) {
  std::vector<GM_OBJ_WORK*> out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if ((o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) || (o->flags & kGmObjKill)) continue;
    const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    if (so->rec && so->rec->type == type) out.push_back(o);
  }
  return out;
}

std::string r4Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_OBJ_WORK* body = r4Body();
  const r4::GM_BOSS_FINAL_WORK* b = r4BodyWork();
  const GM_OBJ_WORK* core = bossFind(r4::kCoreType);
  char s[256];
  std::snprintf(s, sizeof s,
                "player %.0f,%.0f state %d rings %d, body %.0f,%.0f state %d row %d result %d flags %x, core %.0f,%.0f, "
                "hp %d fight %x arms %zu",
                double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), int(gmRingCount),
                body ? double(body->pos.x) : 0.0, body ? double(body->pos.y) : 0.0, b ? b->state : -1,
                b ? b->motionRow : -1, b ? b->result : -9, b ? unsigned(b->flags) : 0u,
                core ? double(core->pos.x) : 0.0, core ? double(core->pos.y) : 0.0, r4HitPoints(),
                unsigned(r4Fight()), r4All(r4::kArmType).size());
  std::string out = s;
  for (const GM_OBJ_WORK* a : r4All(r4::kArmType)) {
    std::snprintf(s, sizeof s, " arm %.0f,%.0f v %.1f,%.1f", double(a->pos.x - (body ? body->pos.x : 0.0f)),
                  double(a->pos.y - (body ? body->pos.y : 0.0f)), double(a->speed.x), double(a->speed.y));
    out += s;
  }
  return out;
}

// What hurt the lead this frame: the placed types (an effect: "effect") of
// the objects whose boxes have hit, the body's box groups with it.
std::string r4HurtBy() {
  std::string out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind == kGmObjKindPlayer || !o->boxes) continue;
    bool hit = false;
    for (uint32_t i = 0; i < o->boxCount; ++i) hit |= (o->boxes[i].flags & kGmHitHasHit) != 0;
    if (o == r4Body())
      for (const auto& g : r4BodyWork()->group)
        for (const GM_HIT_BOX& bx : g) hit |= (bx.flags & kGmHitHasHit) != 0;
    if (!hit) continue;
    const bool placed = o->kind == kGmObjKindEnemy || o->kind == kGmObjKindOther;
    const GM_STAGE_OBJ_WORK* so = placed ? gmStageObj(o) : nullptr;
    out += std::string(out.empty() ? "" : ", ") + (so && so->rec ? "type " + std::to_string(so->rec->type) : "effect");
  }
  return out.empty() ? "nothing" : out;
}

// The milestones a player sees: the fight's start, each hit point taken,
// the phase change, the last stand, the defeat.
void r4Watch() {
  static int32_t last = -1;
  const int32_t hp = r4HitPoints();
  const uint32_t f = r4Fight();
  if (hp < 0) return;
  if (f & r4::kFfRoared) bossRecordOnce("the boss roared");
  if (last > 0 && hp < last) bossRecord("hit, " + std::to_string(hp) + " left");
  last = hp;
  if (f & r4::kFfPhaseTwo) bossRecordOnce("phase two");
  if (f & r4::kFfLastStand) bossRecordOnce("last stand");
  if (f & r4::kFfBeaten) bossRecordOnce("beaten");
  static int32_t hurt = 0;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if ((p->state == 22 || p->state == 23) && hurt != p->state) {
    const r4::GM_BOSS_FINAL_WORK* b = r4BodyWork();
    gBossEvents.push_back("  hurt (state " + std::to_string(p->state) + ") by " + r4HurtBy() + ", body state " +
                          std::to_string(b ? b->state : -1) + " row " + std::to_string(b ? b->motionRow : -1) + " at " +
                          std::to_string(int(p->obj.pos.x - (r4Body() ? r4Body()->pos.x : 0.0f))));
  }
  hurt = p->state;
  static int32_t lives = -1;
  if (lives >= 0 && gmMainState.lives < lives) bossRecord("a life lost");
  lives = gmMainState.lives;
}

// Waits where it starts until the row is in (the act's load brings it in as
// the lead sets off), then walks on to the trigger; the fight walks the lead
// in and hands the pad back after the roar.
bool r4WalkIn(BossPad& pad, GM_PLY_WORK*) {
  if (gmBbmRow != r4::kRow) return true;
  if (!(r4Fight() & r4::kFfRoared)) {
    pad.hold(kPlPadRight);
    return true;
  }
  return false;
}

// ---- the fight as a player fights it ----

// The thrown arms: those away from the body (the test world's arm nodes
// sit at the body's origin).
std::vector<GM_OBJ_WORK*> r4ThrownArms(const GM_OBJ_WORK* body) {
  std::vector<GM_OBJ_WORK*> out;
  for (GM_OBJ_WORK* a : r4All(r4::kArmType))
    if (std::hypot(a->pos.x - body->pos.x, a->pos.y - body->pos.y) > 60.0f) out.push_back(a);
  return out;
}

// A jump at the core from the lead's side: from just outside the feet, up
// and toward it, so that it meets the core's side on the way up and is
// knocked back away from the body; it never comes down by the feet.
void r4AttackCore(BossPad& pad, GM_PLY_WORK* p, const GM_OBJ_WORK* body, const GM_OBJ_WORK* core) {
  const float x = p->obj.pos.x;
  const float side = x < core->pos.x ? -1.0f : 1.0f;
  const uint16_t toward = side < 0 ? kPlPadRight : kPlPadLeft;
  const uint16_t away = side < 0 ? kPlPadLeft : kPlPadRight;
  const float dx = std::fabs(x - body->pos.x);
  if (!gmPlyOnGround(p)) {
    if (p->obj.speed.y < 0.0f && dx > 40.0f && p->obj.speed.x * -side >= 0.0f) pad.hold(toward);
    else if (dx < 90.0f) pad.hold(away);
    return;
  }
  if (dx < 52.0f) {
    pad.hold(away);
  } else {
    pad.hold(toward);
    if (dx < 66.0f) pad.jump();
  }
}

// Out of the way of something at x: `gap` away from it on the lead's side.
void r4Keep(BossPad& pad, GM_PLY_WORK* p, float from, float gap) {
  const float x = p->obj.pos.x;
  const float side = x < from ? -1.0f : 1.0f;
  if (std::fabs(x - from) < gap) pad.hold(side < 0 ? kPlPadLeft : kPlPadRight);
}

// Whether the plan lets the last stand's first killing window pass.
bool gR4PassFirstWindow = false;

void r4Play(BossPad& pad, GM_PLY_WORK* p) {
  if (r4WalkIn(pad, p)) return;
  GM_OBJ_WORK* body = r4Body();
  const r4::GM_BOSS_FINAL_WORK* b = r4BodyWork();
  const GM_OBJ_WORK* core = bossFind(r4::kCoreType);
  const uint32_t f = r4Fight();
  if (!body || !b || !core || (f & r4::kFfBeaten)) return;
  // The last stand's crashes so far: each opens a killing window.
  static int windows = 0;
  static bool crashing = false;
  if (b->state == 7 && b->motionRow == 30 && !crashing) ++windows;
  crashing = b->state == 7 && b->motionRow == 30;
  const float x = p->obj.pos.x;
  const bool grounded = body->pos.y >= b->groundY - 1.0f;
  const bool falling = !grounded && body->speed.y > 0.0f;
  // The last stand's drop: a marker shows where it comes down (the middle of
  // the scroll bounds and the body's offset). The lead waits beside it, out
  // of the crash's burst, and is in the air as it lands (a lead standing on
  // the floor then is stunned).
  if (b->state == 7 && (b->flags & r4::kBfAiming)) {
    const GM_MAP_COLL& bounds = gmCameraBounds();
    const float mark = float(bounds.left + bounds.right) / 2.0f + b->xOffset;
    // From far off the run is fast: braked so as to stop beside the mark
    // (a press the other way brakes), else the jump carries it far past.
    const float gs = p->obj.groundSpeed;
    // A window to be let pass: further off, where the landing's jump cannot
    // reach the core.
    const float beside = gR4PassFirstWindow && windows < 1 ? 260.0f : 110.0f;
    const float stop = mark + (x < mark ? -beside : beside) - x - gs * std::fabs(gs) * 1.2f;
    if (stop > 8.0f) pad.hold(kPlPadRight);
    else if (stop < -8.0f) pad.hold(kPlPadLeft);
    if (falling && body->pos.y > b->groundY - 100.0f && gmPlyOnGround(p)) pad.jump();
    return;
  }
  // A jump comes down where the lead stood 20 frames before. While it aims
  // from out of sight the lead runs to and fro about the middle of the
  // floor, so that it lands behind the lead, facing it (the second phase
  // throws its arms only at a lead in front of it).
  static float aimTo = kR4MidX - 300.0f;
  if ((b->flags & r4::kBfAiming) && !falling) {
    if (pad.toward(x, aimTo, 24.0f)) aimTo = aimTo < kR4MidX ? kR4MidX + 300.0f : kR4MidX - 300.0f;
    return;
  }
  // Coming down: away from under it, and in the air as its shockwave runs
  // along the floor.
  if (!grounded && (b->state == 5 || b->state == 6)) {
    if (falling) r4Keep(pad, p, body->pos.x, 240.0f);
    if (falling && body->pos.y > b->groundY - 100.0f && gmPlyOnGround(p)) pad.jump();
    return;
  }
  // The recoil: the body is open until it catches its arm again (row 38).
  const bool recoil = b->result == 2;
  const bool recoilOpen = recoil && (b->motionRow == 36 || (b->motionRow == 37 && b->timer > 40));
  // Thrown arms: out of their way, and the lying ones struck from above.
  for (GM_OBJ_WORK* a : r4ThrownArms(body)) {
    // In the recoil only an arm coming down near the lead counts.
    if (recoil && (a->speed.y <= 0.0f || std::fabs(a->pos.x - x) > 120.0f)) continue;
    const bool lying = a->pos.y > b->groundY - 60.0f && std::fabs(a->speed.y) < 0.01f;
    if (lying && (f & r4::kFfPhaseTwo)) {
      if (!gmPlyOnGround(p)) pad.toward(x, a->pos.x, 2.0f);
      else if (pad.toward(x, a->pos.x - 40.0f, 8.0f)) pad.jump();
      return;
    }
    // One coming down (a dropping arm falls straight, 2 units a frame):
    // from under it. Rising or hovering over the lead it is left alone.
    if (!lying && a->speed.y > 0.0f && std::fabs(a->speed.x) < 0.5f && std::fabs(a->pos.x - x) < 120.0f) {
      r4Keep(pad, p, a->pos.x, 120.0f);
      return;
    }
  }
  const bool phaseOneOpen = !(f & r4::kFfPhaseTwo) && (b->state == 2 || (b->state == 5 && b->motionRow == 25));
  // The last stand: open from the crash until it lies still; the crash's
  // burst round the body lasts about 40 frames.
  static int crashFrames = 0;
  crashFrames = b->state == 7 && b->motionRow >= 30 ? crashFrames + 1 : 0;
  const bool lastStandOpen =
      crashFrames > 45 && (b->flags & r4::kBfKillable) && (!gR4PassFirstWindow || windows >= 2);
  if (recoilOpen || phaseOneOpen || lastStandOpen) {
    r4AttackCore(pad, p, body, core);
    return;
  }
  // The crash's burst: beside it, ready for the blow once it is over (not
  // while a window is to pass: the partner beside the lead would strike).
  const bool blowDue = !gR4PassFirstWindow || windows >= 2;
  if (blowDue && b->state == 7 && b->motionRow >= 30 && std::fabs(x - body->pos.x) > 150.0f) {
    pad.toward(x, body->pos.x + (x < body->pos.x ? -120.0f : 120.0f), 10.0f);
    return;
  }
  // Anything else: keep clear of the body (its feet, its walk, its throw).
  const bool throwing = b->state == 8 || b->state == 9;
  // The second phase's arms fly out further before they turn up.
  const float throwGap = b->state == 9 ? 650.0f : 420.0f;
  const float gap = b->state == 7 ? 100.0f : throwing ? throwGap : b->state == 3 || b->state == 4 ? 320.0f : 260.0f;
  r4Keep(pad, p, body->pos.x, gap);
}

}  // namespace

// The fight by pad from the act's start: 33 hit points, the first 16 by
// jumps at the core, the phase change, the second phase's hits through its
// own arms knocked into the core and in the recoil that follows, the last
// stand's killing blow, the defeat, the act clear and the result; all in
// the first life.
TEST_F(BossStageRun, RowFourBossBeatenThroughItsPhasesAndTheActClears) {
  r4Write(cwd.path(), true);
  gR4PassFirstWindow = false;
  gBossPlay = r4Play;
  gBossWatch = r4Watch;
  gBossTrace = r4Trace;
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  ASSERT_EQ(run(kR4Stage, next, 600, 40000), 0) << events() << output;
  std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                   "scene 6 gmGameStart (from 1, exit code 5)", "stage 11 start", "the boss roared"};
  for (int hp = 32; hp >= 0; --hp) want.push_back("hit, " + std::to_string(hp) + " left");
  for (const std::string& e : {"beaten", "act cleared", "result screen started"}) want.push_back(e);
  want.push_back(next);
  // The phase change comes at the first choice after the 17th hit point is
  // gone (a stride or a jump may still take more); the last stand at the
  // last one.
  std::vector<std::string> seen = milestones();
  const auto at = [&](const std::string& e) { return std::find(seen.begin(), seen.end(), e) - seen.begin(); };
  const auto phaseTwo = at("phase two"), lastStand = at("last stand");
  ASSERT_LT(size_t(phaseTwo), seen.size()) << events();
  ASSERT_LT(size_t(lastStand), seen.size()) << events();
  EXPECT_GT(phaseTwo, at("hit, 17 left")) << events();
  EXPECT_LT(phaseTwo, at("hit, 8 left")) << events();
  EXPECT_GT(lastStand, at("hit, 1 left")) << events();
  EXPECT_LT(lastStand, at("hit, 0 left")) << events();
  seen.erase(seen.begin() + std::max(phaseTwo, lastStand));
  seen.erase(seen.begin() + std::min(phaseTwo, lastStand));
  EXPECT_EQ(seen, want) << events() << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

// The lead lets the last stand's killing window pass in an arena whose
// bottom bound already stands at the map's limit (the last stand's opening of
// it finds no way on: the players are shut in): the floor gives way under the
// body, which falls out of sight and comes back from above for its last hit
// point; the blow in the second window beats it and the act clears.
TEST_F(BossStageRun, RowFourBossWhoseKillingWindowPassesComesBackAndIsBeaten) {
  r4Write(cwd.path(), true);
  gR4PassFirstWindow = true;
  gBossPlay = r4Play;
  gBossWatch = [] {
    r4Watch();
    const r4::GM_BOSS_FINAL_WORK* b = r4BodyWork();
    if (r4Fight() & r4::kFfLastStandOver) bossRecordOnce("the killing window passed");
    if (b && b->state == 7 && (b->flags & r4::kBfAiming) && (r4Fight() & r4::kFfLastStandOver))
      bossRecordOnce("back from above");
  };
  gBossTrace = r4Trace;
  const std::string next = "result screen started";
  ASSERT_EQ(run(kR4Stage, next, 600, 40000), 0) << events() << output;
  std::vector<std::string> seen = milestones();
  const auto at = [&](const std::string& e) { return std::find(seen.begin(), seen.end(), e) - seen.begin(); };
  for (const char* e : {"the killing window passed", "back from above", "hit, 0 left", "beaten", "act cleared"})
    ASSERT_LT(size_t(at(e)), seen.size()) << e << "\n" << events();
  EXPECT_LT(at("last stand"), at("the killing window passed")) << events();
  EXPECT_LT(at("the killing window passed"), at("back from above")) << events();
  EXPECT_LT(at("back from above"), at("hit, 0 left")) << events();
  EXPECT_LT(at("hit, 0 left"), at("beaten")) << events();
  EXPECT_EQ(at("a life lost"), std::ptrdiff_t(seen.size())) << events();
}

// The same window let pass in an arena whose bottom the last stand opens (a
// way on below): the body falls out of sight and stays there, inert, and the
// stage goes on as its layout and time limit have it; it never comes back.
TEST_F(BossStageRun, RowFourBossWhoseKillingWindowPassesOverAWayOnStaysInert) {
  r4Write(cwd.path(), true, true);
  gR4PassFirstWindow = true;
  gBossPlay = r4Play;
  gBossWatch = [] {
    r4Watch();
    const r4::GM_BOSS_FINAL_WORK* b = r4BodyWork();
    static int after = 0;
    if (!(r4Fight() & r4::kFfLastStandOver)) return;
    bossRecordOnce("the killing window passed");
    if (b && b->state == 7 && (b->flags & r4::kBfAiming)) bossRecordOnce("back from above");
    // Twenty seconds of play after the window.
    if (++after == 1200) bossRecordOnce("twenty seconds on");
  };
  gBossTrace = r4Trace;
  ASSERT_EQ(run(kR4Stage, "twenty seconds on", 600, 40000), 0) << events() << output;
  std::vector<std::string> seen = milestones();
  const auto at = [&](const std::string& e) { return std::find(seen.begin(), seen.end(), e) - seen.begin(); };
  for (const char* e : {"last stand", "the killing window passed", "twenty seconds on"})
    ASSERT_LT(size_t(at(e)), seen.size()) << e << "\n" << events();
  for (const char* e : {"back from above", "hit, 0 left", "beaten"})
    EXPECT_EQ(at(e), std::ptrdiff_t(seen.size())) << e << "\n" << events();
}

// The boss wins: the lead, without a ring, stays where the fight's walk-in
// left it, in front of the boss. The stride passes it by; the jump that
// follows comes down on it (the body's own boxes as it lands) and the life
// is lost; the act starts again.
TEST_F(BossStageRun, RowFourBossStampsOnALeadStandingStillAndALifeIsLost) {
  r4Write(cwd.path(), false);
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) { r4WalkIn(pad, p); };
  gBossWatch = [] {
    r4Watch();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    const r4::GM_BOSS_FINAL_WORK* b = r4BodyWork();
    // What hit it on the frame it died (a lead without rings dies at once).
    static bool died = false;
    if (p->state == 23 && b && !died) {
      died = true;
      bossRecord("the lead died, hurt by " + r4HurtBy() + " in the body's state " + std::to_string(b->state));
    }
  };
  gBossTrace = r4Trace;
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  ASSERT_EQ(run(kR4Stage, again, 600, 8000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 11 start",
                                         "the boss roared",
                                         "the lead died, hurt by type 352 in the body's state 5",
                                         "a life lost",
                                         again};
  EXPECT_EQ(milestones(), want) << events() << output;
}
