// The goal panel in the gimmick test world: who can end the act, what the
// touch does to the stage, the players, the camera and the scroll bounds,
// and the spin and hold that lead to the act-cleared flag.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkGoalPanel.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kPanelX = 1000.0f;
constexpr uint32_t kStCleared = 0x4;

GmkRec panelRec(uint16_t type = kGmGmkGoalPanelType) {
  GmkRec r;
  r.type = type;
  r.x = kPanelX;
  return r;
}

class GmkGoalPanelTest : public GmkWorld {
 protected:
  void TearDown() override {
    gmOnlinePlay = 0;
    GmkWorld::TearDown();
  }
  // Runs frames until the act-cleared flag is set (at most n); the count.
  static int framesUntilCleared(int n) {
    for (int i = 1; i <= n; ++i) {
      step();
      if (gmStageFlags & kStCleared) return i;
    }
    return -1;
  }
};

TEST_F(GmkGoalPanelTest, WhoEndsTheAct) {
  struct Case {
    const char* what;
    bool online;
    float leadX, partnerX;
    uint32_t leadFlags, partnerFlags;
    int winner;  // -1 none
  };
  // The players stay side by side: the world's partner walks after a lead
  // put far from it, which these cases do not need.
  const Case cases[] = {
      {"lead exactly at the panel", false, kPanelX, kPanelX, 0, 0, -1},
      {"lead past", false, kPanelX + 1, kPanelX, 0, 0, 0},
      {"partner past offline", false, kPanelX, kPanelX + 1, 0, 0, -1},
      {"partner past online", true, kPanelX, kPanelX + 1, 0, 0, 1},
      {"both past online: the lead", true, kPanelX + 1, kPanelX + 1, 0, 0, 0},
      {"lead carried", false, kPanelX + 1, kPanelX, 0x400, 0, -1},
      {"lead at the goal already", false, kPanelX + 1, kPanelX, 0x100000, 0, -1},
      {"lead walking to a point", false, kPanelX + 1, kPanelX, 0x200000, 0, -1},
      {"lead finished", false, kPanelX + 1, kPanelX, 0x1000000, 0, -1},
      {"partner finished online", true, kPanelX, kPanelX + 1, 0, 0x1000000, -1},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.what;
    row.rec = panelRec(c.winner == 1 ? kGmGmkGoalPanelType2 : kGmGmkGoalPanelType);
    row.setup = [&c](GmkWorld& w) {
      gmOnlinePlay = c.online ? 1 : 0;
      w.put(0, 600);
      w.put(1, 600);
      w.ply[0]->status = c.leadFlags;
      w.ply[1]->status = c.partnerFlags;
    };
    row.script = [&c](GmkWorld& w, int, GM_OBJ_WORK*) {
      w.put(0, c.leadX);
      w.put(1, c.partnerX);
    };
    row.frames = 1;
    row.expect = [&c](GmkWorld& w, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      if (c.winner < 0) {
        EXPECT_EQ(o->main2, gmGmkGoalPanelWatch);
        EXPECT_TRUE(w.lines("ply").empty());
        EXPECT_TRUE(w.cues().empty());
        return;
      }
      EXPECT_EQ(o->main2, gmGmkGoalPanelSpin);
      EXPECT_EQ(o->word[1].i, 0x1000);
      EXPECT_EQ(o->word[2].i, c.winner == 0 ? 176 : 160);
      EXPECT_EQ(w.lines("ply"), (std::vector<std::string>{"ply clearPowerUps 0", "ply clearPowerUps 1"}));
      EXPECT_EQ(w.cues(), (std::vector<std::string>{"GoalPanel"}));
      EXPECT_EQ(w.lines("eff"), (std::vector<std::string>{"eff c 35"}));
      EXPECT_EQ(gmPadVibWork->rec[c.winner].priority, 0x2000);
      EXPECT_EQ(gmPadVibWork->rec[1 - c.winner].priority, 0);
    };
    const GM_OBJ_HANDLE h = run(row);
    kill(h);
    for (int s = 0; s < 2; ++s) {
      ply[s]->status = 0;
      gmGmkRumbleStop(s);
    }
  }
}

TEST_F(GmkGoalPanelTest, TouchStopsTheClockHandsTheCameraToThePanelAndClosesTheBounds) {
  GmkRow row;
  row.rec = panelRec();
  row.setup = [](GmkWorld& w) {
    gmStageFlags |= 0x400;
    // The partner is in super form, the lead not: the goal keeps the lead's.
    gmStageFlags |= 0x2000000;
    w.ply[1]->status |= kGmPlyStSuper;
  };
  row.script = [](GmkWorld& w, int, GM_OBJ_WORK*) {
    w.put(0, kPanelX + 1);
    w.put(1, kPanelX);
  };
  row.frames = 1;
  row.expect = [](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gmStageFlags & 0x400, 0u);
    EXPECT_NE(gmStageFlags & 0x100000, 0u);
    EXPECT_EQ(gmStageFlags & 0x2000000, 0u);
    GM_CAMERA* c = gmCameraGet(0);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->flags & 0x40, 0u);
    // The right bound 126 beyond half a view right of the panel, the left
    // one half a view left of it, in one closer.
    const float half = gmCameraViewWidth() / 2.0f;
    const GM_GMK_CAMERA_LIMIT* live = gmGmkCameraLimitLive.get();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->so.obj.word[0].u & 0xF, 0x5u);
    EXPECT_EQ(live->target[2], int32_t(kPanelX + half) + 126);
    EXPECT_EQ(live->target[0], int32_t(kPanelX - half));
    EXPECT_EQ(live->so.obj.main2, gmGmkCameraCloseStep);
    // The camera eases toward the panel and never passes it.
    struct Cam {
      float x, y;
      float wantX, wantY;
    };
    for (const Cam& k : {Cam{600, 900, 650, 910}, Cam{1200, 900, kPanelX, 910}}) {
      c->base.x = k.x;
      c->base.y = -k.y;
      gmGmkGoalPanelCamera(o);
      EXPECT_FLOAT_EQ(c->base.x, k.wantX);
      EXPECT_FLOAT_EQ(-c->base.y, (31.0f * k.y + o->pos.y) / 32.0f);
    }
    (void)w;
  };
  run(row);
}

TEST_F(GmkGoalPanelTest, SpinAndHoldLeadToTheActCleared) {
  struct Case {
    const char* what;
    int winner;
    int spin;
    float face;
  };
  // Touch in frame 1: the spin's frames, then 120 of hold; the face the
  // half turns leave.
  for (const Case& c : {Case{"lead", 0, 176, 0.0f}, Case{"partner online", 1, 160, 1.0f}}) {
    SCOPED_TRACE(c.what);
    begin();
    gmOnlinePlay = 1;
    GM_OBJ_WORK* o = spawn(panelRec());
    ASSERT_NE(o, nullptr);
    put(1 - c.winner, kPanelX);
    put(c.winner, kPanelX + 8);
    // The super-form bit follows the lead, whoever touches.
    ply[0]->status |= kGmPlyStSuper;
    step();
    ASSERT_EQ(o->main2, gmGmkGoalPanelSpin);
    EXPECT_NE(gmStageFlags & 0x2000000, 0u);
    ply[0]->status &= ~kGmPlyStSuper;
    restart();
    steps(c.spin - 1);
    EXPECT_EQ(o->main2, gmGmkGoalPanelSpin);
    EXPECT_TRUE(lines("ply goalEnd").empty());
    step();
    EXPECT_EQ(o->main2, gmGmkGoalPanelHold);
    EXPECT_EQ(o->angle[1], 0);
    EXPECT_EQ(gmGmkWork<GM_GMK_GOAL_PANEL>(o)->model.texAnimFrame, c.face);
    EXPECT_EQ(lines("ply goalEnd"), (std::vector<std::string>{"ply goalEnd 0", "ply goalEnd 1"}));
    EXPECT_EQ(framesUntilCleared(200), 120);
    EXPECT_EQ(o->main2, gmGmkGoalPanelDone);
    end();
    gmOnlinePlay = 0;
  }
}

TEST_F(GmkGoalPanelTest, FirstZoneShadesThePanel) {
  for (int stage : {2, 4}) {
    SCOPED_TRACE(stage);
    begin(stage);
    GM_OBJ_WORK* o = spawn(panelRec());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->draw == gmGmkGoalPanelDraw, stage == 2);
    EXPECT_EQ(o->word[0].f, stage == 2 ? 0.7f : 0.0f);
    EXPECT_EQ(o->pos.z, gmDepthEntry(2));
    end();
  }
}

TEST_F(GmkGoalPanelTest, EarlierCampaignSpinsFromTheBackAndClosesBothBoundsAtOnce) {
  struct Case {
    bool wide;
    int32_t left, right;
  };
  for (const Case& c : {Case{false, -144, 270}, Case{true, -192, 318}}) {
    SCOPED_TRACE(c.wide);
    begin(28);
    const uint32_t flags = gmGameFlags;
    gmGameFlags = c.wide ? (flags | kGmGfWide) : (flags & ~kGmGfWide);
    GM_OBJ_WORK* o = spawn(panelRec());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->angle[1], 0x8000);
    put(0, kPanelX + 8);
    step();
    EXPECT_EQ(o->word[2].i, 120);
    const GM_GMK_CAMERA_LIMIT* live = gmGmkCameraLimitLive.get();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(gmGmkType(&live->so.obj), kGmGmkCloseTypeCampaign);
    EXPECT_EQ(live->target[0], int32_t(kPanelX) + c.left);
    EXPECT_EQ(live->target[2], int32_t(kPanelX) + c.right);
    steps(119);
    EXPECT_EQ(o->angle[1], uint16_t(0x8000 + 119 * 0x1000));
    EXPECT_EQ(gmGmkWork<GM_GMK_GOAL_PANEL>(o)->model.texAnimFrame, 0.0f);
    step();
    EXPECT_EQ(o->angle[1], 0);
    EXPECT_EQ(framesUntilCleared(200), 120);
    gmGameFlags = flags;
    end();
  }
}

}  // namespace
}  // namespace gmktest
