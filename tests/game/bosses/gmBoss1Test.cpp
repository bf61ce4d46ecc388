// Boss1 in the boss test world: row 0's load and release through the
// mid-stage loader, the whole fight, the hit lockouts, the movement routines
// and the parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bosses/gmBoss1.h"
#include "game/manager/gmGameFlow.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmSound.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "tests/support/gmBoss1Fixture.h"
#include "tests/support/gmBossWorld.h"

namespace bosstest {
namespace {

class Boss1Test : public BossWorld {
 protected:
  // Stage `stage` with row 0 loaded (its boss archive the Boss1 archive) by
  // the row's load function through the stage hooks' boss slot, and built.
  // (The mid-stage loader, gmLoadBbm, reads the same archive as stage 3's; its
  // own files are the game manager's.)
  void start(int stage = 3) {
    bossStage(stage, boss1Archive());
    ASSERT_TRUE(started);
    gmBossRowLoad(0);
    ASSERT_NE(gmBoss1ModelSet, nullptr);
    ASSERT_TRUE(runUntil([] { return gmModelSetBuild() == 1 && gmEffBankLoadPoll() == 1; }, 400, "row 0 built"));
    // The players take no harm from the boss's attacks unless a test says so.
    for (GM_PLY_WORK* p : ply)
      if (p) p->box[kGmPlyBoxBody].resistance = INT16_MAX;
    restartRecorders();
  }
  // The fight's objects end, then row 0 is released and its set and bank
  // given back.
  void release() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    ticks(3);
    gmBossRowRelease(0);
    runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "row 0 released");
  }
  // The stage object placed from a layout record at (x, y), its body spawned.
  GM_OBJ_HANDLE place(float x = 400.0f, float y = 100.0f) {
    stage = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmBoss1StageType, .x = x, .y = y}));
    traceColumn("b1", [this] {
      GM_OBJ_WORK* b = bodyObj();
      GM_OBJ_WORK* s = gmObjGet(stage);
      char t[96];
      std::snprintf(t, sizeof t, "s%d hp%d st%x", b ? gmBoss1Body(b)->state : -1,
                    s ? gmBoss1Stage(s)->hitPoints : -1, b ? gmBossStatus(b) : 0u);
      return std::string(t);
    });
    tick();
    body = gmObjHandle(bodyObj());
    return stage;
  }
  GM_OBJ_WORK* bodyObj() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmObjGet(gmBoss1Stage(s)->body) : nullptr;
  }
  int32_t state() const {
    GM_OBJ_WORK* b = gmObjGet(body);
    return b ? gmBoss1Body(b)->state : -1;
  }
  int32_t hp() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmBoss1Stage(s)->hitPoints : -1;
  }
  // The body can be hit now: a hurt state, its box on, not in the jump.
  bool hittable() const {
    GM_OBJ_WORK* b = gmObjGet(body);
    if (!b) return false;
    const GM_BOSS1_BODY_WORK* w = gmBoss1Body(b);
    const uint32_t box = w->so.box[0].flags;
    return (w->state >= 3 && w->state <= 5) && (box & kGmHitActive) && !(box & kGmHitDisabled) &&
           !(b->flags & kGmObjDefeated) && !(gmBossStatus(b) & kGmBoss1NoHurt) && w->hurtLock == 0;
  }
  // One hit from above on the body's hurt box; true when it cost a point.
  bool hit() {
    const int32_t before = hp();
    GM_OBJ_WORK* b = gmObjGet(body);
    if (!b) return false;
    attack(0, &gmStageObj(b)->box[0], BossSide::Above);
    const bool landed = runUntil([&] { return hp() < before; }, 3, "hit");
    away();
    return landed;
  }
  // Player 1 out of the way, its attack box off.
  void away() {
    gmPlyAttackBoxOff(ply[0]);
    put(0, 2400.0f);
  }
  // The entrance's wait for the bounds: they start moving, then stop.
  void boundsMove() {
    gmStageFlags |= kGmStBoundsMoving;
    ticks(2);
    gmStageFlags &= ~kGmStBoundsMoving;
  }
  // States the trace went through, repeats folded.
  std::vector<int32_t> states() const {
    std::vector<int32_t> out;
    for (const std::string& row : trace()) {
      const size_t at = row.find("b1=s");
      if (at == std::string::npos) continue;
      const int32_t s = std::atoi(row.c_str() + at + 4);
      if (s > 0 && (out.empty() || out.back() != s)) out.push_back(s);
    }
    return out;
  }

  void TearDown() override {
    if (started && gmBoss1ModelSet) release();
    BossWorld::TearDown();
  }

  GM_OBJ_HANDLE stage{};
  GM_OBJ_HANDLE body{};
};

TEST_F(Boss1Test, Row0LoadsItsSlotsAndTexturesAndReleasesThem) {
  start();
  const auto* archive = static_cast<KY_ARCHIVE*>(gmStageBossArchive());
  ASSERT_NE(archive, nullptr);
  for (int32_t slot = kGmBoss1BodyMotionSlot; slot <= kGmBoss1ShockFinalSlot; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(gmResSlot(slot)->data, kyArchiveEntry(archive, uint32_t(slot - kGmBoss1BodyMotionSlot + 2), nullptr));
  }
  EXPECT_EQ(gmResSlot(kGmBoss1TexBundleSlot)->data, kyArchiveEntry(archive, 8, nullptr));
  EXPECT_NE(gmResSlot(kGmBoss1TexListSlot)->data, nullptr);
  GM_MODEL* set = gmBoss1ModelSet;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
  ticks(3);
  gmBossRowRelease(0);
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 0"});
  EXPECT_EQ(gmBoss1ModelSet, nullptr);
  for (int32_t slot = kGmBoss1BodyMotionSlot; slot <= kGmBoss1ShockFinalSlot; ++slot) {
    EXPECT_EQ(gmResSlot(slot)->data, nullptr) << slot;
  }
  ASSERT_GE(gmModelSetRows(), 1);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->models, set);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->state, kGmSetRelease);
  EXPECT_TRUE(runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "released"));
  EXPECT_EQ(gmResSlot(kGmBoss1TexListSlot)->data, nullptr);
}

TEST_F(Boss1Test, TheWholeFightOutsideTheFinalZone) {
  start();
  seed(3, 5);
  // The arena's bounds, 640 wide.
  gmCameraBounds().right = gmCameraBounds().left + 640;
  place();
  int32_t attackFrame = -1;
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 5, "entrance"));
  const float left = float(gmCameraBounds().left);
  ticks(5);
  EXPECT_FLOAT_EQ(b->pos.y, -60.0f) << "waits for the bounds";
  boundsMove();
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 800, "pose"));
  EXPECT_FLOAT_EQ(b->pos.x, left + 192.0f);
  EXPECT_FLOAT_EQ(b->pos.y, 174.0f);
  EXPECT_EQ(events("cue Boss1_01").size(), 1u);
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 800, "sway"));
  EXPECT_FLOAT_EQ(gmBoss1Body(b)->swayAnchor, left + 144.0f + (b->dispFlags & kGmDispMirrorX ? 96.0f : 0.0f));
  for (int n = 8; n > 0; --n) {
    SCOPED_TRACE("hit " + std::to_string(9 - n));
    ASSERT_TRUE(runUntil([&] { return hittable(); }, 800, "hittable"));
    ASSERT_TRUE(hit());
    if (n == 4) {
      ASSERT_TRUE(runUntil([&] { return state() == 5; }, 400, "jump attacks"));
      attackFrame = frameCount();
      // A whole jump before the next hits.
      ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss1_05") > 0; }, 600, "landing"));
    }
  }
  ASSERT_TRUE(runUntil([&] { return state() == 7; }, 5, "defeat"));
  const int32_t defeatFrame = frameCount();
  ASSERT_TRUE(runUntil([&] { return state() == 8; }, 400, "exit"));
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body leaves"));
  EXPECT_NE(gmObjGet(stage), nullptr) << "the stage object stays";
  const std::vector<int32_t> seen = states();
  const std::vector<int32_t> order = {1, 2, 3, 4, 5, 7, 8};
  EXPECT_EQ(seen, order);
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  // The boss song comes in once, with state 5; the stage song comes back
  // after the defeat.
  std::vector<int32_t> songs;
  for (const BossEvent& e : eventLog())
    if (e.text == "music change") songs.push_back(e.frame);
  ASSERT_GE(songs.size(), 1u);
  EXPECT_EQ(songs[0], attackFrame);
  if (songs.size() > 1) {
    EXPECT_GT(songs[1], defeatFrame);
  }

  EXPECT_GE(eventCount("cue Boss1_02"), 1);
  EXPECT_GE(eventCount("cue Boss1_03"), 3);
  EXPECT_GE(eventCount("cue Boss1_04"), 1);
  EXPECT_GE(eventCount("cue Boss1_05"), 1);
  EXPECT_EQ(eventCount("cue Boss0_03"), 1);
  EXPECT_EQ(eventCount("cue Boss0_02"), 11) << "eleven explosions";
  EXPECT_EQ(events("score 0"), std::vector<std::string>{"score 0 +1000"});
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0x4 0 0 0 0"});
}

}  // namespace
}  // namespace bosstest
