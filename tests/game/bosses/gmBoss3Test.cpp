// Boss3 in the boss test world: row 2's load and release through the stage
// hooks, the slot pick and the slot moves, the moves and turns, the route
// move, the damage rules, the part, and the whole fight in and outside the
// final zone with the crusher arena and a route of path markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyScreen.h"
#include "game/bosses/gmBoss3.h"
#include "game/bosses/gmBossNodePlace.h"
#include "game/gimmicks/gmGmkBossMarker.h"
#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkCrusher.h"
#include "game/manager/gmGameCamera.h"
#include "game/manager/gmGameFlow.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmMap.h"
#include "game/manager/gmPadVib.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/gmPlyState.h"
#include "tests/support/gmBoss3Fixture.h"
#include "tests/support/gmBossWorld.h"

namespace bosstest {
namespace {

// Drives Boss3 frame by frame and checks what the game leaves behind: object flags, yaw, speeds,
// camera values and recorded event lines. start() must come first, because it loads and builds row
// 2's models; arena() and route() then put down what the boss flies through, and place() spawns
// the stage object and, a tick later, looks up the body it owns. Objects are kept as handles and
// resolved on each use, so the accessors report a removed boss as null or -1. release() undoes the
// load and runs from TearDown unless a test has already released row 2 itself.
constexpr int kBoss3Stage = 11;  // row 2's stage; its boss archive path takes the Boss3 archive
constexpr int kFinalStage = 16;

class Boss3Test : public BossWorld {
 protected:
  // Stage `stage` with row 2 loaded through the stage hooks' boss slot, and
  // built.
  void start(int stage = kBoss3Stage) {
    // The parameter hides the member handle of the same name, so stage is the stage number
    // throughout this method.
    bossStage(stage, boss3Archive());
    ASSERT_TRUE(started);
    gmBossRowLoad(2);
    ASSERT_NE(gmBoss3Models, nullptr);
    ASSERT_TRUE(runUntil([] { return gmModelSetBuild() == 1; }, 400, "row 2 built"));
    for (GM_PLY_WORK* p : ply)
      if (p) p->box[kGmPlyBoxBody].resistance = INT16_MAX;
    // The players are parked before the recorders restart, so what the load and build recorded
    // stays out of the lists that the tests compare in full.
    away();
    restartRecorders();
  }
  // The order matters: objects still drawing with row 2's models are killed and given three frames
  // to go before the row is released. The release itself takes several frames, so it is polled
  // until it reports 1.
  void release() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    ticks(3);
    gmBossRowRelease(2);
    runUntil([] { return gmModelSetRelease() == 1; }, 400, "row 2 released");
  }
  void TearDown() override {
    // gmBossRowRelease clears gmBoss3Models, so a test that released the row itself is not
    // released a second time. This has to run while the world still stands, before the base
    // TearDown.
    if (started && gmBoss3Models) release();
    // The boss raises this global during its arena entry, and a test that stops midway would leave
    // it at 1 for the next one.
    gmMapViewExtra = 0;
    BossWorld::TearDown();
  }
  // The stage object placed from a layout record at (x, y).
  void place(float x, float y) {
    stage = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmBoss3StageType, .x = x, .y = y}));
    // The column is sampled while frames run, so it goes through b() each time instead of keeping
    // a pointer. With no body it prints s-1 and zeros, while hp still comes from the stage object.
    // states() parses the leading "s" number, so that field must stay first.
    traceColumn("b3", [this] {
      GM_OBJ_WORK* o = b();
      char t[160];
      std::snprintf(t, sizeof t, "s%d hp%d st%x t%d r%d x%.1f y%.1f yaw%x", state(), hp(), o ? gmBossStatus(o) : 0u,
                    o ? gmBoss3Body(o)->timer : 0, o ? gmBoss3Body(o)->motionRow : -1, o ? double(o->pos.x) : 0.0,
                    o ? double(o->pos.y) : 0.0, o ? unsigned(gmBoss3Body(o)->yaw) : 0u);
      return std::string(t);
    });
    // The body is looked up after one frame has run, through the handle in the stage object's
    // work.
    tick();
    body = gmObjHandle(bodyObj());
  }
  GM_OBJ_WORK* bodyObj() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmObjGet(gmBoss3Stage(s)->body) : nullptr;
  }
  GM_OBJ_WORK* b() const { return gmObjGet(body); }
  // Reached through the body, so this is null once the body is gone, even if the part is still
  // alive for a frame or two.
  GM_OBJ_WORK* part() const { return b() ? gmObjGet(gmBoss3Body(b())->motionObj[1]) : nullptr; }
  int32_t state() const { return b() ? gmBoss3Body(b())->state : -1; }
  // The hit points belong to the stage object and not to the body, so they can be read after the
  // body has been removed.
  int32_t hp() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmBoss3Stage(s)->hitPoints : -1;
  }
  // Switches off player 1's attack box and moves both players left of the arena, so that no attack
  // is left running between two hits.
  void away() {
    if (ply[0]) gmPlyAttackBoxOff(ply[0]);
    put(0, 300.0f);
    put(1, 260.0f);
  }
  // A hit can land when the hurt box is active and not disabled, and the body is neither defeated
  // nor still in its damaged state.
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
    // The collision pass runs inside the frames, so the point is lost some ticks after the attack
    // is set up; three frames are allowed. The players are parked again whether or not it landed.
    const bool landed = runUntil([&] { return hp() < before; }, 3, "hit");
    away();
    return landed;
  }
  // States the trace went through, repeats folded.
  std::vector<int32_t> states() const {
    std::vector<int32_t> out;
    for (const std::string& row : trace()) {
      // The number starts four characters on, right after "b3=s", and atoi stops at the following
      // space. Values of 0 and below are dropped, so rows with s-1, s1, s1, s2 give {1, 2}.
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
    // Must be taken right after the spawn, before route() or place() adds further records. The
    // fight reads this record again at the end to see what the arena stored in it.
    arenaRec = &lastRec();
  }
  void route(float x, float y) {
    spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkBossPathMarkerType), .x = x, .y = y, .p = {10, 0, 30, 0}});
    // The bytes are unsigned, so -12 is stored as 244. The first byte is the one that differs from
    // the first marker's, where it is 10.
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
    // The middle of these bounds is (512 + 1088) / 2 = 800, the x that the fight later expects as
    // the first move target.
    gmCameraBounds().left = 512;
    gmCameraBounds().right = 1088;
  }
  // Also false when there is no body, so a false result alone does not prove that it faces right.
  bool left() const { return b() && (b()->dispFlags & kGmDispMirrorX); }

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
  // Kept before the release, which sets gmBoss3Models to null; the new release row is compared
  // with it below.
  GM_MODEL* set = gmBoss3Models;
  const int32_t rows = gmModelSetRows();
  // The same steps as release(), written out so that the slots and the release row can be checked
  // between the release call and its completion.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
  ticks(3);
  gmBossRowRelease(2);
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 2"});
  EXPECT_EQ(gmBoss3Models, nullptr);
  EXPECT_EQ(gmResSlot(kGmBoss3BodyMotionSlot)->data, nullptr);
  EXPECT_EQ(gmResSlot(kGmBoss3PartMotionSlot)->data, nullptr);
  ASSERT_EQ(gmModelSetRows(), rows + 1) << "one release row";
  // The release is queued as a new last row that takes over the model set, with a count of 2 for
  // its models.
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->models, set);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->state, kGmSetRelease);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->count, 2);
  EXPECT_TRUE(runUntil([] { return gmModelSetRelease() == 1; }, 400, "released"));
}

TEST_F(Boss3Test, TheWholeFightOutsideTheFinalZone) {
  start();
  // Fixes the random numbers, so the boss makes the same choices on each run and the frame counts
  // below hold.
  seed(3, 5);
  const int32_t wide = kyScreen.widescreen;
  kyScreen.widescreen = 0;
  constexpr float kX = 800.0f, kY = 1150.0f;
  arena(640.0f, 1000.0f);
  route(kX, kY);
  place(kX, kY);
  ASSERT_NE(b(), nullptr);
  // These raw pointers are good until the body is removed near the end; from there on the test
  // goes through the handles.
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
  // The flag is up for a single frame, which is enough to start the 180-frame wait. The count
  // starts after that frame.
  gmStageStatus |= kGmStBoundsMoving;
  tick();
  gmStageStatus &= ~kGmStBoundsMoving;
  const int32_t waitFrom = frameCount();
  ASSERT_TRUE(runUntil([&] { return w->motionRow == 1; }, 400, "the turn"));
  EXPECT_EQ(frameCount() - waitFrom, 180);
  EXPECT_FALSE(left());
  EXPECT_FALSE(o->moveFlags & kGmMoveNoMoveCb);
  // The turn is stored as a positive 16-bit difference, so it runs toward larger angles: a
  // difference of -0x4000 would be kept as 0xC000. The later turn back is negative instead.
  EXPECT_EQ(w->turn, int32_t(uint16_t(kGmBoss3YawRight - kGmBoss3YawLeft)));
  // Out of the widened view: the right bound opens, the route begins.
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 600, "the route"));
  EXPECT_TRUE(gmViewIsOutside(o->pos.x, o->pos.y, 64, 0, 0, 0, 0));
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0x4 0 0 0 0"});
  EXPECT_GE(lines("eff b 4").size(), 1u) << "the jet";
  EXPECT_FALSE(o->flags & kGmObjDefeated);
  // The second marker sends it back: the facing flips with a 60-frame turn.
  ASSERT_TRUE(runUntil([&] { return left(); }, 600, "turned back"));
  EXPECT_LT(o->speed.x, 0.0f);
  EXPECT_FLOAT_EQ(w->turnFrames, 60.0f);
  EXPECT_EQ(uint16_t(w->turnStart + w->turn), kGmBoss3YawLeft);
  EXPECT_LT(w->turn, 0) << "toward smaller angles";
  // The last marker stops it and sets the signal word.
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 600, "the arena entry"));
  EXPECT_EQ(gmBoss3Signal(o), 1);
  EXPECT_EQ(o->move, gmObjMove);
  EXPECT_FALSE(left());
  EXPECT_EQ(w->yaw, kGmBoss3YawRight);
  // Set before another frame runs, because no camera limit closes on the arena here and the cycle
  // takes its first target from these bounds.
  lockBounds();
  const int32_t entry = frameCount();
  ASSERT_TRUE(runUntil([&] { return left(); }, 400, "the entry turn"));
  EXPECT_EQ(frameCount() - entry, 120) << "in view all along";
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 0.73f);
  // At this step, going from 1.0 to 0.73 takes 0.27 / 0.0045 = 60 steps.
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
  // The bit was set while the gates rose and is cleared by the time the cycle starts.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(gmStageObj(gate(i))->stageFlags & 0x4000u);
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);
  EXPECT_EQ(gmMapViewExtra, 0);
  // The cycle moves to the middle of the bounds first.
  EXPECT_FLOAT_EQ(w->moveTarget[0], 800.0f);
  // Eight hits.
  GM_OBJ_WORK* pt = part();
  ASSERT_NE(pt, nullptr);
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("hit " + std::to_string(n));
    // The state is checked as well as the hurt box, and the long limit allows for the boss
    // finishing its moves and its damaged time between hits.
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
  const int32_t defeat = frameCount();
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  EXPECT_EQ(arenaObj()->main2, gmGmkCrusherArenaReleaseWait) << "children updated";
  EXPECT_TRUE(o->dispFlags & kGmDispHeld);
  ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss0_03") > 0; }, 400, "the blow"));
  // The blow comes one frame after the two waits: 40 + 120 + 1 = 161.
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
  // The limit event from the start of the route is still in the record, so the arena's own is the
  // second.
  ASSERT_TRUE(runUntil([&] { return eventCount("limit") == 2; }, 100, "the arena opens"));
  EXPECT_EQ(w->yaw, kGmBoss3YawRight);
  // The shift binds before the mask, so this tests bit 8 of the record's stored word.
  EXPECT_EQ(arenaRec->last >> 8 & 0x1, 1);
  EXPECT_EQ(gate(1)->main2, gmGmkCrusherGateMove) << "the second gate sinks";
  EXPECT_EQ(lines("eff b 1").size(), 1u);
  EXPECT_FLOAT_EQ(o->speed.x, 1.5f);
  EXPECT_FLOAT_EQ(o->speed.y, -0.3f);
  // Seen through the handle, which resolves to null once the object is gone; o, w and pt must not
  // be used after this.
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body is removed"));
  EXPECT_TRUE(gmBossEvents(gmObjGet(stage)) & kGmBoss3BodyGone);
  ticks(3);
  ASSERT_NE(gmObjGet(stage), nullptr) << "the stage object stays";
  EXPECT_EQ(gmObjGet(stage)->main2, nullptr);
  EXPECT_EQ(gmBossChildCount(gmObjGet(stage)), 0) << "the part went with the body";
  EXPECT_EQ(states(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(events("limit"), (std::vector<std::string>{"limit 763 0x4 0 0 0 0", "limit 763 0x4 0 0 0 0"}));
  kyScreen.widescreen = wide;
}

}  // namespace
}  // namespace bosstest
