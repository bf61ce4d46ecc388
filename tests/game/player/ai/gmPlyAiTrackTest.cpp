// Waiting beside a standing leader and replaying a moving leader's track.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmStageObj.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/support/writers/stages/collBlockWriter.h"
#include "tests/support/worlds/plyAiHarness.h"

namespace gmtest {
namespace {

using namespace gm::ai_player;

class PlyAiTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gmStageNo = 4;
    ASSERT_NO_FATAL_FAILURE(w.start());
  }
  void TearDown() override {
    w.stop();
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmStageNo = 0;
  }
  // Puts the tree in the given states above AiRoot without entering them.
  void placeTree(std::initializer_list<gm::CState*> states) {
    int d = 0;
    for (gm::CState* s : states) w.ai->states.states[++d] = s;
    w.ai->states.depth = d;
  }
  // Ground from block row 4 (y 256) down over 8 x 8 blocks, with the
  // given blocks of layer 0 on top.
  void loadMap(std::initializer_list<std::array<int, 3>> blocks, bool ground = true, int groundTo = 7) {
    collfix::Map m(8, 8);
    const uint16_t full = m.add(collfix::blockFull());
    if (ground) m.fill(0, 0, 4, groundTo, 7, collfix::blockRef(full));
    for (const auto& b : blocks) {
      const uint16_t id = b[2] == 0 ? full : m.add(collfix::blockFull(0, uint8_t(b[2])));
      m.set(0, b[0], b[1], collfix::blockRef(id));
    }
    ASSERT_EQ(map.load(m), 0);
  }
  // A crude stand-in for the movement: the partner walks 2 a frame by its
  // pad, the lead moves by its ground speed.
  void moveBoth() {
    w.lead->obj.prevPos = w.lead->obj.pos;
    w.lead->obj.pos.x += w.lead->obj.groundSpeed;
    const uint16_t b = w.ai->pad.buttons;
    const float speed = (b & kGmAiRight) ? 2.0f : (b & kGmAiLeft) ? -2.0f : 0.0f;
    w.partner->obj.prevPos = w.partner->obj.pos;
    w.partner->obj.groundSpeed = speed;
    w.partner->obj.pos.x += speed;
    if (speed != 0.0f) w.face(w.partner, speed < 0.0f);
  }
  AiWorld w;
  LoadedMap map;
};

TEST_F(PlyAiTrackTest, ProbeDirectionsAndLeaderMoved) {
  const uint16_t want[4][3] = {{0, 1, 2}, {2, 3, 1}, {1, 0, 3}, {3, 2, 0}};
  for (int q = 0; q < 4; ++q) {
    for (int which = 0; which < 3; ++which) {
      EXPECT_EQ(gmPlyAiProbeDirection(uint16_t(q * 0x4000), which), want[q][which]) << q << " " << which;
      EXPECT_EQ(gmPlyAiProbeDirection(uint16_t(q * 0x4000 + 0x1FFF), which), want[q][which]);
    }
  }
  EXPECT_EQ(gmPlyAiProbeDirection(0xE000, 0), want[0][0]);  // rounds to the nearest quadrant
  struct Case {
    float dx, speed;
    bool want;
  };
  for (const Case& c : {Case{31.9f, 0.29f, false}, Case{32.0f, 0.0f, true}, Case{0.0f, 0.3f, true},
                        Case{-40.0f, 0.0f, true}}) {
    w.place(w.partner, 100.0f, 100.0f);
    w.place(w.lead, 100.0f + c.dx, 100.0f);
    w.ground(w.lead, c.speed);
    EXPECT_EQ(gmPlyAiLeaderMoved(w.lead, w.partner), c.want) << c.dx << " " << c.speed;
  }
}

TEST_F(PlyAiTrackTest, FloorAheadWantsAFlatStepAndRoomAboveIt) {
  struct Case {
    const char* name;
    std::initializer_list<std::array<int, 3>> blocks;
    float x;
    bool left;
    bool want;
  };
  // The lead stands on the ground (y 256) with its feet 13 below its
  // position; a step is block (2, 3): x 128..192, y 192..256.
  const Case cases[] = {
      {"flat ground: nothing ahead", {}, 80.0f, false, false},
      {"a low flat step", {{2, 3, 0}}, 80.0f, false, true},
      {"the same step facing away", {{2, 3, 0}}, 80.0f, true, false},
      {"the step from the right, facing left", {{2, 3, 0}}, 250.0f, true, true},
      {"a tall wall", {{2, 3, 0}, {2, 2, 0}}, 80.0f, false, false},
      {"a step tilted 256", {{2, 3, 1}}, 80.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(loadMap(c.blocks));
    w.place(w.lead, c.x, 256.0f - 13.0f);
    w.face(w.lead, c.left);
    EXPECT_EQ(gmPlyAiLeaderFloorAhead(w.lead), c.want);
  }
}

TEST_F(PlyAiTrackTest, WaitPushesNothingAt26AndWalksBackAt23) {
  w.ground(w.lead);
  w.place(w.lead, 226.0f, 100.0f);
  w.place(w.partner, 200.0f, 100.0f);
  placeTree({AiActive(), AiWait()});
  w.ai->counter = 0;  // no hops
  w.frames(3);
  EXPECT_EQ(w.top(), "AiWait");
  EXPECT_EQ(w.padLog.back(), 0);
  w.place(w.partner, 203.0f, 100.0f);
  w.frames(2);
  EXPECT_EQ(w.top(), "AiWaitWalk");
  EXPECT_EQ(w.ai->pad.buttons, kGmAiLeft);
  // At the near end of the band, with the speed above the limit, it lets go.
  w.partner->obj.groundSpeed = -2.0f;
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, 0);
  w.ground(w.partner);
  w.place(w.partner, 201.0f, 100.0f);  // back 2 units
  w.frame();
  EXPECT_EQ(w.top(), "AiWait");
}

TEST_F(PlyAiTrackTest, AWallShortOfTheSpotCountsAsThere) {
  w.place(w.lead, 210.0f, 100.0f);
  w.place(w.partner, 200.0f, 100.0f);
  w.face(w.partner, true);  // backing off to the left, into a wall
  w.partner->obj.moveFlags |= 0x4;
  placeTree({AiActive(), AiWait()});
  w.ai->counter = 0;
  w.frames(2);
  EXPECT_EQ(w.ai->nearA, 1);
  EXPECT_EQ(w.top(), "AiWaitTurn");
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight);  // turns to the leader
  w.face(w.partner, false);
  w.frames(2);
  EXPECT_EQ(w.top(), "AiWait");
  EXPECT_TRUE(gmPlyAiInPosition(w.ai, w.ai->nearA, w.ai->nearB));
}

TEST_F(PlyAiTrackTest, ADropOf16StopsTheWalkAtTheEdge) {
  // Ground only under block columns 0 and 1 (x below 128).
  ASSERT_NO_FATAL_FAILURE(loadMap({}, true, 1));
  w.place(w.partner, 125.0f, 256.0f - 13.0f);
  w.place(w.lead, 300.0f, 256.0f - 13.0f);
  placeTree({AiActive(), AiWait()});
  w.ai->counter = 0;
  w.frames(2);
  EXPECT_EQ(w.ai->nearB, 1);
  EXPECT_EQ(w.ai->pad.buttons & kGmAiRight, 0);
  // On open ground short of the band it walks on.
  ASSERT_NO_FATAL_FAILURE(loadMap({}));
  w.ai->nearB = 0;
  placeTree({AiActive(), AiWait(), AiWaitWalk()});
  w.frame();
  EXPECT_EQ(w.ai->nearB, 0);
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight);
}

TEST_F(PlyAiTrackTest, ReplayStartsAfterTwoFramesAndKeepsTenRecordsBehind) {
  w.place(w.lead, 226.0f, 100.0f);
  w.place(w.partner, 200.0f, 100.0f);
  placeTree({AiActive(), AiWait()});
  w.ai->counter = 0;
  w.frame();
  ASSERT_EQ(w.top(), "AiWait");
  w.ground(w.lead, 1.5f);  // starts running
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiTrack AiTrackStart");
  int firstPress = -1;
  uint32_t fewest = 1000;
  for (int f = 0; f < 60; ++f) {
    moveBoth();
    w.frame();
    if (firstPress < 0 && w.ai->pad.buttons) firstPress = f;
    if (f > 20) fewest = std::min(fewest, w.ai->ringCount);
  }
  EXPECT_EQ(firstPress, 2);  // two frames of start-up delay
  EXPECT_GE(fewest, 9u);     // a record is taken only with 10 held
  EXPECT_EQ(w.top(), "AiReplay");
  EXPECT_GT(w.partner->obj.pos.x, 230.0f);  // it has followed
  EXPECT_LT(w.partner->obj.pos.x, w.lead->obj.pos.x - 20.0f);
}

TEST_F(PlyAiTrackTest, JumpReplayPressesAtTakeOffAndHoldsItInTheAir) {
  placeTree({AiActive(), AiTrack(), AiReplay()});
  w.postLeader = false;
  w.place(w.partner, 100.0f, 100.0f);
  // The take-off record and two more in the air, then ground records.
  w.ai->PushRecord(aiRecord({.x = 101.0f, .y = 100.0f, .vx = 2.0f, .flags = kGmAiRecAir, .buttons = kGmAiA}));
  w.ai->PushRecord(aiRecord({.x = 103.0f, .y = 96.0f, .vx = 2.0f, .flags = kGmAiRecAir, .buttons = kGmAiA}));
  w.ai->PushRecord(aiRecord({.x = 105.0f, .y = 94.0f, .vx = 2.0f, .flags = kGmAiRecAir, .buttons = kGmAiA}));
  for (int i = 0; i < 10; ++i) {
    w.ai->PushRecord(aiRecord({.x = 130.0f + 2.0f * float(i), .y = 100.0f, .vx = 2.0f, .flags = kGmAiRecGround, .groundSpeed = 2.0f}));
  }
  // Still in the air from an earlier jump: the take-off record waits.
  w.air(w.partner, 0.0f, 1.0f);
  w.frame();
  EXPECT_EQ(w.ai->ringCount, 13u);
  EXPECT_EQ(w.ai->pad.buttons & kGmAiA, 0);
  // Landed: A at the take-off record, which is taken.
  w.ground(w.partner);
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons & kGmAiA, kGmAiA);
  EXPECT_EQ(w.ai->ringCount, 12u);
  // In the air with A held: A stays pressed through the recorded jump.
  w.air(w.partner, 2.0f, -3.0f);
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons & kGmAiA, kGmAiA);
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons & kGmAiA, kGmAiA);
  EXPECT_EQ(w.ai->ringCount, 10u);
  EXPECT_EQ(w.top(), "AiReplay");
}

TEST_F(PlyAiTrackTest, FarRecordsStopTheReplayExceptInNoLeftStages) {
  for (const int16_t stage : {int16_t(4), int16_t(7)}) {
    SCOPED_TRACE(stage);
    gmStageNo = stage;
    placeTree({AiActive(), AiTrack(), AiReplay()});
    w.postLeader = false;
    w.ai->ClearRing();
    w.place(w.partner, 300.0f, 100.0f);
    for (int i = 0; i < 12; ++i) {
      w.ai->PushRecord(aiRecord({.x = 200.0f + float(i), .y = 100.0f, .vx = 2.0f, .flags = kGmAiRecGround, .groundSpeed = 2.0f}));
    }
    w.frame();
    EXPECT_EQ(w.stack(), "AiRoot AiActive AiTrack AiReplay");
    EXPECT_EQ(w.ai->ringCount, stage == 7 ? 9u : 12u);
    if (stage == 4) {
      EXPECT_EQ(w.ai->pad.buttons, kGmAiLeft);  // steers back toward it
    }
  }
}

TEST_F(PlyAiTrackTest, RecordsAtRestSendTheReplayBackToWaiting) {
  placeTree({AiActive(), AiTrack(), AiReplay()});
  w.postLeader = false;
  w.place(w.partner, 150.0f, 100.0f);
  w.place(w.lead, 176.0f, 100.0f);
  for (int i = 0; i < 12; ++i) w.ai->PushRecord(aiRecord({.x = 140.0f, .y = 100.0f, .flags = kGmAiRecGround}));
  // The partner is in position: every record is taken, the replay pops and
  // the track state hands over to waiting in the same frame.
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, 0);
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiWait");
  EXPECT_EQ(w.ai->ringCount, 0u);  // the ring lives only while tracking
}

TEST_F(PlyAiTrackTest, ReplaySteersTowardRecordsOnTheirPlatformsPresentPlace) {
  // The records were taken on a placed platform that has since moved 30 to
  // the left of the partner.
  auto platform = std::make_unique<GM_STAGE_OBJ_WORK>();
  GM_EVT_REC rec{};
  platform->obj.kind = kGmObjKindOther;
  platform->obj.workSize = sizeof(GM_STAGE_OBJ_WORK);
  platform->rec = &rec;
  platform->obj.pos = GM_VEC3{60.0f, 110.0f, 0.0f};
  GM_OBJ_WORK* savedHead = gmObjSys.objHead;
  gmObjSys.objHead = &platform->obj;
  placeTree({AiActive(), AiTrack(), AiReplay()});
  w.postLeader = false;
  w.place(w.partner, 100.0f, 100.0f);
  for (int i = 0; i < 12; ++i) {
    GM_PLY_AI_RECORD r = aiRecord({.x = 130.0f, .y = 100.0f, .vx = 1.0f,
                                   .flags = kGmAiRecGround | kGmAiRecRiding, .groundSpeed = 1.0f});
    r.rideKind = kGmAiRidePlaced;
    r.rideRef.rec = &rec;
    r.rideOffset = GM_VEC3{10.0f, -10.0f, 0.0f};
    w.ai->PushRecord(r);
  }
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiLeft);  // the stored positions lie to the right
  platform->rec = nullptr;                  // the platform is gone: the stored positions count
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight);
  gmObjSys.objHead = savedHead;
}

TEST_F(PlyAiTrackTest, A182ndRecordResetsToTheChooser) {
  placeTree({AiActive(), AiTrack(), AiReplay()});
  w.postLeader = false;
  w.place(w.partner, 100.0f, 100.0f);
  for (int i = 0; i < 181; ++i) w.ai->PushRecord(aiRecord({.x = 500.0f, .y = 100.0f, .vx = 1.0f}));
  w.postLeader = true;
  w.ground(w.lead, 1.0f);
  w.place(w.lead, 500.0f, 100.0f);
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiFollow AiApproach");
  EXPECT_EQ(w.ai->ringCount, 0u);
}

TEST_F(PlyAiTrackTest, DashRecordsAreCopied) {
  placeTree({AiActive(), AiTrack(), AiReplayDash()});
  w.postLeader = false;
  w.place(w.partner, 100.0f, 100.0f);
  for (int i = 0; i < 3; ++i) {
    GM_PLY_AI_RECORD r = aiRecord({.x = 100.0f, .y = 100.0f, .flags = kGmAiRecGround | kGmAiRecCrouch});
    r.buttons = kGmAiDown;
    r.dirBits = kGmAiDown;
    r.stickY = 0x7000;
    w.ai->PushRecord(r);
  }
  for (int i = 0; i < 12; ++i) {
    w.ai->PushRecord(aiRecord({.x = 100.0f, .y = 100.0f, .flags = kGmAiRecGround | kGmAiRecDashCharge,
                               .buttons = kGmAiA}));
  }
  w.frame();  // crouch copied from the record
  EXPECT_EQ(w.ai->pad.buttons, kGmAiDown);
  EXPECT_EQ(w.ai->pad.stickY, 0x7000);
  EXPECT_EQ(w.ai->ringCount, 14u);
  w.frames(2);
  w.partner->state = 11;  // charging: the record's jump buttons
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiDown | kGmAiA);
  EXPECT_EQ(w.ai->ringCount, 11u);
  w.frames(2);
  EXPECT_EQ(w.ai->ringCount, 9u);
  w.frame();  // fewer than 10 records: nothing
  EXPECT_EQ(w.ai->pad.buttons, 0);
}

TEST_F(PlyAiTrackTest, TrackStartWaitsTwoFramesThenPicksDashReplayOrWaiting) {
  struct Case {
    uint32_t flags;
    float leadSpeed;
    const char* top;
  };
  const Case cases[] = {
      {kGmAiRecGround, 0.0f, "AiWait"},  // the leader did not move after all
      {kGmAiRecGround, 1.0f, "AiReplay"},
      {kGmAiRecGround | kGmAiRecCrouch, 0.0f, "AiReplayDash"},
  };
  w.postLeader = false;
  w.place(w.lead, 226.0f, 100.0f);
  w.place(w.partner, 200.0f, 100.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    placeTree({AiActive(), AiWait()});
    w.ai->counter = 0;
    w.ground(w.lead, c.leadSpeed);
    w.script = {{w.frameNo, 2, 0, kGmMsgLeader, {}}};
    GM_PLY_AI_RECORD r = aiRecord({.x = 226.0f, .y = 100.0f, .vx = 1.0f, .flags = c.flags});
    w.script[0].data.assign(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r + 1));
    w.frame();
    ASSERT_EQ(w.top(), "AiTrackStart");
    EXPECT_EQ(w.ai->holdFrames, 2);
    w.ai->PushRecord(r);
    w.frame();
    EXPECT_EQ(w.top(), "AiTrackStart");
    w.frame();
    EXPECT_EQ(w.top(), c.top);
    EXPECT_EQ(w.ai->holdActive, 0);
  }
}

TEST_F(PlyAiTrackTest, WaitHopsAtMostThreeTimesWhileTheFloorAheadAllows) {
  ASSERT_NO_FATAL_FAILURE(loadMap({{2, 3, 0}}));
  w.place(w.lead, 80.0f, 256.0f - 13.0f);
  w.place(w.partner, 55.0f, 256.0f - 13.0f);
  placeTree({AiActive(), AiWait()});
  w.ai->counter = 3;
  int hops = 0;
  for (int f = 0; f < 60; ++f) {
    w.frame();
    if (w.ai->pad.buttons & kGmAiA) {
      ++hops;
      w.air(w.partner, 0.0f, -2.0f);
    } else if (w.top() == "AiHopLand") {
      w.ground(w.partner);
    }
  }
  EXPECT_EQ(hops, 3);
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiWait");
}

TEST_F(PlyAiTrackTest, GuideBCopiesTheRecordedDirections) {
  placeTree({AiActive(), AiTrack(), AiReplay()});
  w.postLeader = false;
  w.place(w.partner, 100.0f, 100.0f);
  for (int i = 0; i < 3; ++i) {
    GM_PLY_AI_RECORD r = aiRecord({.x = 100.0f, .y = 100.0f, .flags = kGmAiRecGuideB, .buttons = 0x1009});
    r.dirBits = 0x8;
    r.stickX = 0x4000;
    w.ai->PushRecord(r);
  }
  w.ai->PushRecord(aiRecord({.x = 100.0f, .y = 100.0f, .flags = kGmAiRecAir, .buttons = 0x1000}));
  w.partner->state = 158;
  w.frame();  // the track state puts the guide in
  EXPECT_EQ(w.top(), "AiReplayGuideB");
  w.frames(3);
  EXPECT_EQ(w.ai->pad.buttons, 0x9);  // direction bits only; A is not recorded as airborne
  EXPECT_EQ(w.ai->pad.stickX, 0x4000);
  EXPECT_EQ(w.ai->ringCount, 1u);
  // Out of the state: an airborne oldest record is taken and replay resumes.
  w.partner->state = 0;
  w.frame();
  EXPECT_EQ(w.top(), "AiReplay");
  EXPECT_EQ(w.ai->ringCount, 0u);
}

}  // namespace
}  // namespace gmtest
