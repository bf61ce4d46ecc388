// The frame status's checks on a player record: air and drowning, the time
// limit, falling out, crushing by a solid and by a screen edge, and the
// landings a state requested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/moves/gmPlyChecks.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/draw/gmPlyEffTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

bool chkLogged(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log) {
    if (l == line) return true;
  }
  return false;
}

// Live rings on the water line: parentless effects at the water level.
int ripples(float x) {
  int n = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    n += o->kind == kGmEffKind && !(o->flags & kGmObjKill) && !gmObjGet(o->parent) &&
         o->pos.x == x && o->pos.y == float(gmStageWaterLevel);
  }
  return n;
}

class PlyChecksTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmMusicState = 0;
    gmWaterLevel = 0xFFFF;
    gmStageFlags = 0;
    gmObjSys.sysFlags = 0;
  }
  void TearDown() override {
    gmWaterLevel = 0xFFFF;
    gmStageWaterLevel = kGmNoWater;
    gmMusicState = 0;
    gmMapColl.pixelHeight = 0;
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    plCallLogEnd();
  }
};

// A lead held under a water line with the standard air limit, beside the
// stage's effect banks: the warnings, the drowning song, the countdown digit
// effects and the bubbles, and the drowning, each at its air frame.
class PlyChecksEffTest : public plyeff::PlyEffTest {
 protected:
  void SetUp() override {
    PlyEffTest::SetUp();
    gmMusicState = 0;
    gmStageFlags = 0;
    gmObjSys.sysFlags = 0;
  }
  void TearDown() override {
    gmMusicState = 0;
    gmStageWaterLevel = kGmNoWater;
    plCallLogEnd();
    PlyEffTest::TearDown();
  }
};

// With its head just out (the surface within 8 below and 4 above y) the
// player leaves a ring on the water line under itself, one a frame; deeper
// down, none.
TEST_F(PlyChecksEffTest, HeadAtTheSurfaceLeavesRipples) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = runner(0, 0, 120, 400);
  p->status |= kGmPlyStUnderWater;
  struct Case {
    int surface;
    int ripples;
  };
  for (const Case& c : {Case{397, 1}, Case{407, 1}, Case{409, 0}, Case{380, 0}}) {
    gmWaterLevel = uint16_t(c.surface);
    gmStageWaterLevel = c.surface;
    const int before = ripples(120.0f);
    gmPlyWaterCheck(p);
    EXPECT_EQ(ripples(120.0f) - before, c.ripples) << c.surface;
  }
  // Each ring keeps to the line, widens and goes after 360 frames.
  gmWaterLevel = 300;
  gmStageWaterLevel = 300;
  for (int f = 0; f < 10; ++f) fullFrame();
  EXPECT_EQ(ripples(120.0f), 2);
  EXPECT_TRUE(until([] { return ripples(120.0f) == 0; }));
}

TEST_F(PlyChecksEffTest, AirRunsOutOnItsSchedule) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = runner(0, 0, 200, 400);
  ASSERT_EQ(p->airLimit, 1800.0f);
  gmWaterLevel = 300;  // far above the head
  uitest::recordingAudioStart();
  std::vector<int> attention, digits, bubbles;
  int song = -1, killed = -1, splashes = 0;
  int digitCount[6] = {};
  size_t cues = 0;
  for (int f = 0; f < 1802 && killed < 0; ++f) {
    const int bubblesBefore = countCommon(16);
    plCallLogBegin();
    gmPlyWaterCheck(p);
    const std::vector<std::string> log = plCallLogEnd();
    const int air = int(p->airTimer);
    const std::vector<std::string> started = uitest::cuesStarted();
    for (size_t i = cues; i < started.size(); ++i) {
      if (started[i] == "Attention") attention.push_back(air);
    }
    cues = started.size();
    for (int d = 0; d <= 5; ++d) {
      const int n = countCommon(27 + d);
      if (n != digitCount[d]) digits.push_back(air * 10 + d);
      digitCount[d] = n;
    }
    if (countCommon(16) > bubblesBefore) bubbles.push_back(air);
    if (f == 0) splashes = countCommon(79);
    if (song < 0 && (gmMusicState & kGmMusicOver0Timer)) song = air;
    if (chkLogged(log, "gmPlyKill 0")) {
      killed = f + 1;  // the death zeroes the air timer: frames under water
      EXPECT_EQ(countOn(34, p), 1);  // the drowning effect on the player
    }
  }
  uitest::recordingAudioStop();
  EXPECT_EQ(splashes, 1);  // the entry's splash at the water line
  EXPECT_EQ(attention, (std::vector<int>{300, 600, 900, 1200}));
  EXPECT_EQ(song, 1110);
  // Digit 5 at 1140 down to 0 at 1740, one every 120 frames.
  EXPECT_EQ(digits, (std::vector<int>{11405, 12604, 13803, 15002, 16201, 17400}));
  EXPECT_EQ(killed, 1801);
  ASSERT_EQ(bubbles.size(), 36u);  // the entry's, then every 50 frames below the limit
  EXPECT_EQ(bubbles.front(), 1);
  EXPECT_EQ(bubbles.back(), 1750);
  EXPECT_NE(p->status & kGmPlyStUnderWater, 0u);
}

TEST_F(PlyChecksTest, AirStaysAtZeroForTheHeadOutAndTheComputerPartner) {
  PlyRecord r(1);
  GM_PLY_WORK* p = r.p;
  p->slot = 1;
  p->mode |= kGmPlyMdComputer;
  p->obj.pos.y = 400.0f;
  gmWaterLevel = 300;
  plCallLogBegin();
  for (int f = 0; f < 2000; ++f) gmPlyWaterCheck(p);
  std::vector<std::string> log = plCallLogEnd();
  EXPECT_EQ(p->airTimer, 0.0f);
  EXPECT_FALSE(chkLogged(log, "gmPlyKill 1"));
  // A human player with its head out: the surface between y - 4 and y + 10.
  p->mode &= ~kGmPlyMdComputer;
  for (int surface : {397, 407, 409}) {
    gmWaterLevel = uint16_t(surface);
    p->airTimer = 500.0f;
    gmPlyWaterCheck(p);
    EXPECT_EQ(p->airTimer, 0.0f) << surface;
    EXPECT_NE(p->status & kGmPlyStUnderWater, 0u) << surface;
  }
  // Air counts while paused objects, carried players and finished acts hold still.
  gmWaterLevel = 300;
  p->airTimer = 10.0f;
  gmObjSys.sysFlags = kGmSysPaused;
  gmPlyWaterCheck(p);
  EXPECT_EQ(p->airTimer, 10.0f);
  gmObjSys.sysFlags = 0;
  p->status |= kGmPlyStCarried;
  gmPlyWaterCheck(p);
  EXPECT_EQ(p->airTimer, 10.0f);
}

TEST_F(PlyChecksTest, EnteringAndLeavingTheWater) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  const GM_PLY_PARAM& param = gmPlyParam(0, 0);
  p->obj.pos.y = 400.0f;
  uitest::recordingAudioStart();
  gmWaterLevel = 395;  // above y + 10? no: 395 < 410, the feet are in
  gmPlyWaterCheck(p);  // the splash effect itself needs the effect banks (above)
  EXPECT_NE(p->status & kGmPlyStUnderWater, 0u);
  EXPECT_LT(p->obj.gravity, param.gravity);  // the water's parameters
  EXPECT_EQ(uitest::cuesStarted(), std::vector<std::string>{"Spray"});
  // Out: surface at y + 10 or lower.
  gmWaterLevel = 410;
  p->airTimer = 20.0f;
  gmPlyWaterCheck(p);
  EXPECT_EQ(p->status & kGmPlyStUnderWater, 0u);
  EXPECT_EQ(p->airTimer, 0.0f);
  EXPECT_EQ(p->obj.gravity, param.gravity);
  EXPECT_EQ(p->obj.fallSpeedMax, param.fallCap);
  EXPECT_EQ(uitest::cuesStarted(), (std::vector<std::string>{"Spray", "Spray"}));
  // A quiet stage: no splash, no cue.
  gmStageFlags = 0x2000;
  gmWaterLevel = 395;
  gmPlyWaterCheck(p);
  EXPECT_EQ(uitest::cuesStarted().size(), 2u);
  uitest::recordingAudioStop();
}

TEST_F(PlyChecksTest, TimeLimitKillsAtFrame35999) {
  struct Case {
    int32_t time;
    uint32_t gameFlags, stageFlags, status;
    bool kill;
    uint32_t stageAfter;
  };
  const Case cases[] = {
      {35998, 0, 0, 0, false, 0},
      {35999, 0, 0, 0, true, 0x200},
      {35999, 0, 0x4, 0, false, 0x4},                // a blocking stage flag
      {35999, 0, 0, kGmPlyStSpecialOff, false, 0},   // the player's own exemption
      {35999, 0, 0, kGmPlyStCarried, false, 0},
      {1, kGmGfSpecial, 0, 0, false, 0},               // special stage: time left
      {0, kGmGfSpecial, 0, 0, false, 0x40000},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    gmActTime = c.time;
    gmGameFlags = c.gameFlags;
    gmStageFlags = c.stageFlags;
    r.p->status = c.status;
    plCallLogBegin();
    gmPlyTimeLimitCheck(r.p);
    const std::vector<std::string> log = plCallLogEnd();
    EXPECT_EQ(chkLogged(log, "gmPlyKill 0"), c.kill) << c.time;
    EXPECT_EQ(gmStageFlags, c.stageAfter) << c.time;
    EXPECT_EQ((gmGameFlags & kGmGfTimeOver) != 0, (c.stageAfter & 0x40200u) != 0) << c.time;
    if (c.stageAfter & 0x40000) {
      EXPECT_EQ(r.p->obj.moveFlags & 0x2100u, 0x2100u);
    }
  }
}

TEST_F(PlyChecksTest, FallOutSixteenUnitsBelowTheScrollBottom) {
  gmMapColl.pixelHeight = 2048;
  struct Case {
    int16_t stage;
    float y;
    int32_t state;
    uint32_t status;
    bool falls;
  };
  const Case cases[] = {
      {0, 2048.0f - 528.5f, 0, 0, false}, {0, 2048.0f - 528.0f, 0, 0, true}, {27, 1600.0f, 0, 0, true},
      {28, 2048.0f - 16.5f, 0, 0, false}, {28, 2048.0f - 16.0f, 0, 0, true}, {0, 1900.0f, 152, 0, false},
      {0, 1900.0f, 0, kGmPlyStCarried, false},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    gmStageNo = c.stage;
    r.p->state = c.state;
    r.p->status = c.status;
    r.p->obj.pos.y = c.y;
    gmPlyFallOutCheck(r.p);
    EXPECT_EQ(r.p->state == 23, c.falls) << c.stage << " " << c.y;
  }
  // No map, nothing to fall out of.
  gmMapColl.pixelHeight = 0;
  PlyRecord r;
  r.p->obj.pos.y = 5000.0f;
  gmPlyFallOutCheck(r.p);
  EXPECT_EQ(r.p->state, 0);
}

// The quarter of the ground angle, the facing and the flip decide which
// contact pins a player that a screen edge pushes.
TEST_F(PlyChecksTest, EdgeCrushByQuarter) {
  gmScrollOriginX() = 1000.0f;
  gmCameraMgr.zoom = 1.0f;
  const float right = 1000.0f + gmCameraViewWidth();
  struct Case {
    uint16_t angle;
    int edge;
    bool bit;  // facing left on even quarters, flipped on odd ones
    uint32_t pin;
  };
  const Case cases[] = {
      {0x0000, 0, true, 0x8}, {0x0000, 0, false, 0x4}, {0x4000, 0, true, 0x1}, {0x4000, 0, false, 0x2},
      {0x8000, 0, true, 0x4}, {0x8000, 0, false, 0x8}, {0xc000, 0, true, 0x2}, {0xc000, 0, false, 0x1},
      {0x0000, 1, true, 0x4}, {0x1fff, 1, false, 0x8}, {0x4000, 1, true, 0x2}, {0x4000, 1, false, 0x1},
      {0x8000, 1, true, 0x8}, {0x8000, 1, false, 0x4}, {0xdfff, 1, true, 0x1}, {0xc000, 1, false, 0x2},
      {0xe000, 1, true, 0x4},  // the quarters wrap round to 0
  };
  for (const Case& c : cases) {
    for (const uint32_t contact : {c.pin, 0xfu & ~c.pin}) {
      PlyRecord r;
      GM_OBJ_WORK& o = r.p->obj;
      r.p->mode |= 0x200000;
      o.angle[2] = c.angle;
      const int q = ((c.angle + 0x2000) >> 14) & 3;
      if (c.bit) o.dispFlags |= (q & 1) ? kGmDispMirrorY : kGmDispMirrorX;
      o.moveFlags = contact;
      o.pos.x = c.edge == 0 ? 1002.0f : right - 2.0f;
      plCallLogBegin();
      gmPlyEdgeCrushCheck(r.p);
      const std::vector<std::string> log = plCallLogEnd();
      EXPECT_EQ(chkLogged(log, "gmPlyKill 0"), contact == c.pin) << std::hex << c.angle << " " << c.edge << " " << c.bit;
      EXPECT_EQ(o.pos.x, c.edge == 0 ? 1006.0f : right - 6.0f);
      EXPECT_EQ(o.moveDisp.x, c.edge == 0 ? 4.0f : -4.0f);
    }
  }
  // Inside the edges, or without the mode flag, nothing moves.
  PlyRecord r;
  r.p->obj.pos.x = 1002.0f;
  gmPlyEdgeCrushCheck(r.p);
  EXPECT_EQ(r.p->obj.pos.x, 1002.0f);
}

TEST_F(PlyChecksTest, LandingRequests) {
  struct Case {
    uint32_t contacts;
    bool left;
    uint32_t action;
    uint16_t angle;
    bool leftAfter;
    float speedAfter;
  };
  const Case cases[] = {
      {0x1, false, 0, 0x0000, false, 2.0f},
      {0x4, true, 0, 0x4000, true, 2.0f},
      {0x4, false, 0, 0xc000, false, 2.0f},
      {0x8, true, 0, 0xc000, true, 2.0f},
      {0x8, false, 0, 0x4000, false, 2.0f},
      {0x8 | 0x4, false, 0, 0xc000, false, 2.0f},      // the wall in front decides first
      {0x4, false, 0x2, 0xc000, true, -2.0f},           // action 2 turns round and back
      {0x4, false, 0x2000000, 0xc000, true, 2.0f},      // action 0x2000000 turns round
      {0x4, false, 0x800, 0xc000, false, 2.0f},         // facing by angle: right, |speed|
      {0x8, false, 0x800, 0x4000, true, -2.0f},         // left, -|speed|
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->state = 16;
    p->action = kGmPlyAcLandRequest | c.action;
    if (c.left) p->obj.dispFlags |= kGmDispMirrorX;
    p->obj.moveFlags = c.contacts;
    p->obj.groundSpeed = 2.0f;
    gmPlyLandingRequest(p);
    EXPECT_EQ(p->obj.angle[2], c.angle) << c.contacts << " " << c.action;
    EXPECT_EQ(gmPlyFacingLeft(p), c.leftAfter) << c.contacts << " " << c.action;
    EXPECT_EQ(p->obj.groundSpeed, c.speedAfter) << c.contacts << " " << c.action;
    EXPECT_NE(p->obj.moveFlags & kGmMoveGround, 0u);
    EXPECT_EQ(p->action & (0x1u | 0x2u | 0x800u | 0x2000000u), 0u);
    EXPECT_TRUE(p->state == 0 || p->state == 1) << p->state;  // state 0, whose entry walks on at speed
  }
  // No request, or no contact: nothing; in a co-op pairing no state change.
  PlyRecord r;
  r.p->state = 16;
  r.p->obj.moveFlags = 0x4;
  gmPlyLandingRequest(r.p);
  EXPECT_EQ(r.p->state, 16);
  r.p->action = kGmPlyAcLandRequest;
  r.p->obj.moveFlags = 0;
  gmPlyLandingRequest(r.p);
  EXPECT_EQ(r.p->state, 16);
  r.p->mode |= 0x4;
  r.p->obj.moveFlags = 0x1;
  gmPlyLandingRequest(r.p);
  EXPECT_EQ(r.p->state, 16);
  EXPECT_EQ(r.p->action & kGmPlyAcLandRequest, 0u);
}

class PlyCrushTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmObjSys.timeStep = 1.0f;
    gmStageFlags = 0;
    solidObj = gmObjCreate(0x2000, 4, 1, sizeof(GM_OBJ_WORK));
    ASSERT_NE(solidObj, nullptr);
    solid.worldLeft = 100.0f;
    solid.worldRight = 164.0f;
    solidObj->mapColl = &solid;
    solidObj->moveDisp.y = 1.0f;  // pressing down
  }
  void TearDown() override {
    solidObj->mapColl = nullptr;
    ObjSysTest::TearDown();
  }
  GM_OBJ_WORK* solidObj = nullptr;
  GM_SOLID solid{};
};

// Squeezed between floor and ceiling by a solid: a player within 3 units of
// the solid's side is nudged out for two frames, killed on the third.
TEST_F(PlyCrushTest, NudgedWithinThreeUnitsForTwoFrames) {
  struct Row {
    const char* what;
    float x, speed, expect;
  };
  const Row rows[] = {
      {"right side, inside by 2", 168.0f, 0.0f, 4.0f},
      {"right side, clear by 2, moving left", 172.0f, -1.5f, -0.5f},
      {"right side, clear by 2, moving right", 172.0f, 1.5f, -2.0f},
      {"left side, inside by 2", 96.0f, 0.0f, -4.0f},
      {"left side, clear by 2, moving right", 92.0f, 1.5f, -2.5f},
      {"left side, clear by 2, standing", 92.0f, 0.0f, -1.0f},
  };
  for (const Row& c : rows) {
    PlyRecord r;
    GM_OBJ_WORK& o = r.p->obj;
    gmObjSetMapBox(&o, -6, -12, 6, 13);
    o.pos.x = c.x;
    o.groundSpeed = c.speed;
    for (int f = 1; f <= 3; ++f) {
      o.rideX = gmObjHandle(solidObj);
      o.moveFlags = kGmMoveGround | kGmMoveCeiling;
      o.rideDisp.x = 0.0f;
      plCallLogBegin();
      gmPlyCrushCheck(r.p);
      const std::vector<std::string> log = plCallLogEnd();
      EXPECT_EQ(chkLogged(log, "gmPlyKill 0"), f == 3) << c.what << " frame " << f;
      if (f < 3) {
        EXPECT_FLOAT_EQ(o.rideDisp.x, c.expect) << c.what;
      }
    }
  }
  // Too deep: killed at once; floor or ceiling alone: the timer restarts.
  PlyRecord r;
  GM_OBJ_WORK& o = r.p->obj;
  gmObjSetMapBox(&o, -6, -12, 6, 13);
  o.pos.x = 130.0f;
  o.rideX = gmObjHandle(solidObj);
  o.moveFlags = kGmMoveGround | kGmMoveCeiling;
  plCallLogBegin();
  gmPlyCrushCheck(r.p);
  EXPECT_TRUE(chkLogged(plCallLogEnd(), "gmPlyKill 0"));
  r.p->crushTimer = 2.0f;
  o.moveFlags = kGmMoveGround;
  gmPlyCrushCheck(r.p);
  EXPECT_EQ(r.p->crushTimer, 0.0f);
  // Walls on both sides kill, with a solid or, with the check on, without.
  o.moveFlags = kGmMoveWallAhead | kGmMoveWallBehind;
  plCallLogBegin();
  gmPlyCrushCheck(r.p);
  EXPECT_TRUE(chkLogged(plCallLogEnd(), "gmPlyKill 0"));
  o.rideX = GM_OBJ_HANDLE{};
  plCallLogBegin();
  gmPlyCrushCheck(r.p);
  EXPECT_FALSE(chkLogged(plCallLogEnd(), "gmPlyKill 0"));
  r.p->status |= kGmPlyStCrushCheck;
  plCallLogBegin();
  gmPlyCrushCheck(r.p);
  EXPECT_TRUE(chkLogged(plCallLogEnd(), "gmPlyKill 0"));
}

}  // namespace
