// Launchers in the gimmick world: the strength and speed rules of both stage
// groups, the launch through the player's spring and hop entries, the
// switch-bound launcher, the stage-7 hop launchers and the accept test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/course/gmGmkLauncher.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

TEST(GmkLauncherRules, SpeedFollowsStrengthByStageGroup) {
  struct Case {
    const char* name;
    int16_t stage;
    int8_t strength;
    uint16_t angle;
    float speed;
  };
  const Case cases[] = {
      {"zone: half steps", 4, 3, 0x0000, 9.75f},
      {"zone: at most 7", 4, 20, 0x2000, 18.0f},
      {"zone: at least 0", 4, -4, 0x0000, 7.5f},
      {"zone sideways: at most 5", 4, 14, 0x4000, 15.0f},
      {"zone sideways left", 4, 14, 0xC000, 15.0f},
      {"earlier: whole steps", 28, 3, 0x4000, 12.0f},
      {"earlier: at most 7", 28, 9, 0x0000, 18.0f},
  };
  const int16_t saved = gmStageNo;
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    EXPECT_FLOAT_EQ(gmGmkLauncherSpeed(c.strength, c.angle), c.speed) << c.name;
  }
  gmStageNo = saved;
}

// A type of the other stage group has no variant there: its create makes
// nothing rather than reading past the variant table.
TEST(GmkLauncherRules, VariantsBelongToTheirStageGroup) {
  struct Case {
    int16_t stage;
    uint32_t type;
    int32_t variant;
  };
  const Case cases[] = {
      {4, 480, 0},  {4, 487, 7},  {4, 604, 12}, {4, 605, 13}, {4, 624, 14}, {4, 629, 15}, {4, 630, 16},
      {4, 70, -1},  {4, 91, -1},  {28, 70, 0},  {28, 79, 9},  {28, 91, 10}, {28, 92, 11}, {28, 480, -1},
      {28, 604, -1},
  };
  const int16_t saved = gmStageNo;
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    EXPECT_EQ(gmGmkLauncherVariant(c.type), c.variant) << "type " << c.type << " stage " << c.stage;
    if (c.variant < 0) {
      GM_EVT_REC rec{};
      rec.type = uint16_t(c.type);
      EXPECT_EQ(gmGmkLauncherCreate(&rec, 0.0f, 0.0f, 0), nullptr);
    }
  }
  gmStageNo = saved;
}

class GmkLauncherTest : public GmkWorld {
 protected:
  void TearDown() override {
    gmGmkSwitchTableClear();
    gmGmkHooksSet(GM_GMK_HOOKS{});
    gmGmkScrollShiftCount = 0;
    GmkWorld::TearDown();
  }
};

TEST_F(GmkLauncherTest, TouchLaunchesAlongTheAngle) {
  struct Case {
    const char* name;
    int stage;
    uint16_t type;
    uint16_t flags;
    uint8_t p[4];
    std::string line;  // the player entry's call-log line
    float dx, dy;      // the player's position after: from the launcher's centre, or (earlier stages) moved by
  };
  const Case cases[] = {
      {"zone up, strength 3", 4, 480, 0, {3, 0, 0, 0}, "ply springLaunch 0 0 -9.75 0 0 -1 0", 0, -9},
      {"zone flags, lock and cart heading", 4, 480, 0x28, {3, 12, 0, 2}, "ply springLaunch 0 0 -9.75 1 12 16384 1", 0,
       -9},
      {"zone negative lock counts 0", 4, 480, 0, {3, 0xF6, 0, 9}, "ply springLaunch 0 0 -9.75 0 0 -1 0", 0, -9},
      {"zone right", 4, 482, 0, {0, 0, 0, 0}, "ply springLaunch 0 7.5 0 0 0 -1 0", 9, 0},
      {"earlier sideways right: 2 lower", 28, 72, 0, {3, 0, 0, 0}, "ply springLaunch 0 12 0 0 0 -1 0", 0, 2},
      {"earlier sideways, flag 0x2", 28, 72, 0x2, {3, 0, 0, 0}, "ply springLaunch 0 12 0 0 0 -1 0", 0, 0},
      {"hop 629: byte 6 / 10, turn", 4, 629, 0, {25, 0, 0, 0}, "ply hopLaunch 0 1 2.5", 0, -17},
      {"hop 604: turn, no speed", 4, 604, 0, {25, 0, 0, 0}, "ply hopLaunch 0 1 0", 0, -17},
      {"hop 605", 4, 605, 0, {25, 0, 0, 0}, "ply hopLaunch 0 0 0", 0, -17},
      {"hop 624: fixed 45 degrees", 4, 624, 0, {20, 0, 0, 0}, "ply hopLaunch 0 0 12.7279", 0, -17},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.stage = c.stage;
    row.rec.type = c.type;
    row.rec.x = 600.0f;
    row.rec.flags = c.flags;
    for (int i = 0; i < 4; ++i) row.rec.p[i] = c.p[i];
    row.frames = 4;
    // Where the launch put the player: read before the next frame moves it.
    GM_VEC3 at{}, before{};
    row.script = [&](GmkWorld& w, int, GM_OBJ_WORK*) {
      if (at.x != 0.0f) return;
      if (w.lines("ply ").empty()) {
        before = w.ply[0]->obj.pos;
      } else {
        at = w.ply[0]->obj.pos;
      }
    };
    row.setup = [&](GmkWorld& w) {
      // Models with launch motions long enough to be seen firing (a missing
      // one, or a launcher with no model, ends at once).
      modelSet(kGmGmkLauncherModelSlot, 8, std::vector<float>(8, 30.0f), kGmGmkLauncherMotionSlot);
      w.put(0, 600.0f);
      // 604 and 629 take a player from the back lane, the other hops the front.
      w.ply[0]->obj.flags |= kGmObjLayer1;
      if (c.type == 604 || c.type == 629) w.ply[0]->obj.flags &= ~kGmObjLayer1;
      w.ply[0]->state = 0;
      if (w.ply[1]) w.put(1, 200.0f);
    };
    row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      const std::vector<std::string> launches = c.type >= 604 ? w.lines("ply hopLaunch") : w.lines("ply springLaunch");
      EXPECT_EQ(launches, std::vector<std::string>{c.line}) << "one launch per contact";
      EXPECT_EQ(w.lines("eff "), std::vector<std::string>{"eff c 80"});
      const GM_VEC3 from = c.stage >= 28 ? before : o->pos;
      EXPECT_FLOAT_EQ(at.x, from.x + c.dx);
      EXPECT_FLOAT_EQ(at.y, from.y + c.dy);
      if (c.type == 624) {
        EXPECT_FLOAT_EQ(w.ply[0]->obj.speed.y, -12.727922f);
      }
      EXPECT_EQ(o->main2, gmGmkLauncherLaunchMain);
      EXPECT_TRUE(gmStageObj(o)->stageFlags & 0x8000) << "no homing onto a firing launcher";
      w.ply[0]->obj.flags |= kGmObjLayer1;
      w.ply[0]->state = 0;
    };
    kill(run(row));
  }
}

// Byte 8 out of range is written back as 0; the launcher is there only
// while switch 0 is on.
TEST_F(GmkLauncherTest, SwitchBoundLauncherComesAndGoesWithItsSwitch) {
  GmkRow row;
  row.rec.type = 481;
  row.rec.x = 600.0f;
  row.rec.flags = 0x10;
  row.rec.p[2] = 70;
  row.frames = 6;
  row.setup = [](GmkWorld& w) { w.put(0, 300.0f); };
  row.spawned = [](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(w.lastRec().param[2], 0);
    EXPECT_EQ(o->main2, gmGmkLauncherWaitMain);
    EXPECT_TRUE(o->dispFlags & kGmDispHidden);
    EXPECT_TRUE(o->flags & kGmObjDefeated) << "no hits while off";
  };
  row.script = [](GmkWorld& w, int f, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    if (f == 2) gmGmkSwitchTable[0].on = 1;
    if (f == 3) {
      EXPECT_EQ(o->main2, gmGmkLauncherIdleMain);
      EXPECT_FALSE(o->dispFlags & kGmDispHidden);
      EXPECT_FALSE(o->flags & kGmObjDefeated);
      EXPECT_EQ(w.lines("eff "), std::vector<std::string>{"eff c 80"});
      gmGmkSwitchTable[0].on = 0;
    }
  };
  row.expect = [](GmkWorld&, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->main2, gmGmkLauncherWaitMain);
    EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  };
  kill(run(row));
}

TEST_F(GmkLauncherTest, Stage7HopLaunchersStayAwayInTheRivalFightsLaterPhases) {
  begin(7);
  // A layer-0 record of type 604, far from the view so that placement
  // leaves it alone.
  EvtLayerDesc desc;
  desc.w = 16;
  desc.h = 8;
  desc.blocks[10] = {evtObjEntry(0, 0, 604)};
  const std::vector<uint8_t> layer0 = evtLayerWrite(desc);
  const uint8_t* objects[kGmEvtObjLayers] = {layer0.data(), nullptr, nullptr};
  const uint32_t sizes[kGmEvtObjLayers] = {uint32_t(layer0.size()), 0, 0};
  gmEvtLoadLayersFrom(objects, sizes, nullptr, 0, nullptr, 0);
  uint8_t* entries = nullptr;
  ASSERT_EQ(gmEvtLayerBlock(gmEvtObjLayer(0), 10, 0, &entries), 1u);
  GM_EVT_REC* rec0 = reinterpret_cast<GM_EVT_REC*>(entries);
  static GM_OBJ_WORK fight{};
  struct Case {
    const char* name;
    bool layer0;
    int32_t shifts;
    uint32_t fightFlags;
    bool fight;
    bool made;
  };
  const Case cases[] = {
      {"layer 0, even shifts", true, 2, 0, false, true},
      {"layer 0, odd shifts", true, 1, 0, false, false},
      {"another layer, odd shifts", false, 1, 0, false, true},
      {"fight in its early phases", false, 0, 0x10, true, true},
      {"fight in its later phases", false, 0, 0x20, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmGmkScrollShiftCount = c.shifts;
    fight.word[0].u = c.fightFlags;
    GM_GMK_HOOKS hooks{};
    if (c.fight) hooks.rivalFightObj = [] { return &fight; };
    gmGmkHooksSet(hooks);
    rec0->x = 0;
    GM_OBJ_WORK* o = c.layer0 ? gmGmkLauncherCreate(rec0, 600.0f, kGmkStandY, 0)
                              : spawn(GmkRec{.type = 604, .x = 600.0f});
    EXPECT_EQ(o != nullptr, c.made);
    if (o) {
      EXPECT_TRUE(gmStageObj(o)->stageFlags & 0x8000) << "never a homing target";
      gmGmkLauncherStateIdle(o);
      EXPECT_TRUE(gmStageObj(o)->stageFlags & 0x8000) << "not even when idle";
      kill(gmObjHandle(o));
    }
  }
  gmEvtFreeLayers();
}

TEST_F(GmkLauncherTest, AcceptRefusesStatesAndLanes) {
  begin(4);
  struct Case {
    const char* name;
    uint16_t type;
    int32_t state;
    bool playerFront, launcherFront, twoLanes;
    int want;
  };
  const Case cases[] = {
      {"plain", 480, 0, true, true, false, 1},
      {"state 159", 480, 159, true, true, false, 0},
      {"lanes differ while moved", 480, 0, false, true, true, 0},
      {"lanes differ, not moved", 480, 0, false, true, false, 1},
      {"604 front player", 604, 0, true, true, false, 0},
      {"604 back player", 604, 0, false, true, false, 1},
      {"604 in the lane hop", 604, 157, false, true, false, 0},
      {"605 back player", 605, 0, false, true, false, 0},
      {"605 front player", 605, 0, true, true, false, 1},
      {"630 front player in state 159", 630, 159, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* o = spawn(GmkRec{.type = c.type, .x = 600.0f});
    ASSERT_NE(o, nullptr);
    o->flags = c.launcherFront ? (o->flags | kGmObjLayer1) : (o->flags & ~kGmObjLayer1);
    GM_PLY_WORK* p = ply[0];
    p->state = c.state;
    p->obj.flags = c.playerFront ? (p->obj.flags | kGmObjLayer1) : (p->obj.flags & ~kGmObjLayer1);
    if (c.twoLanes) gmStageFlags |= 0x20000000u;
    EXPECT_EQ(gmGmkLauncherAccept(&gmStageObj(o)->box[0], &p->box[kGmPlyBoxBody]), c.want);
    EXPECT_EQ(gmGmkLauncherAccept(&gmStageObj(o)->box[0], nullptr), 0);
    gmStageFlags &= ~0x20000000u;
    p->state = 0;
    kill(gmObjHandle(o));
  }
}

// The contact latches let a player still touching be launched again once it
// has left the spring state; the second player's latch is its own.
TEST_F(GmkLauncherTest, LatchesReleaseOnceThePlayersLeaveTheSpringState) {
  begin(4);
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 480, .x = 600.0f});
  ASSERT_NE(o, nullptr);
  ASSERT_NE(ply[1], nullptr);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  struct Case {
    const char* name;
    int32_t lead, second;
    uint32_t secondStatus;
    bool leadKept, secondKept;
  };
  const Case cases[] = {
      {"both in the spring", 101, 101, 0, true, true},
      {"lead in the co-op spring", 54, 0, 0, true, false},
      {"both out", 0, 0, 0, false, false},
      {"second carried", 0, 0, 0x400, false, true},
      {"second out, co-op spring counts only for the lead", 0, 54, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    so->box[0].flags |= kGmHitContact;
    so->box2[0].flags |= kGmHitContact;
    ply[0]->state = c.lead;
    ply[1]->state = c.second;
    ply[1]->status = (ply[1]->status & ~0x1300400u) | c.secondStatus;
    gmGmkLauncherLaunchMain(o);
    EXPECT_EQ((so->box[0].flags & kGmHitContact) != 0, c.leadKept);
    EXPECT_EQ((so->box2[0].flags & kGmHitContact) != 0, c.secondKept);
  }
  ply[0]->state = ply[1]->state = 0;
  ply[1]->status &= ~0x1300400u;
  kill(gmObjHandle(o));
}

// A lane spring in a two-lane stage, with the player's own step and
// entries: a player standing in the back lane on a 604 hops over, its depth
// runs to the front lane's and no further, its lane bit turns as it starts
// to fall, and it lands there in state 0 with its body turned back, its
// depth where the hop took it.
TEST_F(GmkLauncherTest, LaneSpringCarriesAPlayerToTheOtherLane) {
  begin(7);
  gmGmkPlySet(gmGmkPlyDefaults());
  gmStageFlags |= 0x20000000u;
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 604, .x = 600.0f});
  ASSERT_NE(o, nullptr);
  o->flags &= ~kGmObjLayer1;
  if (ply[1]) put(1, 200.0f);
  GM_PLY_WORK* p = ply[0];
  p->obj.flags &= ~kGmObjLayer1;
  p->obj.pos.z = gmPlyLaneDepth(0);
  put(0, 600.0f);
  playerSteps(true);
  bool hopped = false, turned = false;
  float lastZ = p->obj.pos.z;
  int f = 0;
  for (; f < 240; ++f) {
    step();
    if (p->state == 157) {
      hopped = true;
      // The lane bit turns only once the hop falls.
      if (!turned && (p->obj.flags & kGmObjLayer1)) {
        turned = true;
        EXPECT_GT(p->obj.speed.y, 0.0f);
      }
      EXPECT_LE(p->obj.pos.z, gmPlyLaneDepth(1));
      lastZ = p->obj.pos.z;
    } else if (hopped) {
      break;
    }
  }
  ASSERT_TRUE(hopped) << "no lane spring";
  ASSERT_LT(f, 240) << "never landed";
  EXPECT_EQ(p->state, 0);
  EXPECT_TRUE(p->obj.flags & kGmObjLayer1);
  EXPECT_EQ(lastZ, gmPlyLaneDepth(1)) << "the hop reaches the front lane in the air";
  EXPECT_EQ(p->obj.pos.z, gmPlyLaneDepth(1));
  EXPECT_EQ(p->obj.angle[1], 0);
  EXPECT_EQ(lines("eff ").size(), 1u) << "one launch";
  gmStageFlags &= ~0x20000000u;
  settlePlayers();
}

}  // namespace
}  // namespace gmktest
