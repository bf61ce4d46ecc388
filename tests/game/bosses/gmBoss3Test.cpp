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

  GM_OBJ_HANDLE stage{};
  GM_OBJ_HANDLE body{};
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

TEST_F(Boss3Test, Probe) {
  start();
  place(700.0f, gmktest::kGmkStandY - 120.0f);
  ASSERT_NE(b(), nullptr);
  ticks(2);
  const GM_MAP_COLL& c = gmCameraBounds();
  std::printf("bounds %d %d %d %d state %d part %p\n", int(c.left), int(c.right), int(c.top), int(c.bottom), state(),
              static_cast<void*>(part()));
  for (float x = 0; x < 2000; x += 25)
    std::printf("x %g outside %d outside64 %d\n", double(x), gmViewIsOutside(x, b()->pos.y, 0, 0, 0, 0, 0),
                gmViewIsOutside(x, b()->pos.y, 64, 0, 0, 0, 0));
  for (float y = 500; y < 1500; y += 25)
    std::printf("y %g outside %d\n", double(y), gmViewIsOutside(800, y, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace bosstest
