// The corner springs (148, 149) in the gimmick world: the throw from the
// lead's speed, the remembered throw of the launch motions shared by every
// spring for 60 frames, and the partner passing through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/machinery/gmGmkSpring.h"
#include "game/manager/play/gmPadVib.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkSpringTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gmGmkSpringMemoryReset();
  }
  void TearDown() override {
    gmGmkSpringMemoryReset();
    GmkWorld::TearDown();
  }
  // The spring's contact with the player's touch box, as the hit pass makes it.
  void touch(GM_OBJ_WORK* spring, GM_PLY_WORK* p) {
    gmGmkSpringHit(&gmStageObj(spring)->box[2], &p->box[kGmPlyBoxTouch]);
  }
  GM_OBJ_WORK* springAt(uint16_t type, float x) { return spawn(GmkRec{.type = type, .x = x}); }
};

TEST_F(GmkSpringTest, ThrowIsAtLeastAsFastAsTheLeadRan) {
  begin(31);
  struct Case {
    const char* name;
    uint16_t type;
    float speedX;
    int32_t motion;
    std::string launch;
  };
  const Case cases[] = {
      {"standing still", 148, 0.0f, 0, "ply launch 0 4 -4 1"},
      {"running at 10: capped at 8", 148, 10.0f, 0, "ply launch 0 8 -4 1"},
      {"running left at 5", 148, -5.0f, 0, "ply launch 0 5.625 -4 1"},
      {"left spring", 149, 5.0f, 0, "ply launch 0 -5.625 -4 1"},
      {"launch motion 39", 148, 9.0f, 39, "ply launch 0 4 -4 1"},
      {"launch motion 40, left spring", 149, 0.0f, 40, "ply launch 0 -8 -8 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmGmkSpringMemoryReset();
    GM_OBJ_WORK* s = springAt(c.type, 600.0f);
    ASSERT_NE(s, nullptr);
    ply[0]->obj.speed.x = c.speedX;
    ply[0]->motion = c.motion;
    restart();
    touch(s, ply[0]);
    EXPECT_EQ(lines("ply "), (std::vector<std::string>{"ply switchState 0 115", c.launch}));
    EXPECT_EQ(cues(), std::vector<std::string>{"Spring"});
    EXPECT_EQ(gmPadVibWork->rec[0].priority, 8192);
    EXPECT_FALSE(gmStageObj(s)->box[2].flags & (kGmHitWasHit | kGmHitTouched | kGmHitContact))
        << "ready for the next contact";
    EXPECT_EQ(gmGmkSpringMemoryTimer, c.motion ? 60 : 0);
    gmPadVibWork->rec[0].priority = 0;
    kill(gmObjHandle(s));
  }
  ply[0]->motion = 0;
}

// A remembered throw is reused by every spring within 60 frames, with each
// spring's own sign; the spring hit last counts the memory down.
TEST_F(GmkSpringTest, RememberedThrowChainsAcrossSpringsFor60Frames) {
  begin(31);
  GM_OBJ_WORK* right = springAt(148, 600.0f);
  GM_OBJ_WORK* left = springAt(149, 640.0f);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(left, nullptr);
  ply[0]->motion = 40;
  restart();
  touch(right, ply[0]);
  EXPECT_EQ(gmGmkSpringMemoryCounter(right), 61);
  ply[0]->motion = 0;
  ply[0]->obj.speed.x = 0.0f;
  for (int i = 0; i < 10; ++i) {
    gmGmkSpringMemoryStep(right);
    gmGmkSpringMemoryStep(left);
  }
  EXPECT_EQ(gmGmkSpringMemoryTimer, 50);
  touch(left, ply[0]);
  EXPECT_EQ(gmGmkSpringMemoryTimer, 60) << "a reused throw restarts the memory";
  gmGmkSpringMemoryStep(right);
  EXPECT_EQ(gmGmkSpringMemoryCounter(right), 0) << "the other spring took over";
  for (int i = 0; i < 60; ++i) {
    gmGmkSpringMemoryStep(right);
    gmGmkSpringMemoryStep(left);
  }
  EXPECT_EQ(gmGmkSpringMemoryTimer, 0);
  EXPECT_FLOAT_EQ(gmGmkSpringMemoryVx, 0.0f);
  ply[0]->obj.speed.x = 0.0f;
  touch(left, ply[0]);
  EXPECT_EQ(lines("ply launch"), (std::vector<std::string>{"ply launch 0 8 -8 1", "ply launch 0 -8 -8 1",
                                                           "ply launch 0 -4 -4 1"}));
  kill(gmObjHandle(right));
  kill(gmObjHandle(left));
}

// Only the lead is thrown; the partner touching the spring changes nothing.
TEST_F(GmkSpringTest, PartnerPassesThrough) {
  GmkRow row;
  row.rec.type = 148;
  row.rec.x = 600.0f;
  row.frames = 6;
  row.setup = [](GmkWorld& w) {
    w.put(0, 300.0f);
    w.put(1, 604.0f);
  };
  row.expect = [](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(w.lines("ply ").empty());
    EXPECT_TRUE(w.cues().empty());
    EXPECT_EQ(gmGmkSpringMemoryTimer, 0);
  };
  kill(run(row));
}

// Through the hit pass: the lead standing in the corner is thrown once it
// touches.
TEST_F(GmkSpringTest, LeadTouchingTheCornerIsThrown) {
  GmkRow row;
  row.stage = 31;
  row.rec.type = 149;
  row.rec.x = 600.0f;
  row.frames = 4;
  row.setup = [](GmkWorld& w) { w.put(0, 596.0f); };
  row.script = [](GmkWorld& w, int, GM_OBJ_WORK*) {
    if (!w.lines("ply launch").empty()) w.put(0, 300.0f);
  };
  row.expect = [](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    // The hit pass tests last frame's boxes: the first throw is the one that
    // counts, before the lead was taken away.
    const std::vector<std::string> launches = w.lines("ply launch");
    ASSERT_FALSE(launches.empty());
    EXPECT_EQ(launches.front(), "ply launch 0 -4 -4 1");
  };
  kill(run(row));
}

}  // namespace
}  // namespace gmktest
