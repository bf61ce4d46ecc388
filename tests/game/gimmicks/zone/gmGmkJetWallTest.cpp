// Jet walls, their plugs and water jets in the gimmick test world (no model
// sets: motions that cannot play count as ended).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkJet.h"
#include "game/gimmicks/zone/gmGmkJetWall.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkJetWallTest = GmkWorld;

GM_GMK_JETWALL* jw(GM_OBJ_WORK* o) { return gmGmkJetWallOf(o); }
int jetCount(const std::vector<std::string>& v, const std::string& s) { return int(std::count(v.begin(), v.end(), s)); }

std::vector<int> segStates(GM_GMK_JETWALL* w) {
  std::vector<int> out;
  if (GM_GMK_JET_HOLDER* h = gmGmkJetHolderOf(w))
    for (uint16_t s : h->segState) out.push_back(s);
  return out;
}

TEST_F(GmkJetWallTest, ModesFollowKindAndTheTimedFlag) {
  begin();
  struct Case {
    uint16_t type, flags;
    int32_t mode;
  };
  const Case cases[] = {{470, 0, 1}, {471, 1, 2}, {466, 1, 2}, {469, 0, 3}};
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = c.type, .x = 900.0f, .y = 1000.0f, .flags = c.flags});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gmGmkJetWallMode(jw(o)), c.mode) << c.type;
    EXPECT_EQ(jw(o)->ride.blowDir, c.type >= 470 ? c.type - 470 : c.type - 466);
    kill(o->handle);
  }
}

TEST_F(GmkJetWallTest, SolidWidensByTheDoorTravel) {
  begin();
  struct Case {
    uint16_t type;
    float doorX, doorY;  // from the wall; door y is stored upward
    uint16_t w, h;
    int16_t left, top;
  };
  // b = |door.x - x + 14.8| (up and down), |-door.y - y + 14.8| (sideways).
  const Case cases[] = {
      {470, -14.8f, 0, 56, 22, -30, -7},  {470, 5.2f, 0, 76, 22, -50, -7}, {472, 5.2f, 0, 76, 22, -46, -7},
      {471, 0, 5.2f, 22, 76, -7, -50},    {473, 0, -20.2f, 22, 61, -15, -35},
  };
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = c.type, .x = 900.0f, .y = 1000.0f});
    ASSERT_NE(o, nullptr);
    GM_GMK_JETWALL* w = jw(o);
    w->door[0] = 900.0f + c.doorX;
    w->door[1] = -(1000.0f + c.doorY);
    gmGmkJetWallSolidSize(w);
    const GM_SOLID& s = gmStageObj(o)->solid;
    EXPECT_EQ(s.width, c.w) << c.type;
    EXPECT_EQ(s.height, c.h) << c.type;
    EXPECT_EQ(s.boxLeft, c.left) << c.type;
    EXPECT_EQ(s.boxTop, c.top) << c.type;
    kill(o->handle);
  }
}

TEST_F(GmkJetWallTest, OnceWallFiresAtOnceAndItsJetGrowsOneSegmentEveryTenFrames) {
  begin();
  // Faces up, flags 0x4 | 0x2: 0x2 wins, three segments.
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 470, .x = 900.0f, .y = 1000.0f, .flags = 0x6});
  ASSERT_NE(o, nullptr);
  GM_GMK_JETWALL* w = jw(o);
  steps(3);  // wait -> fire start -> charge (no wait on a first once-fire) -> fire
  EXPECT_EQ(w->ride.scaleMode, kGmJetPhaseFiring);
  EXPECT_EQ(jetCount(cues(), "Jetwall02"), 1);
  EXPECT_EQ(jetCount(cues(), "Jetwall01"), 1);
  EXPECT_EQ(jetCount(lines("eff"), "eff z 27"), 1);
  EXPECT_EQ(segStates(w), (std::vector<int>{1, 0, 0, 5, 5, 5, 5, 5}));
  ASSERT_NE(w->ride.column, nullptr);
  EXPECT_EQ(w->state, gmGmkJetWallJetting);
  steps(10);
  EXPECT_EQ(segStates(w), (std::vector<int>{1, 1, 0, 5, 5, 5, 5, 5}));
  EXPECT_FALSE(gmObjGet(gmGmkJetHolderOf(w)->column.seg[1])->dispFlags & kGmDispHidden);
  EXPECT_TRUE(gmObjGet(gmGmkJetHolderOf(w)->column.seg[2])->dispFlags & kGmDispHidden);
  steps(10);
  EXPECT_EQ(segStates(w), (std::vector<int>{1, 1, 1, 5, 5, 5, 5, 5}));
  // The ride's view of the segments: states and offsets from the wall.
  GM_JET_SEGMENT* s0 = reinterpret_cast<GM_JET_SEGMENT*>(gmObjGet(w->ride.column->seg[0]));
  EXPECT_EQ(s0->kind, 1);
  EXPECT_FLOAT_EQ(s0->offset[1], -10.0f);
  steps(200);
  EXPECT_EQ(w->state, gmGmkJetWallJetting) << "a once-wall keeps its jet";
  EXPECT_FALSE(gmGmkJetIsGone(w));
}

TEST_F(GmkJetWallTest, TimedWallRetractsFromTheTipAndLetsItsPlayersGo) {
  begin();
  // Faces right, timed, four segments, wait p6 = 0, run p7 = 1 second.
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 473, .x = 900.0f, .y = 1000.0f, .flags = 0x5, .p = {0, 1}});
  ASSERT_NE(o, nullptr);
  GM_GMK_JETWALL* w = jw(o);
  steps(2);
  EXPECT_EQ(w->ride.scaleMode, kGmJetPhaseOpening) << "the first wait is 0";
  steps(60);
  EXPECT_EQ(w->ride.scaleMode, kGmJetPhaseFiring);
  steps(1);
  EXPECT_EQ(w->state, gmGmkJetWallJettingTimed);
  int run = 0;
  while (w->ride.scaleMode != kGmJetPhaseClosing && run < 200) {
    step();
    ++run;
  }
  EXPECT_NEAR(run, 60, 1) << "the run time";
  EXPECT_EQ(segStates(w), (std::vector<int>{2, 2, 2, 3, 5, 5, 5, 5})) << "from the last, shown or not";
  // Each segment takes its 20 frames, hidden ones included.
  int turn = 0;
  while (segStates(w)[3] == 3 && turn < 100) {
    step();
    ++turn;
  }
  EXPECT_NEAR(turn, 20, 1);
  EXPECT_EQ(segStates(w)[2], 3);
  restart();
  steps(60);
  EXPECT_EQ(w->holder, GM_OBJ_HANDLE{});
  EXPECT_EQ(w->ride.column, nullptr);
  EXPECT_EQ(jetCount(cues(), "Jetwall03"), 1);
  steps(2);
  EXPECT_EQ(jetCount(lines("eff"), "eff z 28"), 1);
  // p6 = 0: open again right after the reset.
  steps(2);
  EXPECT_EQ(w->ride.scaleMode, kGmJetPhaseOpening);
}

TEST_F(GmkJetWallTest, CatchRulesAndHoldingIndexPerSlot) {
  begin();
  GM_PLY_WORK* p = ply[0];
  struct Case {
    const char* name;
    int32_t state;
    float vy;
    uint32_t status, objFlags;
    bool thirdBox;
    int caught;
  };
  const Case cases[] = {
      {"standing", 0, 0, 0, 0, true, 1},          {"22 moving down", 22, 1, 0, 0, true, 1},
      {"22 moving up", 22, -1, 0, 0, true, 0},     {"22 still", 22, 0, 0, 0, true, 0},
      {"carried", 0, 0, kGmPlyStCarried, 0, true, 0}, {"boxes out", 0, 0, 0, kGmObjDefeated, true, 0},
      {"third box off", 0, 0, 0, 0, false, 0},     {"46", 46, 0, 0, 0, true, 0},
      {"49", 49, 0, 0, 0, true, 0},                {"50", 50, 0, 0, 0, true, 1},
  };
  const GM_PLY_WORK saved = *p;
  for (const Case& c : cases) {
    p->state = c.state;
    p->obj.speed.y = c.vy;
    p->status = c.status;
    p->obj.flags = (saved.obj.flags & ~kGmObjDefeated) | c.objFlags;
    p->box[kGmPlyBoxTouch].flags = c.thirdBox ? (saved.box[kGmPlyBoxTouch].flags | kGmHitActive)
                                              : (saved.box[kGmPlyBoxTouch].flags & ~kGmHitActive);
    EXPECT_EQ(gmGmkJetCanCatch(p), c.caught) << c.name;
  }
  p->state = saved.state;
  p->obj.speed = saved.obj.speed;
  p->status = saved.status;
  p->obj.flags = saved.obj.flags;
  p->box[kGmPlyBoxTouch].flags = saved.box[kGmPlyBoxTouch].flags | kGmHitActive;
  EXPECT_EQ(gmGmkJetCanCatch(nullptr), 0);

  // A jet facing up under the lead: segments 64 long (node 1 above each).
  const float px = p->obj.pos.x, py = p->obj.pos.y;
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 470, .x = px, .y = py + 100.0f, .flags = 0x2});
  ASSERT_NE(o, nullptr);
  GM_GMK_JETWALL* w = jw(o);
  w->state = nullptr;  // the steps below are driven by hand
  gmGmkJetBuild(w);
  for (int i = 0; i < 3; ++i) {
    GM_GMK_JET_SEG* g = gmGmkJetSeg(w, i);
    ASSERT_NE(g, nullptr);
    g->node[0] = g->ride.so.obj.pos.x;
    g->node[1] = -(g->ride.so.obj.pos.y - 64.0f);
  }
  gmGmkJetFollow(w);
  for (int i = 0; i < 3; ++i) {
    GM_GMK_JET_SEG* g = gmGmkJetSeg(w, i);
    g->node[1] = -(g->ride.so.obj.pos.y - 64.0f);
  }
  // Segment 0 spans py + 110 .. py + 46, segment 1 py + 46 .. py - 18: the
  // lead stands in segment 1 (a hidden one catches too).
  gmGmkJetCatchPlayers(w);
  EXPECT_EQ(w->ride.slot[0].startSeg, 1);
  EXPECT_EQ(lines("ply jetCatch"), std::vector<std::string>{"ply jetCatch 0"});
  gmGmkJetCatchPlayers(w);
  EXPECT_EQ(lines("ply jetCatch").size(), 1u) << "caught once";
  // Gone segments do not catch; out of every rectangle: let go at once.
  gmGmkJetHolderOf(w)->segState[1] = kGmJetSegGone;
  gmGmkJetCatchPlayers(w);
  EXPECT_EQ(w->ride.slot[0].startSeg, 2) << "the next segment reaches his head";
  p->obj.pos.x = px + 40.0f;
  gmGmkJetCatchPlayers(w);
  EXPECT_EQ(w->ride.slot[0].startSeg, kGmJetNoSegment);
  EXPECT_EQ(gmObjGet(w->held[0]), nullptr);
  p->obj.pos.x = px;
  p->state = saved.state;
  p->holder = {};
}

TEST_F(GmkJetWallTest, TriggeredPlugWallEjectsAPlugThatTumblesAwayFromItsHitter) {
  begin();
  // A plug wall facing left (467) with the lead right in its trigger area.
  GM_PLY_WORK* p = ply[0];
  GM_OBJ_WORK* o =
      spawn(GmkRec{.type = 467, .x = p->obj.pos.x + 60.0f, .y = p->obj.pos.y, .p = {uint8_t(-3), 0}});
  ASSERT_NE(o, nullptr);
  GM_GMK_JETWALL* w = jw(o);
  EXPECT_EQ(w->waitTime, -180) << "a negative wait acts as none";
  EXPECT_TRUE(gmGmkJetWallPlayerNear(p, w));
  steps(2);
  EXPECT_EQ(w->ride.scaleMode, kGmJetPhaseOpening);
  steps(60);
  EXPECT_EQ(jetCount(cues(), "Jetwall05"), 1);
  steps(1);
  GM_OBJ_WORK* plug = gmGmkFind(kGmObjKindOther, kGmGmkJetPlugType);
  ASSERT_NE(plug, nullptr);
  GM_GMK_JETWALL_PLUG* pl = gmGmkWork<GM_GMK_JETWALL_PLUG>(plug);
  const float wx = o->pos.x;
  EXPECT_FLOAT_EQ(plug->speed.x, -1.4f) << "from 14 inside, a tenth a frame";
  EXPECT_GT(plug->pos.x, wx);
  steps(10);
  EXPECT_EQ(plug->speed.x, 0.0f);
  EXPECT_NEAR(plug->pos.x, wx, 1.5f) << "out at the port";
  steps(20);
  EXPECT_EQ(jetCount(cues(), "Jetwall04"), 1);
  EXPECT_EQ(plug->speed.x, -3.0f);
  // An attack from its left knocks it loose to the right.
  GM_HIT_BOX& b = pl->so.box[1];
  GM_HIT_BOX other{};
  other.owner = &p->obj;
  p->obj.pos.x = plug->pos.x - 20.0f;
  b.onAttack(&b, &other);
  EXPECT_EQ(pl->state, gmGmkJetPlugTumble);
  EXPECT_EQ(plug->speed.x, 0.75f);
  EXPECT_EQ(plug->speed.y, -1.225f);
  EXPECT_EQ(pl->spin, 45.0f);
  EXPECT_FALSE(b.flags & kGmHitActive);
  // Landing bounces it with half its falling speed and starts the fade.
  plug->moveFlags |= kGmMoveGround;
  plug->speed.y = 4.0f;
  pl->state(pl);
  EXPECT_EQ(plug->speed.y, -2.0f);
  EXPECT_EQ(plug->speed.x, 0.75f * 0.75f);
  EXPECT_EQ(pl->landed, 1);
  int frames = 1;
  while (!(plug->flags & kGmObjKill) && frames < 100) {
    pl->state(pl);
    ++frames;
  }
  // 75 steps of 1/75 leave a float crumb: the fade ends on the 76th.
  EXPECT_EQ(frames, 76) << "the fade out after the first landing";
  // After the eject the wall closes; the cooldown of a negative wait is none.
  steps(40);
  EXPECT_GE(jetCount(cues(), "Jetwall06"), 1);
}

TEST_F(GmkJetWallTest, PlugKnockedLooseByTheMapFallsAsItsWallFaces) {
  begin();
  struct Case {
    uint8_t dir;
    float vx, vy;  // vx 0: either side by the random parity
  };
  const Case cases[] = {{0, 0, 1.225f}, {1, 0.75f, -1.225f}, {2, 0, -1.225f}, {3, -0.75f, -1.225f}};
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkJetPlugType, .x = 900.0f, .y = 1000.0f}, true);
    ASSERT_NE(o, nullptr);
    GM_GMK_JETWALL_PLUG* pl = gmGmkWork<GM_GMK_JETWALL_PLUG>(o);
    pl->dir = c.dir;
    pl->hit = 1;
    o->word[2].f = 0.0f;
    o->moveFlags |= 0x4u;  // a wall met
    gmGmkJetPlugFly(pl);
    EXPECT_EQ(pl->hit, 0) << "the map, not a hitter";
    EXPECT_EQ(o->speed.y, c.vy) << int(c.dir);
    if (c.vx != 0.0f) {
      EXPECT_EQ(o->speed.x, c.vx) << int(c.dir);
    } else {
      EXPECT_EQ(std::fabs(o->speed.x), 0.75f);
    }
    kill(o->handle);
  }
}

}  // namespace
}  // namespace gmktest
