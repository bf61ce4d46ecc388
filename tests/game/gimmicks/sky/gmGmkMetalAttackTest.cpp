// The metal unit's attacks in the gimmick world: the returned shots that
// beat it (the eighth) and the sinking, exploding end; bombs and shots from
// the warning to the fall at the front plane; the robot units' staggered
// launch; the escorts' places and the sends that swap one out and one in;
// the phases in which the commands do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/kyMotion.h"
#include "framework/kyTrail.h"
#include "game/enemies/gmEne.h"
#include "game/enemies/gmEneDawson.h"
#include "game/enemies/gmEneMetalUnit.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/gimmicks/sky/gmGmkMetalAttack.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkMetalWorld.h"
#include "tests/support/writers/graphics/matAnimWriter.h"

namespace gmktest {
namespace {

constexpr float kMetalY = 1000.0f;

using MetalCmd = void (*)(GM_GMK_METAL*, GM_OBJ_WORK*);

std::vector<int32_t> gAttackTrophies;

class GmkMetalAttackTest : public GmkMetalWorld {
 protected:
  void SetUp() override {
    GmkMetalWorld::SetUp();
    gAttackTrophies.clear();
    GM_GMK_HOOKS h{};
    h.trophyEvent = [](int32_t n) { gAttackTrophies.push_back(n); };
    gmGmkHooksSet(h);
  }
  void TearDown() override {
    gmGmkHooksSet({});
    GmkMetalWorld::TearDown();
  }
  // The sky stage with the enemies' rows too (the escorts and robot units).
  void stage(const std::vector<float>& clips = kMetalTestClips) {
    metalStage(12, clips);
    gmEneTypesRegister();
  }
  // The machine shown and idle at its rest place behind the play plane, in
  // the upper part of the view, its node matrices kept by its draw.
  GM_GMK_METAL* idle(const std::vector<float>& clips = kMetalTestClips) {
    stage(clips);
    if (!started) return nullptr;
    GM_GMK_METAL* w = machine();
    if (!w) return nullptr;
    GM_OBJ_WORK* o = gmGmkObj(w);
    o->dispFlags &= ~kGmDispHidden;
    o->moveFlags &= ~kGmMoveNoMoveCb;
    o->pos = GM_VEC3{gmCameraViewCenterX() + kGmMetalRestRight, gmScrollOriginY() + 100.0f, gmDepthEntry(10)};
    gmGmkMetalIdle(w);
    // Deep bounds: the machine sinks a long way before the act would end.
    gmCameraBounds().bottom = 100000;
    for (int i = 0; i < 10 && !w->nodesKept; ++i) step();
    EXPECT_TRUE(w->nodesKept);
    restart();
    return w;
  }
  // A command run with a trigger of its type at (x, y), as the trigger's
  // step runs it; the trigger is ended at once so it never fires itself.
  void command(MetalCmd cmd, GM_GMK_METAL* w, uint16_t type, float x, float y, uint16_t flags = 0, uint8_t p8 = 0) {
    GM_OBJ_WORK* t = trigger(type, x, y, flags, 0, 0, p8);
    ASSERT_NE(t, nullptr);
    cmd(w, t);
    t->flags |= kGmObjKill;
  }
  // Objects whose move step is `move` (the bombs and shots).
  static std::vector<GM_OBJ_WORK*> moving(GM_OBJ_FUNC move) {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->move == move && !(o->flags & kGmObjKill)) out.push_back(o);
    return out;
  }
  static std::vector<GM_OBJ_WORK*> ofType(uint16_t kind, uint32_t type) {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmGmkFind(kind, type); o; o = gmGmkFind(kind, type, o)) out.push_back(o);
    return out;
  }
  static GM_ENE_DAWSON* dawson(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_DAWSON*>(o); }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
  // The bomb's and shot's scale at depth z.
  static float depthScale(float z) {
    return (z - gmDepthEntry(10)) / (gmDepthEntry(25) - gmDepthEntry(10)) * 0.5f + 0.5f;
  }
};

TEST_F(GmkMetalAttackTest, SevenReturnedShotsFlashItTheEighthBeatsIt) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkMetalEscortSpawn(w, 10);
  ply[0]->score = 100;
  for (int hit = 1; hit <= 7; ++hit) {
    SCOPED_TRACE(hit);
    gmGmkMetalHit(w);
    EXPECT_EQ(w->hitPoints, 8 - hit);
    EXPECT_EQ(w->phase, kGmMetalIdle);
    EXPECT_TRUE(w->flash.active);
    EXPECT_EQ(w->motion, kGmMetalMotionHit);
    EXPECT_EQ(w->figureMotion, kGmMetalFigureHit);
    ASSERT_NE(gmPadVibWork, nullptr);
    EXPECT_EQ(gmPadVibWork->rec[1].strength[0], kGmGmkRumbleStrength);
    // The hit motion ends, the machine idles again.
    steps(30);
    EXPECT_EQ(w->motion, kGmMetalMotionIdle);
    EXPECT_EQ(w->state, nullptr);
  }
  EXPECT_TRUE(gAttackTrophies.empty());
  restart();
  gmGmkMetalHit(w);
  EXPECT_EQ(w->phase, kGmMetalBeaten);
  EXPECT_EQ(w->motion, kGmMetalMotionBeaten);
  EXPECT_EQ(w->model.texAnimFrame, 1.0f);
  EXPECT_EQ(w->unit[7].model.texAnimFrame, 1.0f);
  EXPECT_EQ(ply[0]->score, 900);
  EXPECT_EQ(gAttackTrophies, std::vector<int32_t>{3});
  EXPECT_EQ(gmPadVibWork->rec[0].strength[0], 0x4000);
  EXPECT_EQ(gmPadVibWork->rec[0].duration, 120.0f);
  for (GM_OBJ_HANDLE h : w->escort) {
    ASSERT_NE(gmObjGet(h), nullptr);
    EXPECT_EQ(dawson(gmObjGet(h))->stateNo, 9);
  }
  // It sinks one a frame and blasts at once, then every 21 frames; each
  // blast's scatter takes three steps of the game's random sequence.
  const float y0 = o->pos.y, x0 = o->pos.x;
  std::vector<int> blasts, randSteps;
  for (int f = 1; f <= 64; ++f) {
    uint32_t seed = gmRandSeed;
    step();
    if (count(lines("eff z 9"), "eff z 9") > int(blasts.size())) {
      blasts.push_back(f);
      int n = 0;
      while (seed != gmRandSeed && n < 10) {
        gmRandStep(seed);
        ++n;
      }
      randSteps.push_back(n);
    }
  }
  EXPECT_EQ(blasts, (std::vector<int>{1, 22, 43, 64}));
  EXPECT_EQ(randSteps, (std::vector<int>{3, 3, 3, 3}));
  EXPECT_FLOAT_EQ(o->pos.y, y0 + 64.0f);
  EXPECT_FLOAT_EQ(o->pos.x, x0);
  EXPECT_EQ(count(cues(), "MetalUnit09"), 4);
  // The act ends once it lies more than 64 below the bottom bound.
  gmCameraBounds().bottom = int32_t(o->pos.y) - 62;
  float checked = 0.0f;
  for (int f = 0; f < 10 && w->phase == kGmMetalBeaten; ++f) {
    checked = o->pos.y;
    step();
  }
  EXPECT_EQ(w->phase, kGmMetalActEnd);
  EXPECT_EQ(checked, float(gmCameraBounds().bottom) + 65.0f);
}

TEST_F(GmkMetalAttackTest, HitsAndDefeatIgnoredInTheirPhases) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  const std::pair<int32_t, bool> rows[] = {
      {kGmMetalHidden, false},    {kGmMetalIdle, true},     {kGmMetalEntering, false},
      {kGmMetalAdvancing, false}, {kGmMetalHovering, true}, {kGmMetalShotAim, true},
      {kGmMetalShotFire, true},   {kGmMetalBeaten, false},  {kGmMetalActEnd, false}};
  for (auto [phase, counts] : rows) {
    SCOPED_TRACE(phase);
    w->phase = phase;
    w->hitPoints = 3;
    gmGmkMetalHit(w);
    EXPECT_EQ(w->hitPoints, counts ? 2 : 3);
  }
  // The defeat alone runs from hidden too; entering, advancing, beaten and
  // the act end keep it out.
  for (int32_t phase : {kGmMetalEntering, kGmMetalAdvancing, kGmMetalActEnd}) {
    w->phase = phase;
    gmGmkMetalDefeat(w);
    EXPECT_EQ(w->phase, phase);
  }
  w->phase = kGmMetalHidden;
  gmGmkMetalDefeat(w);
  EXPECT_EQ(w->phase, kGmMetalBeaten);
}

TEST_F(GmkMetalAttackTest, DefeatDuringASwayStillSinks) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  command(gmGmkMetalCmdHover, w, kGmGmkMetalTrigHoverType, 2000.0f, kMetalY, 0, 40);
  steps(10);
  ASSERT_TRUE(w->sway.on);
  gmGmkMetalDefeat(w);
  const GM_VEC3 at = o->pos;
  steps(200);
  EXPECT_FLOAT_EQ(o->pos.x, at.x);
  EXPECT_FLOAT_EQ(o->pos.y, at.y + 200.0f);
}

TEST_F(GmkMetalAttackTest, CommandsIgnoredInTheirPhases) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  struct Row {
    const char* name;
    MetalCmd cmd;
    uint16_t type;
    std::vector<int32_t> ignored;
    std::function<bool()> ran;
  };
  const std::vector<Row> rows = {
      {"bomb", gmGmkMetalCmdBomb, kGmGmkMetalTrigBombType,
       {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd},
       [] { return count(lines("eff z"), "eff z 10") > 0; }},
      {"shot", gmGmkMetalCmdShot, kGmGmkMetalTrigShotType,
       {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalShotAim, kGmMetalBeaten, kGmMetalActEnd},
       [w] { return w->state != nullptr; }},
      {"units", gmGmkMetalCmdUnits, kGmGmkMetalTrigUnitsType,
       {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd},
       [w] { return w->unit[1].state != nullptr; }},
  };
  for (const Row& r : rows) {
    for (int32_t phase : {kGmMetalHidden, kGmMetalIdle, kGmMetalEntering, kGmMetalAdvancing, kGmMetalHovering,
                          kGmMetalShotAim, kGmMetalShotFire, kGmMetalBeaten, kGmMetalActEnd}) {
      SCOPED_TRACE(std::string(r.name) + " in phase " + std::to_string(phase));
      restart();
      w->phase = phase;
      w->state = nullptr;
      w->unit[1].state = nullptr;
      command(r.cmd, w, r.type, 2000.0f, kMetalY);
      const bool ignored = std::find(r.ignored.begin(), r.ignored.end(), phase) != r.ignored.end();
      EXPECT_EQ(r.ran(), !ignored);
      w->phase = kGmMetalIdle;
      // What ran ends before the next row.
      for (GM_OBJ_WORK* e : ofType(kGmObjKindEnemy, kGmEneMetalUnitType)) e->flags |= kGmObjKill;
      w->state = nullptr;
      step();
    }
  }
}

TEST_F(GmkMetalAttackTest, BombWarnsThirtyFramesThenFliesToTheFrontAndFalls) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  const float targetX = gmCameraViewCenterX() - 100.0f;
  // Flags 2: the third bay, node matrix 11.
  command(gmGmkMetalCmdBomb, w, kGmGmkMetalTrigBombType, targetX, kMetalY, 2);
  EXPECT_EQ(lines("eff z"), std::vector<std::string>{"eff z 10"});
  for (int f = 1; f < 30; ++f) step();
  EXPECT_TRUE(moving(gmGmkMetalBombFall).empty()) << "still in the bay after 29 frames";
  const GM_VEC3 bay = gmGmkMetalNodePos(w, kGmMetalMatBay + 2);
  step();
  const std::vector<GM_OBJ_WORK*> bombs = moving(gmGmkMetalBombFall);
  ASSERT_EQ(bombs.size(), 1u);
  GM_OBJ_WORK* b = bombs[0];
  EXPECT_EQ(count(cues(), "MetalUnit04"), 1);
  // Launched this frame from the bay as the last draw left it; the bomb
  // may have made its first move already.
  const int moved = b->moveDisp.z != 0.0f ? 1 : 0;
  const GM_VEC3 start{b->pos.x - b->moveDisp.x, b->pos.y - b->moveDisp.y, b->pos.z - b->moveDisp.z};
  EXPECT_NEAR(start.x, bay.x, 1e-3f);
  EXPECT_NEAR(start.z, bay.z, 1e-3f);
  const float climb = -215.0f * gmCameraMgr.zoom / 2.0f;
  const float d[3] = {targetX - start.x, climb, gmDepthEntry(25) - start.z};
  const float* speed = &b->speed.x;
  const float* accel = &b->accel.x;
  for (int i = 0; i < 3; ++i) {
    const float v = 2.0f * d[i] / 60.0f;
    EXPECT_NEAR(accel[i], -v / 60.0f, 1e-4f) << i;
    EXPECT_NEAR(speed[i], v + float(moved) * accel[i], 1e-3f) << i;
  }
  EXPECT_TRUE(b->flags & kGmObjDefeated) << "no hits while it flies";
  // The trail reads a point of its own, not the bomb's work, which may end
  // before the trail does.
  const KY_TRAIL* t = kyTrailFind(-1);
  ASSERT_NE(t, nullptr);
  const auto* src = static_cast<const uint8_t*>(t->desc.source);
  const auto* lo = reinterpret_cast<const uint8_t*>(b);
  EXPECT_TRUE(src < lo || src >= lo + b->workSize);
  // At the front plane it falls.
  const GM_OBJ_HANDLE h = b->handle;
  int f = 0;
  for (; f < 70 && !(b->moveFlags & kGmMoveGravity); ++f) {
    const float z = b->pos.z;
    step();
    ASSERT_EQ(gmObjGet(h), b);
    if (!(b->moveFlags & kGmMoveGravity)) {
      EXPECT_NEAR(b->scale.x, depthScale(z), 1e-5f);
    }
  }
  ASSERT_LT(f, 60);
  EXPECT_FLOAT_EQ(b->pos.z, gmDepthEntry(25));
  EXPECT_FLOAT_EQ(b->scale.x, 1.0f);
  EXPECT_FALSE(b->flags & (kGmObjDefeated | kGmObjNoCull));
  EXPECT_EQ(b->fallSpeedMax, 8.0f);
  for (int i = 0; i < 120 && gmObjGet(h); ++i) {
    step();
    if (gmObjGet(h)) {
      EXPECT_LE(b->speed.y, 8.0f);
    }
  }
}

TEST_F(GmkMetalAttackTest, UntouchedShotFallsAtTheFrontPlane) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  w->figureMotion = kGmMetalFigureIdle;
  command(gmGmkMetalCmdShot, w, kGmGmkMetalTrigShotType, 2000.0f, kMetalY);
  EXPECT_EQ(w->phase, kGmMetalShotAim);
  EXPECT_EQ(w->motion, kGmMetalMotionShotAim);
  EXPECT_EQ(w->figureMotion, kGmMetalFigureLook);
  int f = 0;
  for (; f < 60 && moving(gmGmkMetalShotFall).empty(); ++f) step();
  ASSERT_EQ(moving(gmGmkMetalShotFall).size(), 1u);
  EXPECT_GE(f, 20) << "the aim motion plays out first";
  EXPECT_EQ(w->phase, kGmMetalShotFire);
  EXPECT_EQ(w->motion, kGmMetalMotionShotFire);
  GM_OBJ_WORK* s = moving(gmGmkMetalShotFall)[0];
  EXPECT_EQ(s->speed.x, 0.0f);
  EXPECT_LT(s->speed.y, 0.0f);
  EXPECT_EQ(count(cues(), "MetalUnit05"), 1);
  for (f = 0; f < 70 && !(s->moveFlags & kGmMoveGravity); ++f) step();
  EXPECT_EQ(w->phase, kGmMetalIdle) << "idle once the fire motion ended";
  ASSERT_TRUE(s->moveFlags & kGmMoveGravity);
  EXPECT_FLOAT_EQ(s->pos.z, gmDepthEntry(25));
  EXPECT_EQ(s->fallSpeedMax, 8.0f);
  EXPECT_FALSE(s->flags & kGmObjDefeated);
  EXPECT_EQ(w->hitPoints, 8);
}

TEST_F(GmkMetalAttackTest, ShotKnockedBackByAPlayerCountsAsAHit) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* m = gmGmkObj(w);
  GM_OBJ_WORK* s = gmGmkMetalShotLaunch(w);
  ASSERT_NE(s, nullptr);
  for (int f = 0; f < 70 && !(s->moveFlags & kGmMoveGravity); ++f) step();
  ASSERT_TRUE(s->moveFlags & kGmMoveGravity);
  // Only a player's box sends it back.
  GM_HIT_BOX other{};
  other.owner = m;
  gmGmkMetalShotHit(&s->boxes[0], &other);
  EXPECT_EQ(s->move, gmGmkMetalShotFall);
  // The lead's attack box meets it in the hit pass; its body stays unharmed.
  GM_PLY_WORK* p = ply[0];
  p->box[kGmPlyBoxBody].resistance = INT16_MAX;
  p->box[kGmPlyBoxAttack].flags |= kGmHitActive;
  put(0, s->pos.x, s->pos.y);
  restart();
  int f = 0;
  for (; f < 3 && s->move != gmGmkMetalShotReturn; ++f) {
    put(0, s->pos.x, s->pos.y);
    step();
  }
  ASSERT_EQ(s->move, gmGmkMetalShotReturn);
  p->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
  EXPECT_FALSE(s->boxes[0].flags & kGmHitActive);
  EXPECT_TRUE(s->flags & kGmObjDefeated);
  EXPECT_FALSE(s->moveFlags & kGmMoveGravity);
  EXPECT_EQ(cues(), std::vector<std::string>{"MetalUnit06"});
  const GM_OBJ_HANDLE h = s->handle;
  for (f = 0; f < 25 && w->hitPoints == 8; ++f) step();
  EXPECT_EQ(w->hitPoints, 7);
  EXPECT_LE(f, 20) << "back within 20 frames";
  EXPECT_EQ(count(cues(), "MetalUnit07"), 1);
  EXPECT_TRUE(w->flash.active);
  p->box[kGmPlyBoxBody].resistance = 1;
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(GmkMetalAttackTest, RobotUnitsLeaveInTurn) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  const int32_t d = int32_t(kMetalTestClips[kGmMetalMotionUnitsOut]);
  command(gmGmkMetalCmdUnits, w, kGmGmkMetalTrigUnitsType, 2000.0f, kMetalY);
  const std::vector<GM_OBJ_WORK*> robots = ofType(kGmObjKindEnemy, kGmEneMetalUnitType);
  ASSERT_EQ(robots.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto* r = reinterpret_cast<const GM_ENE_METAL_UNIT*>(robots[size_t(i)]);
    EXPECT_EQ(r->timer, d + 1 + 30 * i);
    EXPECT_EQ(r->followMatrix, &w->node[kGmMetalMatMount + i]);
  }
  // Carried units 1 to 3 open 30 frames apart, close 30 frames after their
  // opening motion ended and come back to rest.
  struct Seen {
    int out = -1, back = -1, rest = -1;
  } seen[3];
  for (int f = 1; f <= 250; ++f) {
    step();
    for (int i = 0; i < 3; ++i) {
      const GM_METAL_UNIT& u = w->unit[i + 1];
      const uint32_t m = u.model.motionId[0] & 0xFFFF;
      if (m == uint32_t(kGmMetalMotionUnitsOut) && seen[i].out < 0) seen[i].out = f;
      if (m == uint32_t(kGmMetalMotionUnitsBack) && seen[i].back < 0) seen[i].back = f;
      if (seen[i].back > 0 && !u.state && seen[i].rest < 0) seen[i].rest = f;
    }
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].out, 1 + 30 * i);
    // A motion of d frames counts as ended on its last frame.
    EXPECT_EQ(seen[i].back, seen[i].out + (d - 1) + 30);
    EXPECT_EQ(seen[i].rest, seen[i].back + (d - 1));
    EXPECT_EQ(w->unit[i + 1].model.motionId[0] & 0xFFFF, uint32_t(kGmMetalUnitMotionRest));
  }
  EXPECT_EQ(w->unit[0].state, nullptr);
  EXPECT_EQ(w->unit[4].state, nullptr);
}

// Without the machine set's motion archive the carried units keep a motion
// controller for their material animations alone: their opening and closing
// motions count as ended at once, and each unit comes back to rest.
TEST_F(GmkMetalAttackTest, RobotUnitsComeBackWithoutTheirMotions) {
  begin(12);
  ASSERT_TRUE(started);
  passStartMessage();
  gmEneTypesRegister();
  place(kGmGmkMetalMatSlot, matAnimArchive({30, 30}));
  modelSetOf(kGmGmkMetalModelSlot, metalMachineArchive(), {}, -1, 3);
  restart();
  GM_GMK_METAL* w = machine();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->unit[1].model.motion, nullptr);
  ASSERT_EQ(kyMotionCount(w->unit[1].model.motion), 0);
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->dispFlags &= ~kGmDispHidden;
  o->pos = GM_VEC3{gmCameraViewCenterX() + kGmMetalRestRight, gmScrollOriginY() + 100.0f, gmDepthEntry(10)};
  gmGmkMetalIdle(w);
  command(gmGmkMetalCmdUnits, w, kGmGmkMetalTrigUnitsType, 2000.0f, kMetalY);
  bool out[3] = {}, back[3] = {};
  for (int f = 1; f <= 300; ++f) {
    step();
    for (int i = 0; i < 3; ++i) {
      const uint32_t m = w->unit[i + 1].model.motionId[0] & 0xFFFF;
      out[i] |= m == uint32_t(kGmMetalMotionUnitsOut);
      back[i] |= m == uint32_t(kGmMetalMotionUnitsBack);
    }
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(out[i]);
    EXPECT_TRUE(back[i]);
    EXPECT_EQ(w->unit[i + 1].state, nullptr);
    EXPECT_EQ(w->unit[i + 1].model.motionId[0] & 0xFFFF, uint32_t(kGmMetalUnitMotionRest));
  }
}

// A long opening motion: the robots' waits go past a byte and stay whole.
TEST_F(GmkMetalAttackTest, RobotWaitsLongerThanAByte) {
  std::vector<float> clips = kMetalTestClips;
  clips[kGmMetalMotionUnitsOut] = 230.0f;
  GM_GMK_METAL* w = idle(clips);
  ASSERT_NE(w, nullptr);
  const int32_t d = int32_t(gmGmkMetalMotionLength(w, kGmMetalMotionUnitsOut));
  ASSERT_GT(d, 194);
  command(gmGmkMetalCmdUnits, w, kGmGmkMetalTrigUnitsType, 2000.0f, kMetalY);
  const std::vector<GM_OBJ_WORK*> robots = ofType(kGmObjKindEnemy, kGmEneMetalUnitType);
  ASSERT_EQ(robots.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reinterpret_cast<const GM_ENE_METAL_UNIT*>(robots[size_t(i)])->timer, d + 1 + 30 * i);
  }
}

TEST_F(GmkMetalAttackTest, EscortsWaitAtTheirOffsetsOnce) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* m = gmGmkObj(w);
  gmGmkMetalEscortSpawn(w, 12);
  ASSERT_EQ(ofType(kGmObjKindEnemy, kGmEneDawsonType).size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    GM_OBJ_WORK* e = gmObjGet(w->escort[i]);
    ASSERT_NE(e, nullptr);
    const GM_ENE_DAWSON* d = dawson(e);
    EXPECT_EQ(d->variant, 1);
    EXPECT_EQ(gmObjGet(e->parent), m);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d->orbitOffset[k], gmGmkMetalEscortOffset[i][k]);
    EXPECT_EQ(e->word[2].f, 12.0f);
    EXPECT_EQ(d->orbitRadius, 32.0f);
    EXPECT_EQ(d->slideStep, 1.0f);
    EXPECT_EQ(d->rejoinShift, gmGmkViewWidthAt(m->pos.z + gmGmkMetalEscortOffset[i][2]));
    EXPECT_EQ(d->orbitAngle, (i + 4) * 0x1000);
  }
  // The farther planes see more of the world.
  EXPECT_GT(dawson(gmObjGet(w->escort[1]))->rejoinShift, 574.0f);
  gmGmkMetalEscortSpawn(w, 12);
  EXPECT_EQ(ofType(kGmObjKindEnemy, kGmEneDawsonType).size(), 4u) << "none more while escort 0 lives";
}

TEST_F(GmkMetalAttackTest, SendSwapsOneEscortOutAndOneDawsonIn) {
  GM_GMK_METAL* w = idle();
  ASSERT_NE(w, nullptr);
  gmGmkMetalEscortSpawn(w, 12);
  const float zoom = gmCameraMgr.zoom;
  const float left = gmScrollOriginX(), viewW = 383.0f * zoom;
  const float tx = left + 300.0f, ty = kMetalY - 50.0f;
  gmCameraBounds().top = 600;
  gmCameraBounds().bottom = 1400;
  struct Row {
    uint16_t flags;
    float exitX, exitY;
    bool across;
  };
  const Row rows[] = {{0x0, left + viewW + 64.0f, ty, true},
                      {0x2 | 0x1, left - 64.0f, ty, true},
                      {0x4, tx, 1400.0f + 64.0f, false},
                      {0x6, tx, 600.0f - 64.0f, false}};
  const uint8_t p8 = 10;
  const float frames = 40.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    // Escort 2 orbits, the others rejoin: the orbiting one goes first.
    for (int i = 0; i < 4; ++i) dawson(gmObjGet(w->escort[i]))->stateNo = i == 2 ? 6 : 8;
    GM_OBJ_WORK* out = gmObjGet(w->escort[2]);
    const GM_VEC3 at = out->pos;
    const size_t before = ofType(kGmObjKindEnemy, kGmEneDawsonType).size();
    restart();
    command(gmGmkMetalCmdEscort, w, kGmGmkMetalTrigEscortType, tx, ty, r.flags, p8);
    EXPECT_EQ(dawson(out)->stateNo, 7);
    const float k = gmGmkViewWidthAt(at.z) / viewW;
    const float dx = r.across ? (r.exitX + 120.0f - at.x) / 120.0f : 0.0f;
    const float dy = r.across ? 0.0f : (r.exitY - at.y) / 120.0f;
    EXPECT_NEAR(out->accel.x, 2.0f * k * dx / 90.0f, 1e-4f);
    EXPECT_NEAR(out->accel.y, 2.0f * k * dy / 90.0f, 1e-4f);
    EXPECT_EQ(cues(), std::vector<std::string>{"MetalUnit08"});
    const std::vector<GM_OBJ_WORK*> all = ofType(kGmObjKindEnemy, kGmEneDawsonType);
    ASSERT_EQ(all.size(), before + 1);
    GM_OBJ_WORK* in = all.back();
    const GM_ENE_DAWSON* n = dawson(in);
    EXPECT_EQ(n->variant, 0) << "a stand-alone Dawson";
    EXPECT_EQ(gmStageObj(in)->rec->flags, (r.flags & 1) | 2);
    EXPECT_FLOAT_EQ(n->slideTimer, 120.0f);
    EXPECT_FLOAT_EQ(n->slideStep, r.across ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(in->speed.x, r.across ? (tx - (r.exitX + 120.0f)) / frames : 0.0f);
    EXPECT_FLOAT_EQ(in->speed.y, r.across ? 0.0f : (ty - r.exitY) / frames);
    EXPECT_FLOAT_EQ(n->targetX, tx);
    EXPECT_FLOAT_EQ(n->targetY, ty);
    in->flags |= kGmObjKill;
    step();
  }
  // The four escorts stay with the machine; none waiting, nothing happens.
  for (GM_OBJ_HANDLE h : w->escort) {
    ASSERT_NE(gmObjGet(h), nullptr);
    dawson(gmObjGet(h))->stateNo = 7;
  }
  const size_t before = ofType(kGmObjKindEnemy, kGmEneDawsonType).size();
  restart();
  command(gmGmkMetalCmdEscort, w, kGmGmkMetalTrigEscortType, tx, ty, 0, p8);
  EXPECT_EQ(ofType(kGmObjKindEnemy, kGmEneDawsonType).size(), before);
  EXPECT_TRUE(cues().empty());
}

}  // namespace
}  // namespace gmktest
