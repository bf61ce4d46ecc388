// Boss3 in the boss test world: row 2's load and release through the stage
// hooks, the slot pick and the slot moves, the moves and turns, the route
// move, the damage rules, the part, and the whole fight in and outside the
// final zone with the crusher arena and a route of path markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyScreen.h"
#include "game/bosses/boss3/gmBoss3.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/machinery/gmGmkCrusher.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmBoss3Fixture.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/harness/renderThreadMode.h"

namespace bosstest {
namespace {

// Sets the screen's wide flag between frames, while no draw runs (the render
// thread reads it as it draws), and puts it back when the test ends, however
// it ends.
struct WideScreenAs {
  explicit WideScreenAs(int32_t v) : saved(set(v)) {}
  ~WideScreenAs() { set(saved); }
  static int32_t set(int32_t v) {
    uitest::renderThreadSync();
    return std::exchange(kyScreen.widescreen, v);
  }
  int32_t saved;
};

constexpr int kBoss3Stage = 11;  // row 2's stage; its boss archive path takes the Boss3 archive
constexpr int kFinalStage = 16;

class Boss3Test : public BossWorld {
 protected:
  // Stage `stage` with row 2 loaded through the stage hooks' boss slot, and
  // built.
  void start(int stage = kBoss3Stage) {
    bossStage(stage, boss3Archive());
    ASSERT_TRUE(started);
    gmBossRowLoad(2);
    ASSERT_NE(gmBoss3Models, nullptr);
    ASSERT_TRUE(runUntil([] { return gmModelSetBuild() == 1; }, 400, "row 2 built"));
    for (GM_PLY_WORK* p : ply)
      if (p) p->box[kGmPlyBoxBody].resistance = INT16_MAX;
    away();
    restartRecorders();
  }
  void release() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    ticks(3);
    gmBossRowRelease(2);
    runUntil([] { return gmModelSetRelease() == 1; }, 400, "row 2 released");
  }
  void TearDown() override {
    if (started && gmBoss3Models) release();
    gmMapViewExtra = 0;
    BossWorld::TearDown();
  }
  // The stage object placed from a layout record at (x, y).
  void place(float x, float y) {
    stage = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmBoss3StageType, .x = x, .y = y}));
    traceColumn("b3", [this] {
      GM_OBJ_WORK* o = b();
      char t[160];
      std::snprintf(t, sizeof t, "s%d hp%d st%x t%d r%d x%.1f y%.1f yaw%x", state(), hp(), o ? gmBossStatus(o) : 0u,
                    o ? gmBoss3Body(o)->timer : 0, o ? gmBoss3Body(o)->motionRow : -1, o ? double(o->pos.x) : 0.0,
                    o ? double(o->pos.y) : 0.0, o ? unsigned(gmBoss3Body(o)->yaw) : 0u);
      return std::string(t);
    });
    tick();
    body = gmObjHandle(bodyObj());
  }
  GM_OBJ_WORK* bodyObj() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmObjGet(gmBoss3Stage(s)->body) : nullptr;
  }
  GM_OBJ_WORK* b() const { return gmObjGet(body); }
  GM_OBJ_WORK* part() const { return b() ? gmObjGet(gmBoss3Body(b())->motionObj[1]) : nullptr; }
  int32_t state() const { return b() ? gmBoss3Body(b())->state : -1; }
  int32_t hp() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmBoss3Stage(s)->hitPoints : -1;
  }
  void away() {
    if (ply[0]) gmPlyAttackBoxOff(ply[0]);
    put(0, 300.0f);
    put(1, 260.0f);
  }
  bool hittable() const {
    GM_OBJ_WORK* o = b();
    if (!o) return false;
    const uint32_t box = gmStageObj(o)->box[0].flags;
    return (box & kGmHitActive) && !(box & kGmHitDisabled) && !(o->flags & kGmObjDefeated) &&
           !(gmBossStatus(o) & kGmBoss3Damaged);
  }
  // One attack from above on the hurt box; true when it cost a point.
  bool hit() {
    const int32_t before = hp();
    if (!b()) return false;
    attack(0, &gmStageObj(b())->box[0], BossSide::Above);
    const bool landed = runUntil([&] { return hp() < before; }, 3, "hit");
    away();
    return landed;
  }
  // States the trace went through, repeats folded.
  std::vector<int32_t> states() const {
    std::vector<int32_t> out;
    for (const std::string& row : trace()) {
      const size_t at = row.find("b3=s");
      if (at == std::string::npos) continue;
      const int32_t s = std::atoi(row.c_str() + at + 4);
      if (s > 0 && (out.empty() || out.back() != s)) out.push_back(s);
    }
    return out;
  }

  // The crusher arena at its top-left corner (never culled), and a route of
  // three path markers: the first where the body waits sends it right at 3
  // units a frame, the second (640 to the right) sends it back left, the
  // third (stop bit 0x2 in byte 4, behind the start) ends the route 100 left
  // of it.
  void arena(float x, float y) {
    arenaH = gmObjHandle(spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkCrusherArenaType), .x = x, .y = y, .flags = 0x800}));
    arenaRec = &lastRec();
  }
  void route(float x, float y) {
    spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkBossPathMarkerType), .x = x, .y = y, .p = {10, 0, 30, 0}});
    spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkBossPathMarkerType), .x = x + 640.0f, .y = y,
                          .p = {uint8_t(int8_t(-12)), 0, 30, 0}});
    spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkBossPathMarkerType), .x = x - 100.0f, .y = y, .flags = 0x2});
  }
  GM_OBJ_WORK* arenaObj() const { return gmObjGet(arenaH); }
  GM_OBJ_WORK* gate(int i) const {
    GM_OBJ_WORK* a = arenaObj();
    return a ? gmObjGet(gmGmkWork<GM_GMK_CRUSHER_ARENA>(a)->gate[i]) : nullptr;
  }
  // The scroll bounds locked on the arena, as its closing camera limit does.
  static void lockBounds() {
    gmCameraBounds().left = 512;
    gmCameraBounds().right = 1088;
  }
  bool left() const { return b() && (b()->dispFlags & kGmDispMirrorX); }

  // A game seed whose next gmRand step gives r modulo 100.
  static uint32_t seedFor(uint32_t r) {
    for (uint32_t s = 1;; ++s) {
      uint32_t t = s;
      if (gmRandStep(t) % 100u == r) return s;
    }
  }

  GM_OBJ_HANDLE stage{};
  GM_OBJ_HANDLE body{};
  GM_OBJ_HANDLE arenaH{};
  GM_EVT_REC* arenaRec = nullptr;
};

TEST_F(Boss3Test, Row2BindsItsEntriesAndReleasesThem) {
  start();
  const auto* archive = static_cast<KY_ARCHIVE*>(gmStageBossArchive());
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(gmResSlot(kGmBoss3BodyMotionSlot)->data, kyArchiveEntry(archive, 2, nullptr));
  EXPECT_EQ(gmResSlot(kGmBoss3PartMotionSlot)->data, kyArchiveEntry(archive, 3, nullptr));
  GM_MODEL* set = gmBoss3Models;
  const int32_t rows = gmModelSetRows();
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
  ticks(3);
  gmBossRowRelease(2);
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 2"});
  EXPECT_EQ(gmBoss3Models, nullptr);
  EXPECT_EQ(gmResSlot(kGmBoss3BodyMotionSlot)->data, nullptr);
  EXPECT_EQ(gmResSlot(kGmBoss3PartMotionSlot)->data, nullptr);
  ASSERT_EQ(gmModelSetRows(), rows + 1) << "one release row";
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->models, set);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->state, kGmSetRelease);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->count, 2);
  EXPECT_TRUE(runUntil([] { return gmModelSetRelease() == 1; }, 400, "released"));
}

TEST_F(Boss3Test, SlotPickAndSlotMovesAsTables) {
  start();
  place(800.0f, 1150.0f);
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  int32_t& points = gmBoss3Stage(gmObjGet(stage))->hitPoints;
  struct Pick {
    int32_t hp;
    uint32_t r;
    int32_t slot;
  };
  // 7 and 8 points: 40, 40, 0, 20 (slots 2, 4, 5, 6 never); 1 and 2: every
  // slot. 0 points (the pick of the frame the last hit is served) read as 1.
  for (const Pick& c : {Pick{8, 0, 0}, Pick{8, 39, 0}, Pick{8, 40, 1}, Pick{8, 79, 1}, Pick{8, 80, 3}, Pick{8, 99, 3},
                        Pick{7, 80, 3}, Pick{6, 60, 2}, Pick{6, 70, 3}, Pick{5, 90, 4}, Pick{4, 49, 2}, Pick{4, 50, 3},
                        Pick{3, 95, 6}, Pick{2, 20, 2}, Pick{2, 85, 6}, Pick{1, 45, 3}, Pick{1, 50, 4},
                        Pick{1, 70, 5}, Pick{1, 99, 6}, Pick{0, 85, 6}, Pick{-3, 0, 0}}) {
    points = c.hp;
    gmRandSeed = seedFor(c.r);
    uint32_t after = gmRandSeed;
    gmRandStep(after);
    EXPECT_EQ(gmBoss3PickSlot(o), c.slot) << c.hp << " points, r " << c.r;
    EXPECT_EQ(gmRandSeed, after) << "one step";
  }
  // 8 points over every r: never 2, 4, 5 or 6.
  points = 8;
  for (uint32_t r = 0; r < 100; ++r) {
    gmRandSeed = seedFor(r);
    const int32_t slot = gmBoss3PickSlot(o);
    EXPECT_TRUE(slot == 0 || slot == 1 || slot == 3) << r;
  }
  // The slot moves: offsets (first, second), at 1.6 a frame.
  const int32_t offsets[kGmBoss3Slots][2] = {{0, 0}, {0, 0}, {0, 120}, {-120, 0}, {-120, 0}, {120, 0}, {-120, 0}};
  GM_BOSS3_WORK* w = gmBoss3Body(o);
  for (int32_t slot = 0; slot < kGmBoss3Slots; ++slot) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(std::to_string(slot) + "/" + std::to_string(which));
      w->eased.moveFrames = -7.0f;
      const int planned = gmBoss3PlanSlotMove(which, o, slot, kGmBoss3Speed);
      EXPECT_EQ(planned, offsets[slot][which] != 0);
      if (!planned) {
        EXPECT_FLOAT_EQ(w->eased.moveFrames, -7.0f) << "nothing planned";
        continue;
      }
      EXPECT_FLOAT_EQ(w->eased.moveTarget[0], o->pos.x + float(offsets[slot][which]));
      EXPECT_FLOAT_EQ(w->eased.moveTarget[1], o->pos.y);
      EXPECT_FLOAT_EQ(w->eased.moveFrames, 75.0f);
    }
  }
}

TEST_F(Boss3Test, MovesTurnsFacingAndTheRouteMove) {
  start();
  place(800.0f, 1150.0f);
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  GM_BOSS3_WORK* w = gmBoss3Body(o);
  // Moves: a count of 0 or less is one frame, eased half way, z kept.
  o->pos = GM_VEC3{100.0f, 100.0f, 5.0f};
  gmBoss3MoveStart(o, 200.0f, 50.0f, -3.0f);
  EXPECT_FLOAT_EQ(w->eased.moveFrames, 1.0f);
  EXPECT_FLOAT_EQ(gmBoss3MoveStep(o), 0.0f);
  EXPECT_FLOAT_EQ(o->pos.x, 200.0f);
  EXPECT_FLOAT_EQ(o->pos.y, 50.0f);
  EXPECT_FLOAT_EQ(o->pos.z, 5.0f);
  gmBoss3MoveStart(o, 300.0f, 50.0f, 10.0f);
  for (int i = 0; i < 4; ++i) gmBoss3MoveStep(o);
  EXPECT_FLOAT_EQ(gmBoss3MoveStep(o), 5.0f);
  EXPECT_NEAR(o->pos.x, 250.0f, 0.1f);
  // Turns end on the target both ways.
  struct Turn {
    uint16_t from, to;
    int increasing;
    int32_t total;
  };
  for (const Turn& t : {Turn{0xD555, 0x2AAA, 1, 0x5555}, Turn{0xD555, 0x2AAA, 0, -0xAAAB},
                        Turn{0x2AAA, 0xD555, 0, -0x5555}, Turn{0x2AAA, 0xD555, 1, 0xAAAB},
                        Turn{0x2AAA, 0x2AAA, 0, -0x10000}, Turn{0x2AAA, 0x2AAA, 1, 0}}) {
    w->yaw = t.from;
    gmBoss3TurnStart(o, t.to, 60.0f, t.increasing);
    EXPECT_EQ(w->eased.turn, t.total) << t.from << " " << t.to;
    float left = 1.0f;
    int frames = 0;
    while (left > 0.0f) {
      left = gmBoss3TurnStep(o);
      ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(w->yaw, t.to);
  }
  w->eased.turnFrames = 0.5f;
  const uint16_t keep = w->yaw;
  EXPECT_FLOAT_EQ(gmBoss3TurnStep(o), 0.0f) << "no turn below a frame";
  EXPECT_EQ(w->yaw, keep);
  // Against the facing: the planned move's direction against bit 0x1.
  struct Facing {
    bool left;
    float dx;
    int against;
  };
  for (const Facing& c : {Facing{false, -10.0f, 1}, Facing{false, 10.0f, 0}, Facing{false, 0.0f, 0},
                          Facing{true, 10.0f, 1}, Facing{true, -10.0f, 0}, Facing{true, 0.0f, 0}}) {
    o->dispFlags = c.left ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
    gmBoss3MoveStart(o, o->pos.x + c.dx, o->pos.y, 10.0f);
    EXPECT_EQ(gmBoss3MoveAgainstFacing(o), c.against) << c.left << " " << c.dx;
  }
  // The route move: speeds x ((8 - hit points) x 0.2 + 1), doubled when the
  // body is below player 1 and moving toward it; the speeds kept.
  int32_t& points = gmBoss3Stage(gmObjGet(stage))->hitPoints;
  struct Route {
    int32_t hp;
    float plyDx, plyDy;  // player 1 from the body
    float vx, vy;
    float factor;
  };
  for (const Route& c : {Route{8, 100, -100, 2, 1, 2.0f}, Route{6, 100, -100, 2, 1, 2.8f},
                         Route{3, 100, -100, -2, 1, 2.0f}, Route{3, 100, 100, 2, 1, 2.0f},
                         Route{8, 100, 100, 2, 1, 1.0f}, Route{8, 100, -100, -2, 0, 1.0f}, Route{8, -100, -100, -2, 1, 2.0f},
                         Route{8, -100, -100, 2, 1, 1.0f}, Route{6, 100, -100, 2, 0, 2.8f},
                         Route{8, 100, -100, 0, 1, 1.0f}}) {
    SCOPED_TRACE(std::to_string(c.hp) + " " + std::to_string(c.plyDx) + " " + std::to_string(c.vx));
    points = c.hp;
    o->pos = GM_VEC3{800.0f, 1150.0f, o->pos.z};
    put(0, 800.0f + c.plyDx, 1150.0f + c.plyDy);
    o->speed = GM_VEC3{c.vx, c.vy, 0.0f};
    o->accel = GM_VEC3{};
    o->moveFlags |= kGmMoveNoMap;
    gmBoss3BodyMove(o);
    EXPECT_NEAR(o->pos.x - 800.0f, c.vx * c.factor, 1e-4f);
    EXPECT_NEAR(o->pos.y - 1150.0f, c.vy * c.factor, 1e-4f);
    EXPECT_FLOAT_EQ(o->speed.x, c.vx) << "restored";
    EXPECT_FLOAT_EQ(o->speed.y, c.vy);
  }
}

// The hurt box is off 10 frames after every touch; within 120 frames of a
// counted hit a touch only bounces; a counted hit plays its cue, spawns boss
// effect 0 and rumbles over a weaker rumble; the last raises the trophy and
// the defeat.
TEST_F(Boss3Test, DamageRules) {
  start();
  place(800.0f, 1150.0f);
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  GM_BOSS3_WORK* w = gmBoss3Body(o);
  ticks(2);
  o->flags &= ~kGmObjDefeated;  // out of the wait's dead flag; the body holds still
  ASSERT_NE(gmPadVibWork, nullptr);
  GM_PAD_VIB& rumble = gmPadVibWork->rec[0];
  ASSERT_TRUE(hit());
  EXPECT_EQ(hp(), 7);
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);
  EXPECT_EQ(lines("eff b 0").size(), 1u);
  for (GM_OBJ_WORK* x = gmObjList(); x; x = x->next)
    if (x->kind == kGmEffKind && gmObjGet(x->parent) == o) { EXPECT_FLOAT_EQ(x->pos.z, o->pos.z + 32.0f); }
  EXPECT_EQ(rumble.strength[0], 0x2000);
  EXPECT_FLOAT_EQ(rumble.duration, 30.0f);
  EXPECT_EQ(rumble.priority, 0x1FFF) << "recorded just below its own strength";
  EXPECT_TRUE(gmBossStatus(o) & kGmBoss3Damaged);
  EXPECT_EQ(w->damageTimer, 120);
  EXPECT_TRUE(gmStageObj(o)->box[0].flags & kGmHitDisabled);
  const int32_t off = frameCount();
  ASSERT_TRUE(runUntil([&] { return !(gmStageObj(o)->box[0].flags & kGmHitDisabled); }, 20, "box back"));
  EXPECT_EQ(frameCount() - off, 11) << "10 frames counted, back on the next main";
  // A touch inside the 120 frames: bounced, the box off again, no point.
  attack(0, &gmStageObj(o)->box[0], BossSide::Above);
  ASSERT_TRUE(runUntil([&] { return w->boxLockout > 0; }, 3, "second touch"));
  EXPECT_FLOAT_EQ(ply[0]->springTimer, 25.0f);
  away();
  EXPECT_EQ(hp(), 7);
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);
  // The flash request of the first hit has turned into the part's hurt.
  EXPECT_FALSE(gmBossStatus(o) & kGmBoss3ReqFlash);
  // After the 120 frames, over a stronger running rumble: a point, no rumble.
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 200, "hittable"));
  rumble.kind = kGmPadVibConstant;
  rumble.strength[0] = rumble.strength[1] = 0x3000;
  rumble.priority = 0x3000;
  rumble.duration = 500.0f;
  ASSERT_TRUE(hit());
  EXPECT_EQ(hp(), 6);
  EXPECT_FLOAT_EQ(rumble.duration, 500.0f);
  EXPECT_EQ(rumble.strength[0], 0x3000);
  // The last point.
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 200, "hittable"));
  gmBoss3Stage(gmObjGet(stage))->hitPoints = 1;
  gmBossStatus(o) &= ~kGmBoss3Hurt;
  ASSERT_TRUE(hit());
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  EXPECT_TRUE(gmBossStatus(o) & kGmBoss3ReqDefeat);
  ASSERT_TRUE(runUntil([&] { return state() == 5; }, 2, "defeat"));
  EXPECT_FALSE(gmBossStatus(o) & (kGmBoss3Hurt | kGmBoss3ReqFlash)) << "no flash on the last hit";
}

// The bounce: the rebound, then x against the player's last x movement and
// y away from the body, 0.5 and 0.3, or 3.0 and 3.0 after a homing attack's
// rebound (state 20); the knock-back bit and 25 frames.
TEST_F(Boss3Test, TheBounceByMovementHeightAndState) {
  start();
  place(800.0f, 1150.0f);
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  struct Case {
    int32_t state;
    float travel;  // the player's x movement of the last frame
    float dy;      // the player's y from the body's
    float vx, vy;
  };
  for (const Case& c : {Case{0, 0.0f, -40.0f, -0.5f, -0.3f}, Case{0, 2.0f, 0.0f, -0.5f, -0.3f},
                        Case{0, -2.0f, -40.0f, 0.5f, -0.3f}, Case{0, -2.0f, 40.0f, 0.5f, 0.3f},
                        Case{19, 1.0f, -40.0f, -3.0f, -3.0f}, Case{19, -1.0f, 40.0f, 3.0f, 3.0f}}) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.travel) + " " + std::to_string(c.dy));
    GM_PLY_WORK* p = ply[0];
    form(0, PlyForm{.state = c.state});
    p->springTimer = 0.0f;
    p->status &= ~0x20u;
    p->obj.pos = GM_VEC3{o->pos.x + 10.0f, o->pos.y + c.dy, p->obj.pos.z};
    p->obj.prevPos = p->obj.pos;
    p->obj.prevPos.x -= c.travel;
    gmBoss3PlayerBounce(&p->obj, o);
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.vx);
    EXPECT_FLOAT_EQ(p->obj.speed.y, c.vy);
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, 0.0f);
    EXPECT_FLOAT_EQ(p->springTimer, 25.0f);
    EXPECT_TRUE(p->status & 0x20u);
  }
  EXPECT_EQ(hp(), 8);
}

// The part rides node 2 with its rotation and serves the body's bits: the
// hurt (row 2 with smoke until its motion ends), the defeat smoke, the fade
// and the taunt, which no Boss3 routine sets but which works when set.
TEST_F(Boss3Test, ThePartRidesNodeTwoAndServesTheBodysBits) {
  start();
  place(800.0f, 1150.0f);
  GM_OBJ_WORK* o = b();
  GM_OBJ_WORK* pt = part();
  ASSERT_NE(o, nullptr);
  ASSERT_NE(pt, nullptr);
  ticks(3);
  GM_BOSS3_WORK* w = gmBoss3Body(o);
  GM_VEC3 node{};
  ASSERT_TRUE(gmBossNodePos(&w->nodeTable, gmBoss3NodeEntry(o), &node));
  tick();
  EXPECT_LT(node.y, o->pos.y) << "node 2 above the body";
  EXPECT_NEAR(pt->pos.x, node.x, 0.01f);
  EXPECT_NEAR(pt->pos.y, node.y, 0.01f);
  EXPECT_TRUE(pt->dispFlags & 0x1000000u) << "with the node's rotation";
  // The hurt.
  const size_t smokes = lines("eff c 99").size();
  gmBossStatus(o) |= kGmBoss3Hurt;
  tick();
  EXPECT_FALSE(gmBossStatus(o) & kGmBoss3Hurt);
  EXPECT_EQ(gmBoss3Part(pt)->row, 2);
  EXPECT_TRUE(gmBossEvents(pt) & (kGmBoss3PartReacting | kGmBoss3PartSmoke));
  EXPECT_EQ(lines("eff c 99").size(), smokes + 1);
  const int32_t hurt = frameCount();
  ASSERT_TRUE(runUntil([&] { return !(gmBossEvents(pt) & kGmBoss3PartSmoke); }, 100, "hurt over"));
  EXPECT_NEAR(frameCount() - hurt, 26, 2) << "motion 11's length";
  EXPECT_FALSE(gmBossEvents(pt) & kGmBoss3PartReacting);
  // The taunt: reaction 1 facing right, 0 facing left, back to the row after.
  for (bool faceLeft : {false, true}) {
    o->dispFlags = faceLeft ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
    gmBossStatus(o) |= kGmBoss3Taunt;
    ASSERT_TRUE(runUntil([&] { return gmBossEvents(pt) & kGmBoss3PartReacting; }, 3, "taunt"));
    EXPECT_EQ(gmBoss3Part(pt)->row, faceLeft ? 0 : 1);
    EXPECT_FALSE(gmBossStatus(o) & kGmBoss3Taunt);
    ASSERT_TRUE(runUntil([&] { return !(gmBossEvents(pt) & kGmBoss3PartReacting); }, 100, "resumed"));
  }
  // The defeat smoke: once, then no hook; the fade: layer blending.
  gmBossStatus(o) |= kGmBoss3PartDefeat;
  tick();
  EXPECT_EQ(lines("eff c 99").size(), smokes + 2);
  EXPECT_EQ(gmBoss3Part(pt)->hook, nullptr);
  gmBossStatus(o) |= kGmBoss3PartDefeat;
  tick();
  EXPECT_EQ(lines("eff c 99").size(), smokes + 2) << "the smoke still burns";
  gmBossStatus(o) |= kGmBoss3Fade;
  tick();
  ASSERT_NE(pt->model, nullptr);
  EXPECT_TRUE(pt->model->flags & 0x10000000u);
  EXPECT_EQ(pt->model->layerBlendOn, 1);
  EXPECT_EQ(pt->model->layerBlend[0].mode, 2);
  EXPECT_FLOAT_EQ(pt->model->layerBlend[0].weight, 0.5f);
  // The part dies with the body; both take one from the count.
  const GM_OBJ_HANDLE ptHandle = gmObjHandle(pt);
  o->flags |= kGmObjKill;
  ASSERT_TRUE(runUntil([&] { return gmObjGet(ptHandle) == nullptr && gmObjGet(body) == nullptr; }, 5, "gone"));
  EXPECT_EQ(gmBossChildCount(gmObjGet(stage)), 0);
}

// The cycle's timing over the slot's kind and the setting: the first wait
// 240 (150 in the final zone); from the pattern's start to the children's
// update the slot's time + 120 with a second move in both settings, without
// one + 120 outside and + 30 in the final zone; then 30 frames, the
// children released and the cycle again.
TEST_F(Boss3Test, TheCycleTimingBySlotAndSetting) {
  struct Case {
    int stage;
    int32_t slot;
    uint32_t r;  // the pick's draw at 5 hit points
    bool second;
  };
  for (const Case& c : {Case{kBoss3Stage, 0, 0, false}, Case{kBoss3Stage, 3, 75, false},
                        Case{kBoss3Stage, 2, 65, true}, Case{kFinalStage, 0, 0, false},
                        Case{kFinalStage, 3, 75, false}, Case{kFinalStage, 2, 65, true}}) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + " slot " + std::to_string(c.slot));
    const bool final = c.stage == kFinalStage;
    start(c.stage);
    gmBbmRow = 2;
    lockBounds();
    arena(640.0f, 1000.0f);
    place(800.0f, 1150.0f);
    ASSERT_NE(b(), nullptr);
    GM_OBJ_WORK* o = b();
    GM_BOSS3_WORK* w = gmBoss3Body(o);
    ticks(2);
    if (!final) {
      ASSERT_EQ(state(), 1);
      gmBoss3SetState(o, 3);
    }
    gmBoss3Stage(gmObjGet(stage))->hitPoints = 5;
    ASSERT_TRUE(runUntil([&] { return state() == 4; }, 600, "the cycle"));
    // To the middle of the bounds, then the turn-to-face row; the pick follows.
    ASSERT_TRUE(runUntil([&] { return w->motionRow == 3 || w->motionRow == 4; }, 600, "at the middle"));
    gmRandSeed = seedFor(c.r);
    GM_OBJ_WORK* a = arenaObj();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(runUntil([&] { return a->main2 == gmGmkCrusherArenaWait; }, 600, "the pattern"));
    ASSERT_EQ(w->slot, c.slot);
    EXPECT_EQ(gmGmkWork<GM_GMK_CRUSHER_ARENA>(a)->pattern, c.slot);
    const int32_t wait = final ? 150 : 240;
    EXPECT_EQ(w->timer, wait);
    const int32_t pattern = frameCount();
    const int32_t t = gmGmkCrusherPatternTime(c.slot);
    ticks(wait);
    if (c.second) {
      EXPECT_FLOAT_EQ(w->eased.moveFrames, 75.0f);
      EXPECT_FLOAT_EQ(w->eased.moveTarget[0] - w->eased.moveStart[0], 120.0f);
      ticks(75);
      EXPECT_EQ(w->timer, t - 75 - 120 + (final ? 90 : 0));
    } else {
      EXPECT_EQ(w->timer, t - 120);
    }
    ASSERT_TRUE(runUntil([&] { return a->main2 == gmGmkCrusherArenaReleaseWait; }, 1000, "the update"));
    EXPECT_EQ(frameCount() - pattern, t + (c.second || !final ? 120 : 30));
    const int32_t update = frameCount();
    ASSERT_TRUE(runUntil([&] { return a->main2 == nullptr; }, 100, "released"));
    EXPECT_EQ(frameCount() - update, 30);
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(gmBoss3Body(o)->prevState, 4) << "the cycle again";
    release();
    gmBbmRow = -1;
  }
}

TEST_F(Boss3Test, TheWholeFightOutsideTheFinalZone) {
  start();
  seed(3, 5);
  const WideScreenAs narrow(0);
  constexpr float kX = 800.0f, kY = 1150.0f;
  arena(640.0f, 1000.0f);
  route(kX, kY);
  place(kX, kY);
  ASSERT_NE(b(), nullptr);
  GM_OBJ_WORK* o = b();
  GM_BOSS3_WORK* w = gmBoss3Body(o);
  EXPECT_EQ(hp(), 8);
  EXPECT_EQ(gmBossChildCount(gmObjGet(stage)), 2);
  // State 1: facing left, dead, still until the bounds move.
  ticks(200);
  EXPECT_EQ(state(), 1);
  EXPECT_TRUE(left());
  EXPECT_EQ(w->yaw, kGmBoss3YawLeft);
  EXPECT_EQ(w->motionRow, 0);
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  EXPECT_FLOAT_EQ(o->pos.x, kX);
  gmStageStatus |= kGmStBoundsMoving;
  tick();
  gmStageStatus &= ~kGmStBoundsMoving;
  const int32_t waitFrom = frameCount();
  ASSERT_TRUE(runUntil([&] { return w->motionRow == 1; }, 400, "the turn"));
  EXPECT_EQ(frameCount() - waitFrom, 180);
  EXPECT_FALSE(left());
  EXPECT_FALSE(o->moveFlags & kGmMoveNoMoveCb);
  EXPECT_EQ(w->eased.turn, int32_t(uint16_t(kGmBoss3YawRight - kGmBoss3YawLeft)));
  // Out of the widened view: the right bound opens, the route begins.
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 600, "the route"));
  EXPECT_TRUE(gmViewIsOutside(o->pos.x, o->pos.y, 64, 0, 0, 0, 0));
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0x4 0 0 0 0"});
  EXPECT_GE(lines("eff b 4").size(), 1u) << "the jet";
  EXPECT_FALSE(o->flags & kGmObjDefeated);
  // The second marker sends it back: the facing flips with a 60-frame turn.
  ASSERT_TRUE(runUntil([&] { return left(); }, 600, "turned back"));
  EXPECT_LT(o->speed.x, 0.0f);
  EXPECT_FLOAT_EQ(w->eased.turnFrames, 60.0f);
  EXPECT_EQ(uint16_t(w->eased.turnStart + w->eased.turn), kGmBoss3YawLeft);
  EXPECT_LT(w->eased.turn, 0) << "toward smaller angles";
  // The last marker stops it and sets the signal word.
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 600, "the arena entry"));
  EXPECT_EQ(gmBoss3Signal(o), 1);
  EXPECT_EQ(o->move, gmObjMove);
  EXPECT_FALSE(left());
  EXPECT_EQ(w->yaw, kGmBoss3YawRight);
  lockBounds();
  const int32_t entry = frameCount();
  ASSERT_TRUE(runUntil([&] { return left(); }, 400, "the entry turn"));
  EXPECT_EQ(frameCount() - entry, 120) << "in view all along";
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 0.73f);
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, 0.0045f);
  EXPECT_EQ(gmMapViewExtra, 1);
  EXPECT_GE(eventCount("music"), 1) << "the boss song";
  ASSERT_TRUE(runUntil([&] { return w->motionRow == 2; }, 100, "the entry motion"));
  EXPECT_EQ(w->yaw, kGmBoss3YawArena);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(gate(i), nullptr);
    EXPECT_EQ(gate(i)->main2, gmGmkCrusherGateMove) << "gate " << i << " rises";
    EXPECT_TRUE(gmStageObj(gate(i))->stageFlags & 0x4000u);
  }
  const int32_t rowTwo = frameCount();
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 100, "the cycle"));
  EXPECT_EQ(frameCount() - rowTwo, 50) << "row 2's motion";
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(gmStageObj(gate(i))->stageFlags & 0x4000u);
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);
  EXPECT_EQ(gmMapViewExtra, 0);
  // The cycle moves to the middle of the bounds first.
  EXPECT_FLOAT_EQ(w->eased.moveTarget[0], 800.0f);
  // Eight hits.
  GM_OBJ_WORK* pt = part();
  ASSERT_NE(pt, nullptr);
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("hit " + std::to_string(n));
    ASSERT_TRUE(runUntil([&] { return hittable() && state() == 4; }, 3000, "hittable"));
    ASSERT_TRUE(hit());
    if (n == 1) {
      ASSERT_TRUE(runUntil([&] { return gmBossEvents(pt) & kGmBoss3PartSmoke; }, 3, "part smoke"));
      EXPECT_EQ(gmBoss3Part(pt)->row, 2);
      EXPECT_TRUE(gmBossEvents(pt) & kGmBoss3PartReacting);
      ASSERT_TRUE(runUntil([&] { return !(gmBossEvents(pt) & kGmBoss3PartSmoke); }, 200, "smoke stops"));
      EXPECT_FALSE(gmBossEvents(pt) & kGmBoss3PartReacting) << "back on the body's row";
    }
  }
  ASSERT_TRUE(runUntil([&] { return state() == 5; }, 3, "defeat"));
  EXPECT_EQ(gmBoss3Part(pt)->row, 2) << "only the hurt reaction: no Boss3 routine sets the taunt bit";
  const int32_t defeat = frameCount();
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  EXPECT_EQ(arenaObj()->main2, gmGmkCrusherArenaReleaseWait) << "children updated";
  EXPECT_TRUE(o->dispFlags & kGmDispHeld);
  ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss0_03") > 0; }, 400, "the blow"));
  EXPECT_EQ(frameCount() - defeat, 161) << "40 frames, then 120 of explosions";
  EXPECT_GE(eventCount("cue Boss0_02"), 4);
  EXPECT_EQ(events("score 0"), std::vector<std::string>{"score 0 +1000"});
  EXPECT_GE(lines("eff c 8").size(), 1u);
  ASSERT_NE(gmPadVibWork, nullptr);
  EXPECT_EQ(gmPadVibWork->rec[0].strength[0], 0x4000);
  EXPECT_FLOAT_EQ(gmPadVibWork->rec[0].duration, 120.0f);
  const int32_t blow = frameCount();
  ASSERT_TRUE(runUntil([&] { return o->model && (o->model->flags & 0x10000000u); }, 100, "the fade"));
  EXPECT_EQ(frameCount() - blow, 40);
  ASSERT_TRUE(runUntil([&] { return pt->model && pt->model->layerBlendOn; }, 2, "the part fades too"));
  EXPECT_EQ(pt->model->layerBlend[0].mode, 2);
  EXPECT_FLOAT_EQ(pt->model->layerBlend[0].weight, 0.5f);
  EXPECT_EQ(lines("eff b 5").size(), 1u);
  EXPECT_EQ(lines("eff b 3").size(), 1u);
  const int32_t fade = frameCount();
  ASSERT_TRUE(runUntil([&] { return state() == 6; }, 200, "the flight off"));
  EXPECT_EQ(frameCount() - fade, 120);
  EXPECT_EQ(arenaObj()->main2, nullptr) << "children released";
  EXPECT_FALSE(left());
  ASSERT_TRUE(runUntil([&] { return eventCount("limit") == 2; }, 100, "the arena opens"));
  EXPECT_EQ(w->yaw, kGmBoss3YawRight);
  EXPECT_EQ(arenaRec->last >> 8 & 0x1, 1);
  EXPECT_EQ(gate(1)->main2, gmGmkCrusherGateMove) << "the second gate sinks";
  EXPECT_EQ(lines("eff b 1").size(), 1u);
  EXPECT_FLOAT_EQ(o->speed.x, 1.5f);
  EXPECT_FLOAT_EQ(o->speed.y, -0.3f);
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body is removed"));
  EXPECT_TRUE(gmBossEvents(gmObjGet(stage)) & kGmBoss3BodyGone);
  ticks(3);
  ASSERT_NE(gmObjGet(stage), nullptr) << "the stage object stays";
  EXPECT_EQ(gmObjGet(stage)->main2, nullptr);
  EXPECT_EQ(gmBossChildCount(gmObjGet(stage)), 0) << "the part went with the body";
  EXPECT_EQ(states(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(events("limit"), (std::vector<std::string>{"limit 763 0x4 0 0 0 0", "limit 763 0x4 0 0 0 0"}));
}

// The final zone: the stage object spawns only once row 2 is the loaded
// row and no release is pending, and releases the row itself at the end.
// (The row is loaded through the stage hooks' boss slot, as every boss test
// does: the mid-stage loader's own path, gmLoadBbm, resets the model-set
// registry in this world and leaves the stage's own sets unreleased.)
TEST_F(Boss3Test, TheFinalZoneWaitsForItsRowAndEndsTheRowItself) {
  start(kFinalStage);
  lockBounds();
  arena(640.0f, 1000.0f);
  gmBbmRow = 0;
  place(800.0f, 1150.0f);
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr) << "another row is loaded";
  gmBbmRow = 2;
  gmStageStatus |= kGmStBbmReleasing;
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr) << "a release is pending";
  gmStageStatus &= ~kGmStBbmReleasing;
  tick();
  body = gmObjHandle(bodyObj());
  ASSERT_NE(b(), nullptr);
  EXPECT_EQ(hp(), 4);
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 5, "straight to the arena entry"));
  // The entry's 120 frames count only while the body is in view.
  GM_OBJ_WORK* o = b();
  ASSERT_TRUE(runUntil([&] { return gmBoss3Body(o)->timer == 100; }, 100, "counting"));
  const float y = o->pos.y;
  o->pos.y = 400.0f;
  ticks(30);
  EXPECT_EQ(gmBoss3Body(o)->timer, 100);
  o->pos.y = y;
  ASSERT_TRUE(runUntil([&] { return (o->dispFlags & kGmDispMirrorX) != 0; }, 200, "the entry turn"));
  EXPECT_EQ(gmBoss3Body(o)->timer, 0);
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, kyScreen.widescreen ? 1.0f : 0.73f) << "the wide view only on a narrow display";
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 600, "the cycle"));
  EXPECT_EQ(eventCount("music"), 0) << "no boss song in the final zone";
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("hit " + std::to_string(n));
    ASSERT_TRUE(runUntil([&] { return hittable() && state() == 4; }, 3000, "hittable"));
    ASSERT_TRUE(hit());
  }
  ASSERT_TRUE(runUntil([&] { return state() == 6; }, 600, "the flight off"));
  ASSERT_TRUE(runUntil([&] { return lines("eff b 1").size() == 1; }, 100, "the turn done"));
  EXPECT_EQ(eventCount("limit"), 0) << "no opening outside the stage object's";
  EXPECT_EQ(arenaRec->last >> 8 & 0x1, 0);
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body leaves"));
  ASSERT_TRUE(runUntil([&] { return gmObjGet(stage) == nullptr; }, 10, "the stage object ends"));
  EXPECT_EQ(lastRec().x, 255) << "destroyed for good: the record is not given back";
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 2"});
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0xe 0 0 0 0"});
  EXPECT_EQ(arenaRec->last >> 8 & 0x1, 1);
  EXPECT_EQ(gate(1)->main2, gmGmkCrusherGateMove) << "the second gate opens";
  EXPECT_EQ(states(), (std::vector<int32_t>{3, 4, 5, 6}));
  EXPECT_EQ(gmBoss3Models, nullptr);
  EXPECT_TRUE(runUntil([] { return gmBbmRow == -1; }, 600, "row 2 released"));
}

}  // namespace
}  // namespace bosstest
