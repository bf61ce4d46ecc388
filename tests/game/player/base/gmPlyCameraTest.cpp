// The camera follow of the lead, the players' translucency, the partner's
// return from off screen, its flight tilt, and the loop cues.
#include "game/player/base/gmPlyCamera.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmBossFade.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

class PlyCameraTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmPlySlotSet(0, lead.p);
    lead.p->slot = 0;
    partner.p->slot = 1;
    for (GM_PLY_WORK* p : {lead.p, partner.p})
      for (GM_MODEL& m : p->models) m.colorMul[3] = 1.0f;
    gmCameraMgr.zoom = 1.0f;
  }
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
  }
  PlyRecord lead{0};
  PlyRecord partner{1};
};

TEST_F(PlyCameraTest, FollowEasesTowardTheTargetAndShrinks) {
  GM_PLY_WORK* p = lead.p;
  p->cameraTargetOffset[0] = 32.0f;
  p->cameraShift[1] = -16;
  gmPlyCameraFollow(p);
  EXPECT_EQ(p->cameraOffset[0], 2.0f);  // 1/16 of the way
  EXPECT_EQ(p->cameraOffset[1], -1.0f);
  // The holder's offset counts only with action flag 0x4000000, and no
  // holder clears both.
  p->holderCameraOffset[0] = 64;
  p->action |= 0x4000000;
  gmPlyCameraFollow(p);
  EXPECT_EQ(p->action & 0x4000000u, 0u);
  EXPECT_EQ(p->holderCameraOffset[0], 0);
  // Status 0x2000 shrinks the offset by a quarter.
  p->cameraOffset[0] = 40.0f;
  p->status |= 0x2000;
  gmPlyCameraFollow(p);
  EXPECT_EQ(p->cameraOffset[0], 30.0f);
  // The partner's slot never moves the camera.
  partner.p->cameraTargetOffset[0] = 100.0f;
  gmPlyCameraFollow(partner.p);
  EXPECT_EQ(partner.p->cameraOffset[0], 0.0f);
}

TEST_F(PlyCameraTest, CoopLookWithThePartnerCarrying) {
  GM_PLY_WORK* p = lead.p;
  gmPlySlotSet(1, partner.p);
  p->mode |= 0x4;
  partner.p->state = 58;
  partner.p->obj.speed.y = -1.0f;  // rising
  gmPlyCameraFollow(p);
  // tx = 90 over a divisor of 32; look y eases toward 90 by 1/8.
  EXPECT_EQ(p->cameraOffset[0], 90.0f / 32.0f);
  EXPECT_EQ(p->coopLook[1], 90.0f / 8.0f);
  EXPECT_EQ(p->cameraOffset[1], p->coopLook[1] / 16.0f);
  // From stage 28 there are no co-op looks.
  gmStageNo = 28;
  p->cameraOffset[0] = p->cameraOffset[1] = 0.0f;
  gmPlyCameraFollow(p);
  EXPECT_EQ(p->cameraOffset[0], 0.0f);
  // Falling: the counter runs to 38 and the look reaches -40 on its last frame.
  gmStageNo = 0;
  partner.p->obj.speed.y = 2.0f;
  for (int i = 0; i < 38; ++i) gmPlyCameraFollow(p);
  EXPECT_EQ(p->lookCounter[0], 38);
  EXPECT_EQ(p->coopLook[1], -40.0f);
  partner.p->state = 0;
  gmPlyCameraFollow(p);
  EXPECT_EQ(p->coopLook[1], 0.0f);
  EXPECT_EQ(p->lookCounter[0], 0);
}

TEST_F(PlyCameraTest, AlphaStepsAndPartnerOverlap) {
  GM_PLY_WORK* p = lead.p;
  p->state = 33;
  for (int i = 0; i < 5; ++i) gmPlyModelAlphaLead(p);
  EXPECT_NEAR(gmPlyModelAlpha(p), 0.75f, 1e-6f);
  EXPECT_NE(p->obj.dispFlags & 0x8000000u, 0u);
  EXPECT_NE(p->models[1].flags & 0x800000u, 0u);
  EXPECT_EQ(p->models[1].colorMul[3], gmPlyModelAlpha(p));
  for (int i = 0; i < 20; ++i) gmPlyModelAlphaLead(p);
  EXPECT_EQ(gmPlyModelAlpha(p), 0.5f);
  p->state = 0;
  for (int i = 0; i < 20; ++i) gmPlyModelAlphaLead(p);
  EXPECT_EQ(gmPlyModelAlpha(p), 1.0f);
  EXPECT_EQ(p->obj.dispFlags & 0x8000000u, 0u);
  // The partner fades while it overlaps the lead, not in its co-op states.
  GM_PLY_WORK* q = partner.p;
  const struct {
    float dx, dy, dz;
    int overlap;
  } cases[] = {{23, 31, 32, 1}, {24, 0, 0, 0}, {0, 32, 0, 0}, {0, 0, 32.5f, 0}, {-23, -31, -32, 1}};
  for (const auto& c : cases) {
    q->obj.pos = GM_VEC3{p->obj.pos.x + c.dx, p->obj.pos.y + c.dy, p->obj.pos.z + c.dz};
    EXPECT_EQ(gmPlyPartnerOverlap(q), c.overlap) << c.dx << " " << c.dy << " " << c.dz;
  }
  q->obj.pos = p->obj.pos;
  gmPlyModelAlphaPartner(q);
  EXPECT_NEAR(gmPlyModelAlpha(q), 0.95f, 1e-6f);
  q->state = 50;
  gmPlyModelAlphaPartner(q);
  EXPECT_NEAR(gmPlyModelAlpha(q), 1.0f, 1e-6f);
}

TEST_F(PlyCameraTest, PartnerLeftOffScreenFliesBack) {
  GM_PLY_WORK* q = partner.p;
  gmScrollOriginX() = 0.0f;
  gmScrollOriginY() = 0.0f;
  gmObjSys.viewW = 574;
  gmObjSys.viewH = 322;
  gmObjSys.viewScale[0] = gmObjSys.viewScale[1] = 1.0f;
  // Anywhere in the objects' view, down to its bottom right corner, and within
  // 32 units of it the partner is on screen.
  for (const GM_VEC3 at : {GM_VEC3{500.0f, 300.0f, 0.0f}, GM_VEC3{606.0f, 354.0f, 0.0f}}) {
    q->obj.pos = at;
    for (int i = 0; i < 130; ++i) ASSERT_EQ(gmPlyPartnerOffScreen(q), 0) << at.x;
  }
  q->obj.pos = GM_VEC3{-33.0f, 0.0f, 0.0f};
  for (int i = 0; i < 119; ++i) EXPECT_EQ(gmPlyPartnerOffScreen(q), 0) << i;
  EXPECT_EQ(gmPlyPartnerOffScreen(q), 1);
  EXPECT_EQ(q->offScreen, 0);
  // Within 32 units of the edge the counter stays at 0.
  q->obj.pos.x = -32.0f;
  EXPECT_EQ(gmPlyPartnerOffScreen(q), 0);
  EXPECT_EQ(q->offScreen, 0);
  // Never in stage 12, nor in its exempt states, nor for the lead.
  q->obj.pos.x = -500.0f;
  for (int16_t stage : {12, 15, 26, 27}) {
    gmStageNo = stage;
    for (int i = 0; i < 130; ++i) ASSERT_EQ(gmPlyPartnerOffScreen(q), 0) << stage;
  }
  gmStageNo = 0;
  q->state = 44;
  for (int i = 0; i < 130; ++i) ASSERT_EQ(gmPlyPartnerOffScreen(q), 0);
  lead.p->obj.pos.x = -500.0f;
  for (int i = 0; i < 130; ++i) ASSERT_EQ(gmPlyPartnerOffScreen(lead.p), 0);
}

TEST_F(PlyCameraTest, FlightTiltStepsAndWraps) {
  GM_PLY_WORK* q = partner.p;
  q->tailOn = 1;
  const struct {
    float vx, vy;
    bool left;
    uint16_t from, target, next;
  } cases[] = {
      {1, 1, false, 0, 0x1000, 0x200},            // c = 1, a small step
      {1, 4, false, 0, 0x4000, 0x400},            // c = 4, 0x2000 or more apart: 1024
      {1, 100, false, 0, 0x4000, 0x400},          // clamped to 4
      {1, -1, false, 0x100, 0xf000, 0xff00},      // target at least 0xc000: down across 0
      {1, 1, false, 0xff00, 0x1000, 0x100},       // tilt at least 0xc000: up across 0
      {0, 2, false, 0x3f00, 0x4000, 0x4000},      // vx 0: c = 4 with vy's sign; stops on it
      {0, 2, true, 0x4000, 0xc000, 0x3c00},       // facing left: + 0x8000, down across 0 by 1024
      {0, 2, true, 0x5000, 0xc000, 0x4000},       // 0x5400 folds back to 0x4000
      {0, -2, true, 0x9000, 0x4000, 0xc000},      // 0x8c00 folds to 0xc000
      {0, 0, false, 0x300, 0, 0x100},             // no velocity: target 0
      {2, 1, false, 0x0800, 0x0800, 0x0800},      // at the target
  };
  for (const auto& c : cases) {
    q->obj.speed = GM_VEC3{c.vx, c.vy, 0};
    q->obj.dispFlags = c.left ? kGmDispMirrorX : 0u;
    q->tailAngle = c.from;
    const uint16_t got = gmPlyPartnerFlightTilt(q);
    EXPECT_EQ(q->targetTilt, c.target) << c.vx << "," << c.vy;
    EXPECT_EQ(q->prevTilt, c.from);
    EXPECT_EQ(got, c.next) << c.vx << "," << c.vy;
  }
  q->tailOn = 0;
  EXPECT_EQ(gmPlyPartnerFlightTilt(q), 0);
  EXPECT_EQ(q->targetTilt, 0);
}

TEST_F(PlyCameraTest, LoopCuesByMotionAndTheBurnersDistance) {
  uitest::recordingAudioStart();
  plAudioScriptCue("VntProp", {kPlPlayerPlaying});
  plAudioScriptCue("RV_Burner1", {kPlPlayerPlaying});
  GM_PLY_WORK* q = partner.p;
  gmPlyAllocCuePlayers(q);
  ASSERT_NE(q->cues[kGmPlyCueProp], nullptr);
  EXPECT_NE(q->cues[kGmPlyCueProp]->flags & 0x80000000u, 0u);
  EXPECT_EQ(q->cues[kGmPlyCueLead], nullptr);
  gmPlyPartnerPropCue(q);
  gmPlyPartnerPropCueKeep(q);  // playing: not again
  EXPECT_EQ(uitest::cuesStarted(), (std::vector<std::string>{"VntProp"}));
  // The propeller keeps playing through its motions and stops on any other.
  for (int32_t m : {101, 104, 107, 111}) {
    q->motion = m;
    gmPlyPartnerStopLoops(q);
    EXPECT_TRUE(gmPlyCuePlaying(q->cues[kGmPlyCueProp])) << m;
  }
  q->motion = 105;
  gmPlyPartnerStopLoops(q);
  EXPECT_FALSE(gmPlyCuePlaying(q->cues[kGmPlyCueProp]));
  q->state = 60;
  gmPlyPartnerPropCue(q);
  gmPlyPartnerScrewCue(q);
  EXPECT_EQ(uitest::cuesStarted(), (std::vector<std::string>{"VntProp", "Coop03", "VntScrew"}));
  gmPlyFreeCuePlayers(q);
  EXPECT_EQ(q->cues[kGmPlyCueProp], nullptr);

  // The rival of the boss fight: volume by the distance from the view.
  PlyRecord rival{2};
  GM_PLY_WORK* r = rival.p;
  r->slot = 2;
  gmPlyAllocCuePlayers(r);
  gmScrollOriginX() = 1000.0f;
  const float width = gmCameraViewWidth();
  const struct {
    float x, volume;
  } cases[] = {{1000, 1.0f}, {1000 + width, 1.0f}, {936, 0.75f}, {1000 + width + 128, 0.5f}, {700, 0.0f}};
  r->motion = 21;
  for (const auto& c : cases) {
    r->obj.pos.x = c.x;
    gmPlyRivalBurnerLoop(r);
    EXPECT_EQ(r->cues[kGmPlyCueBurner]->fade.baseVolume, c.volume) << c.x;
  }
  EXPECT_EQ(uitest::cuesStarted().back(), "RV_Burner1");
  r->motion = 0;
  gmPlyRivalBurnerLoop(r);
  EXPECT_FALSE(gmPlyCuePlaying(r->cues[kGmPlyCueBurner]));
  gmPlyFreeCuePlayers(r);
  uitest::recordingAudioStop();
}

TEST(PlyCueFade, ClampsToZeroAndOne) {
  GS_SND_CUE cue{};
  const struct {
    float in, out;
  } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}};
  for (const auto& c : cases) {
    gmBossSetFade(&cue, c.in);
    EXPECT_EQ(cue.fade.baseVolume, c.out) << c.in;
  }
  gmBossSetFade(nullptr, 1.0f);  // nothing to set
}

}  // namespace
