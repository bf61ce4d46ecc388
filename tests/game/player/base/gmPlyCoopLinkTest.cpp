// What the co-op moves share: the freeze, the grip attachment, the clearance
// and room tests, the pair leader, the cooldown, the leap, the spin hold, the
// water entry line and the pad pulse.
#include <cmath>
#include <string>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/coop/gmPlyCoopTestFixture.h"

namespace gmtest {
namespace {

using PlyCoopLinkTest = PlyCoopTest;

// Two begins push one entry of owner 2; one end pops it and sets the stage
// bits again. With a full stack nothing is pushed but the bits still clear.
TEST_F(PlyCoopLinkTest, FreezeStacksOnce) {
  gmStageStatus = 0xC00;
  gmPlyCoopFreezeBegin(lead.p);
  gmPlyCoopFreezeBegin(partner.p);
  EXPECT_EQ(gmObjSys.pauseDepth, 1);
  EXPECT_EQ(gmObjSys.pauseOwners[0], 2);
  EXPECT_EQ(gmObjSys.pauseLevels[0], 1);
  EXPECT_NE(gmObjSys.sysFlags & kGmSysPauseRequested, 0u);
  EXPECT_EQ(gmStageStatus & 0xC00u, 0u);
  gmPlyCoopFreezeEnd(lead.p);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);
  EXPECT_EQ(gmStageStatus & 0xC00u, 0xC00u);
  gmPlyCoopFreezeEnd(lead.p);  // nothing of ours on top: the stage bits stay as they are
  gmStageStatus = 0;
  gmPlyCoopFreezeEnd(lead.p);
  EXPECT_EQ(gmStageStatus, 0u);

  for (int i = 0; i < kGmPauseStackMax; ++i) gmObjPausePush(3, 7);
  gmStageStatus = 0xC00;
  gmPlyCoopFreezeBegin(lead.p);
  EXPECT_EQ(gmObjSys.pauseDepth, kGmPauseStackMax);
  EXPECT_EQ(gmObjSys.pauseOwners[kGmPauseStackMax - 1], 7);
  EXPECT_EQ(gmStageStatus & 0xC00u, 0u);
}

// The leader takes the forced-run push: 0 for both without a pair, the lead
// until it hangs from the partner, then the partner.
TEST_F(PlyCoopLinkTest, PairLeaderAndCooldown) {
  EXPECT_EQ(gmPlyCoopIsPairLeader(lead.p), 0);
  EXPECT_EQ(gmPlyCoopIsPairLeader(partner.p), 0);
  lead.p->mode |= kGmPlyMdCoopPaired;
  partner.p->mode |= kGmPlyMdCoopPaired;
  EXPECT_EQ(gmPlyCoopIsPairLeader(lead.p), 1);
  EXPECT_EQ(gmPlyCoopIsPairLeader(partner.p), 0);
  lead.p->mode |= kGmPlyMdCoopHangs;
  EXPECT_EQ(gmPlyCoopIsPairLeader(lead.p), 0);
  EXPECT_EQ(gmPlyCoopIsPairLeader(partner.p), 1);
  partner.p->slot = 2;
  EXPECT_EQ(gmPlyCoopIsPairLeader(partner.p), 0);
  partner.p->slot = 1;

  // The cooldown follows the partner's air chain, on both players.
  struct Case {
    int32_t chain;
    float frames;
  };
  for (const Case c : {Case{0, 90.0f}, Case{1, 90.0f}, Case{3, 150.0f}}) {
    partner.p->airChain = c.chain;
    lead.p->carryFlightTimer = partner.p->carryFlightTimer = 0.0f;
    gmPlyCoopSetCooldown(lead.p);
    EXPECT_EQ(lead.p->carryFlightTimer, c.frames) << c.chain;
    EXPECT_EQ(partner.p->carryFlightTimer, c.frames) << c.chain;
  }
  lead.p->mode |= kGmPlyMdCoopArrived | kGmPlyMdCoopHold;
  gmPlyCoopRelease(lead.p);
  EXPECT_EQ(lead.p->mode & (kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold), 0u);
  EXPECT_NE(lead.p->obj.moveFlags & kGmMoveSlopeAccel, 0u);
}

// The grip points meet (node y is in draw space); depth only while a body
// turn turns the grip; the forced run outside 46..51; the move is the frame
// displacement.
TEST_F(PlyCoopLinkTest, GripAttach) {
  GM_PLY_WORK *p = lead.p, *q = partner.p;
  q->obj.pos = GM_VEC3{100.0f, 50.0f, 4.0f};
  q->handMatrix[1].m[12] = 103.0f;  // grip 3 right, 2 up (draw y -48 is world y 48)
  q->handMatrix[1].m[13] = -48.0f;
  q->handMatrix[1].m[14] = 10.0f;
  p->obj.pos = GM_VEC3{0.0f, 0.0f, 0.0f};
  p->handMatrix[1].m[12] = -1.0f;  // own grip 1 left, 5 up
  p->handMatrix[1].m[13] = 5.0f;
  p->handMatrix[1].m[14] = 2.0f;
  float grip[3], second[3];
  gmPlyGetGripOffsets(q, grip, second);
  EXPECT_FLOAT_EQ(grip[0], 3.0f);
  EXPECT_FLOAT_EQ(grip[1], 2.0f);
  EXPECT_FLOAT_EQ(grip[2], 6.0f);
  EXPECT_FLOAT_EQ(second[0], -100.0f);
  gmPlyGetGripOffsets(q, nullptr, nullptr);

  p->state = 58;
  gmPlyCoopAttach(p, q);
  // Own grip moves with the player: (-1, 5) at the origin is 1 left, 5 up.
  EXPECT_FLOAT_EQ(p->obj.pos.x, 104.0f);
  EXPECT_FLOAT_EQ(p->obj.pos.y, 53.0f);
  EXPECT_FLOAT_EQ(p->obj.pos.z, 4.0f);  // not turned: the other's depth
  EXPECT_FLOAT_EQ(p->obj.moveDisp.x, 104.0f);
  EXPECT_FLOAT_EQ(p->obj.moveDisp.y, 53.0f);
  EXPECT_FLOAT_EQ(p->obj.prevPos.x, 0.0f);

  // A turn under way in 62: the depths count.
  p->state = 62;
  p->obj.word[0].u = 1;
  p->obj.pos = GM_VEC3{0.0f, 0.0f, 0.0f};
  p->handMatrix[1].m[14] = 2.0f;
  gmPlyCoopAttach(p, q);
  EXPECT_NE(p->obj.pos.z, 4.0f);

  // The forced run adds the push outside the call states only.
  p->obj.word[0].u = 0;
  p->status |= 0x8000;
  p->pushValue = 2.0f;
  for (int32_t s : {47, 58}) {
    p->state = s;
    p->obj.pos = GM_VEC3{0.0f, 0.0f, 0.0f};
    gmPlyCoopAttach(p, q);
    EXPECT_FLOAT_EQ(p->obj.pos.x, s == 47 ? 104.0f : 106.0f) << s;
  }
}

// Against the wall (x 384) the lead is pushed back so that the partner fits
// 22.92 units ahead, but stays the margin off the wall behind; the partner
// is pushed forward off the wall behind it.
TEST_F(PlyCoopLinkTest, ClearSidesAndAbove) {
  loadMap();
  GM_PLY_WORK* p = lead.p;
  stand(p, 370.0f);  // right edge 376: 8 units to the wall
  const float mid[2] = {0.0f, 0.0f};
  gmPlyCoopClearSides(p, 2);
  EXPECT_NEAR(gmPlyProbeDistance(kGmDirRight, p, 45.84f, mid), kGmPlyCoopGap, 0.01f);
  EXPECT_FLOAT_EQ(p->obj.pos.y, kCoopFloorY);
  // Between the pillar and the wall: back only until the margin remains.
  for (int32_t mode : {2, 3}) {
    stand(p, 370.0f);
    p->obj.pos.y = 51.0f;
    gmPlyCoopClearSides(p, mode);
    EXPECT_NEAR(gmPlyProbeDistance(kGmDirLeft, p, 45.84f, mid), mode == 2 ? 3.0f : 5.0f, 0.01f) << mode;
    EXPECT_LT(gmPlyProbeDistance(kGmDirRight, p, 45.84f, mid), kGmPlyCoopGap) << mode;
  }
  // Against the pillar's right face with room ahead: pushed off by the margin.
  stand(p, 352.0f + 6.0f + 1.0f);
  p->obj.pos.y = 51.0f;
  const float before = gmPlyProbeDistance(kGmDirLeft, p, 45.84f, mid);
  gmPlyCoopClearSides(p, 3);
  EXPECT_LT(before, 5.0f);
  EXPECT_NEAR(gmPlyProbeDistance(kGmDirLeft, p, 45.84f, mid), 5.0f, 0.01f);

  // The partner just right of the wall (its -x side) is pushed clear of it
  // by the gap and the margin.
  GM_PLY_WORK* q = partner.p;
  stand(q, 455.0f);  // left edge 449, next to the wall's face
  gmPlyCoopClearSides(q, 3);
  EXPECT_NEAR(gmPlyProbeDistance(kGmDirLeft, q, 45.84f, mid), 5.0f + kGmPlyCoopGap, 0.01f);
  stand(q, 300.0f);
  gmPlyCoopClearSides(q, 3);
  EXPECT_EQ(q->obj.pos.x, 300.0f);

  // Under the ceiling (x 128..191, bottom y 72) a player with 11 units of
  // room above is pushed down until it has 31.5 (mode 2) or 31.0 (mode 3).
  struct Case {
    int32_t mode;
    float room;
  };
  for (const Case c : {Case{2, 31.5f}, Case{3, 31.0f}}) {
    stand(p, 160.0f);
    p->obj.pos.y = kCoopFloorY - 20.0f;  // top at 83
    gmPlyCoopClearAbove(p, c.mode);
    EXPECT_NEAR(p->obj.pos.y - 12.0f - kCoopCeilingY, c.room, 0.01f) << c.mode;
  }
  stand(p, 160.0f);
  p->obj.pos.y = kCoopFloorY - 20.0f;
  gmPlyCoopClearAbove(p, 0);
  EXPECT_EQ(p->obj.pos.y, kCoopFloorY - 20.0f);
}

// The room test: a level floor always has room; otherwise the height the
// lead needs (60, under water 50) above and below, and no cell of map flag
// 0x40 in zone 2.
TEST_F(PlyCoopLinkTest, RoomTest) {
  loadMap();
  struct Case {
    const char* what;
    float x, y;
    bool ground, water;
    int32_t stage;
    int want;
  };
  const Case cases[] = {
      {"level floor", 160.0f, kCoopFloorY, true, false, 0, 1},
      {"air, open", 40.0f, 60.0f, false, false, 0, 1},
      {"air under the ceiling: 56 units", 160.0f, 100.0f, false, false, 0, 0},
      {"the same under water", 160.0f, 100.0f, false, true, 0, 1},
      {"sloped floor under the ceiling", 160.0f, kCoopFloorY, true, false, 0, 0},
      {"zone 2, a marked cell", 288.0f, 100.0f, false, false, 8, 0},
      {"zone 1, a marked cell", 288.0f, 100.0f, false, false, 4, 1},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    GM_PLY_WORK* p = lead.p;
    stand(p, c.x);
    p->obj.pos.y = c.y;
    if (!c.ground) p->obj.moveFlags = 0x10;
    if (c.ground && c.y == kCoopFloorY && c.want == 0) p->obj.angle[2] = 0x3C01;
    p->status = c.water ? kGmPlyStUnderWater : 0;
    EXPECT_EQ(gmPlyCoopCheckRoom(p), c.want) << c.what;
    EXPECT_FLOAT_EQ(p->obj.pos.x, c.x) << c.what;  // positions restored
  }
  // A partner without a lead has no room.
  gmPlySlotSet(0, nullptr);
  EXPECT_EQ(gmPlyCoopCheckRoom(partner.p), 0);
}

// The leap: 8 units a frame toward the point, the arc's rise by the frame
// count, the cue, depth only on two-lane stages; it ends on frame n.
TEST_F(PlyCoopLinkTest, LeapPlan) {
  GM_PLY_WORK *p = partner.p, *q = lead.p;
  struct Case {
    float dx;
    uint32_t twoLane;
    int32_t frames;
    float g, h;
  };
  const Case cases[] = {{160.0f + 32.0f, 0, 24, 16.0f, 32.0f}, {300.0f + 32.0f, 0x20000000, 41, 8.0f, 16.0f}};
  for (const Case& c : cases) {
    gmStageStatus = c.twoLane;
    q->obj.pos = GM_VEC3{c.dx - 32.0f, 50.0f, 8.0f};
    p->obj.pos = GM_VEC3{0.0f, 50.0f, 0.0f};
    p->obj.moveFlags = kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity;
    (void)cues();
    gmPlyCoopLeapPlan(p, 0.0f, 32.0f);
    EXPECT_EQ(cues(), std::vector<std::string>{"Coop01"});
    EXPECT_EQ(p->ringFrames, c.frames);
    EXPECT_FLOAT_EQ(p->ringLift, c.h / float(c.frames));
    EXPECT_FLOAT_EQ(p->obj.speed.x, 8.0f);
    EXPECT_FLOAT_EQ(p->obj.speed.y, -c.g - c.h / float(c.frames));
    EXPECT_EQ(p->obj.speed.z, c.twoLane ? 8.0f / float(c.frames) : 0.0f);
    EXPECT_EQ(p->obj.moveFlags & (kGmMoveGroundSpeed | kGmMoveGravity), 0u);
    int ended = 0;
    for (int f = 1; f <= c.frames; ++f) {
      ended = gmPlyCoopLeapStep(p);
      if (f < c.frames) {
        ASSERT_EQ(ended, 0) << f;
      }
    }
    EXPECT_EQ(ended, 1);
    EXPECT_NE(p->obj.moveFlags & kGmMoveGroundSpeed, 0u);
  }
  gmStageStatus = 0;
  // Straight below, or nearer than a step: at least one frame, finite steps.
  for (const GM_VEC3 at : {GM_VEC3{-32.0f, 0.0f, 0.0f}, GM_VEC3{-30.0f, 50.0f, 0.0f}}) {
    q->obj.pos = GM_VEC3{0.0f, 50.0f, 0.0f};
    p->obj.pos = at;
    gmPlyCoopLeapPlan(p, 0.0f, -32.0f);
    EXPECT_GE(p->ringFrames, 1);
    EXPECT_TRUE(std::isfinite(p->ringLift));
    EXPECT_TRUE(std::isfinite(p->obj.speed.y));
  }
}

// The spin hold: up by 0.1 toward the hold, down by at most 0.125 while
// the control is unlocked, in the air on speed x with the ground speed bled.
TEST_F(PlyCoopLinkTest, SpinHold) {
  struct Case {
    bool ground, left;
    float speed, lock, want, wantGround;
  };
  const Case cases[] = {
      {true, false, 10.0f, 0.0f, 10.1f, 10.1f},    {true, false, 14.95f, 0.0f, 15.0f, 15.0f},
      {true, true, -10.0f, 0.0f, -10.1f, -10.1f},  {true, false, 15.05f, 0.0f, 15.0f, 15.0f},
      {true, false, 17.0f, 0.0f, 16.875f, 16.875f}, {true, false, 17.0f, 3.0f, 17.0f, 17.0f},
      {true, true, 5.0f, 0.0f, 4.9f, 4.9f},  // facing left, running right: up toward -hold
      {false, false, 10.0f, 0.0f, 10.1f, 0.875f},
  };
  for (const Case& c : cases) {
    GM_PLY_WORK* p = lead.p;
    p->spinHold = 15.0f;
    p->controlLock = c.lock;
    p->obj.dispFlags = c.left ? kGmDispMirrorX : 0;
    p->obj.moveFlags = c.ground ? kGmMoveGround : 0x10;
    p->obj.groundSpeed = c.ground ? c.speed : 1.0f;
    p->obj.speed.x = c.ground ? 0.0f : c.speed;
    gmPlyCoopHoldSpinSpeed(p);
    EXPECT_FLOAT_EQ(c.ground ? p->obj.groundSpeed : p->obj.speed.x, c.want) << c.speed << " " << c.ground;
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, c.wantGround) << c.speed << " " << c.ground;
  }
  lead.p->spinHold = 0.0f;
  lead.p->obj.groundSpeed = 3.0f;
  gmPlyCoopHoldSpinSpeed(lead.p);
  EXPECT_EQ(lead.p->obj.groundSpeed, 3.0f);
}

// The water line between the previous and the current foot height, on a
// floor outside the two wall bands.
TEST_F(PlyCoopLinkTest, WaterEntry) {
  struct Case {
    uint16_t level;
    float prevY, y;
    uint16_t angle;
    bool ground;
    int want;
  };
  const Case cases[] = {
      {100, 80.0f, 90.0f, 0, true, 1},       {100, 87.0f, 90.0f, 0, true, 1},  // feet 100 -> 103
      {100, 88.0f, 90.0f, 0, true, 0},       {100, 70.0f, 80.0f, 0, true, 0},
      {100, 80.0f, 90.0f, 0x4000, true, 0},  {100, 80.0f, 90.0f, 0x2000, true, 1},
      {100, 80.0f, 90.0f, 0xC000, true, 0},  {100, 80.0f, 90.0f, 0, false, 0},
      {kGmWaterNone, 80.0f, 90.0f, 0, true, 0},
  };
  for (const Case& c : cases) {
    gmWaterLevel = c.level;
    GM_PLY_WORK* p = lead.p;
    p->obj.prevPos.y = c.prevY;
    p->obj.pos.y = c.y;
    p->obj.angle[2] = c.angle;
    p->obj.moveFlags = c.ground ? kGmMoveGround : 0x10;
    EXPECT_EQ(gmPlyCheckWaterEntry(p), c.want) << c.level << " " << c.prevY << " " << std::hex << c.angle;
  }
}

// The co-op pulse: 30 frames at the strength, on one slot or both, never
// over a stronger rumble.
TEST_F(PlyCoopLinkTest, Pulse) {
  gmPlyCoopPulse(partner.p, 0, 0x2000, 2);
  EXPECT_FALSE(rumbling(0));
  EXPECT_TRUE(rumbling(1));
  EXPECT_EQ(gmPadVibWork->rec[1].duration, 30.0f);
  EXPECT_EQ(gmPadVibWork->rec[1].pauseLevel, 2);
  rumblesOff();
  gmPadVibWork->rec[0].priority = 0x4000;
  gmPlyCoopPulse(lead.p, 1, 0x2000, 0);
  EXPECT_FALSE(rumbling(0));
  EXPECT_TRUE(rumbling(1));
}

}  // namespace
}  // namespace gmtest
