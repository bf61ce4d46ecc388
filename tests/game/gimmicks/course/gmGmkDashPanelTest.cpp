// Dash panels in the gimmick world: variants by stage group, the touch box
// of each group, who is accepted, and the boost once per contact for each
// player.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/course/gmGmkDashPanel.h"
#include "game/manager/base/gmDepth.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkDashPanelTest = GmkWorld;

// Each case makes one panel and reads its fields straight after the spawn, without stepping a
// frame. The world carries over between cases, so a case relies on the one before it having killed
// its panel.
TEST_F(GmkDashPanelTest, VariantsAnglesAndBoxesByStageGroup) {
  struct Case {
    int stage;
    uint16_t type;
    int32_t variant;  // -1: nothing made
    uint16_t angleY, angleZ;
  };
  // Below stage 28 the types 511 to 514 give variants 0 to 3 and 700 to 703 give 4 to 7; from 28
  // on, 93 gives 0 and 96 gives 3. A type from the other group makes nothing, as with 93 on stage
  // 4 or 702 on stage 28.
  const Case cases[] = {
      {4, 511, 0, 0, 0},       {4, 512, 1, 0x8000, 0},      {4, 514, 3, 0x8000, 0x4000}, {4, 700, 4, 0x8000, 0xC000},
      {4, 703, 7, 0, 0x8000},  {4, 93, -1, 0, 0},           {28, 93, 0, 0, 0},           {28, 96, 3, 0x8000, 0x4000},
      {28, 511, -1, 0, 0},     {28, 702, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " stage " + std::to_string(c.stage));
    // Begins a new world only when the stage differs, so consecutive cases on one stage share it.
    // The first case has nothing to end.
    if (!started || gmStageNo != c.stage) {
      if (started) end();
      begin(c.stage);
    }
    GM_OBJ_WORK* o = spawn(GmkRec{.type = c.type, .x = 600.0f});
    ASSERT_EQ(o != nullptr, c.variant >= 0);
    if (!o) continue;
    EXPECT_EQ(o->word[1].i, c.variant);
    EXPECT_EQ(o->angle[0], 0);
    EXPECT_EQ(o->angle[1], c.angleY);
    EXPECT_EQ(o->angle[2], c.angleZ);
    const GM_HIT_BOX& b = gmStageObj(o)->box[2];
    // Half the side of the touch box: 16 gives -16 to 16 on stage 4, 8 gives -8 to 8 on stage 28.
    const int16_t half = c.stage >= 28 ? 8 : 16;
    EXPECT_EQ(b.xMin, -half);
    EXPECT_EQ(b.yMax, half);
    EXPECT_TRUE(b.flags & kGmHitOnce);
    EXPECT_FALSE(gmStageObj(o)->box[0].flags & kGmHitActive);
    EXPECT_EQ(o->collide != nullptr, c.stage < 28) << "both players' groups meet it below 28";
    EXPECT_FLOAT_EQ(o->pos.z, gmDepthEntry(c.stage >= 28 ? 2 : 25));
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkDashPanelTest, AcceptsGroundedPlayersAndWaterRunners) {
  begin(4);
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 511, .x = 600.0f});
  ASSERT_NE(o, nullptr);
  // Points into the panel's own work, so it must not be used after the kill at the end.
  GM_HIT_BOX* own = &gmStageObj(o)->box[2];
  struct Case {
    const char* name;
    bool ground;
    int32_t state;
    int want;
  };
  const Case cases[] = {
      {"on the ground", true, 0, 1},
      {"in the air", false, 17, 0},
      {"running on water", false, 29, 1},
      {"running on water, second form", false, 56, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_PLY_WORK* p = ply[0];
    p->state = c.state;
    // Changes the ground bit alone; the player's other move flags carry over from case to case.
    p->obj.moveFlags = c.ground ? (p->obj.moveFlags | kGmMoveGround) : (p->obj.moveFlags & ~kGmMoveGround);
    EXPECT_EQ(gmGmkDashPanelAccept(own, &p->box[kGmPlyBoxTouch]), c.want);
  }
  GM_HIT_BOX stray{};
  EXPECT_EQ(gmGmkDashPanelAccept(own, &stray), 0) << "no owner";
  stray.owner = o;
  EXPECT_EQ(gmGmkDashPanelAccept(own, &stray), 0) << "not a player";
  // A water runner is put on the ground and boosted.
  restart();
  // With the ground bit cleared and state 29, only the touch itself can set the bit that is
  // checked next.
  ply[0]->state = 29;
  ply[0]->obj.moveFlags &= ~kGmMoveGround;
  gmGmkDashPanelTouch(own, &ply[0]->box[kGmPlyBoxTouch]);
  EXPECT_TRUE(ply[0]->obj.moveFlags & kGmMoveGround);
  // Slot 0, then the panel's variant, which is 0 for type 511.
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply dashPanelBoost 0 0"});
  EXPECT_EQ(cues(), std::vector<std::string>{"DashPanel"});
  ply[0]->state = 0;
  kill(gmObjHandle(o));
}

// Both players standing on one panel are each boosted once in the same
// frame, and not again while the contact lasts.
TEST_F(GmkDashPanelTest, EachPlayerIsBoostedOncePerContact) {
  GmkRow row;
  // Type 702 is variant 6, the second number in both boost lines below.
  row.rec.type = 702;
  row.rec.x = 600.0f;
  row.frames = 12;
  row.setup = [](GmkWorld& w) {
    for (int s = 0; s < 2; ++s) {
      // The players stand at 600 and 602, both well inside the panel's 16-unit half width.
      w.put(s, 600.0f + 2.0f * float(s));
      w.ply[s]->obj.moveFlags |= kGmMoveGround;
    }
  };
  row.expect = [](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    std::vector<std::string> boosts = w.lines("ply dashPanelBoost");
    // Sorted so that the check does not depend on which player is boosted first.
    std::sort(boosts.begin(), boosts.end());
    EXPECT_EQ(boosts, (std::vector<std::string>{"ply dashPanelBoost 0 6", "ply dashPanelBoost 1 6"}));
    EXPECT_EQ(w.cues(), (std::vector<std::string>{"DashPanel", "DashPanel"}));
    for (int s = 0; s < 2; ++s) w.ply[s]->state = 0;
  };
  kill(run(row));
}

}  // namespace
}  // namespace gmktest
