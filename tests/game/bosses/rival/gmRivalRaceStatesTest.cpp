// The final-zone rival's escape (195) and run-in (196), on a real rival in
// stage 16 beside the real controller placed from a layout record. The
// rival's own main is off: a test runs the state's frame itself and moves
// the rival and the view as the frame's move and the auto-scroll would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/gsSnd.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/bosses/rival/gmRivalRaceStates.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

std::vector<int32_t> gRrsEffects;

class RivalRaceStatesTest : public BossWorld {
 protected:
  void TearDown() override {
    gmEffSpawnNoteSet(nullptr);
    if (started) end();
    gmRaceParam = gmRaceParamTable(1);
    gmGmkScroll = GM_GMK_SCROLL{};
    BossWorld::TearDown();
  }
  GM_PLY_WORK* start() {
    gRrsEffects.clear();
    bossStage(16);
    if (!started) return nullptr;
    gmEffSpawnNoteSet([](char, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) { gRrsEffects.push_back(id); });
    EXPECT_NE(spawn(gmktest::GmkRec{.type = kGmRaceCtrlFightType, .x = 1000.0f, .y = gmktest::kGmkFloorY}), nullptr);
    ticks(3);
    if (!gmRaceCtrl) return nullptr;
    GM_PLY_WORK* r = gmRivalSpawnFinal();
    if (!r) return nullptr;
    gmRaceCtrl->rival = r->obj.handle;
    r->obj.main = r->obj.main2 = r->obj.move = nullptr;
    gmGmkScroll.speed = 6.0f;
    return r;
  }
  static void frame(GM_PLY_WORK* r) {
    if (r->stateFunc) r->stateFunc(r);
  }
  // One frame of the state, then the rival's move and the view's scroll.
  static void flown(GM_PLY_WORK* r) {
    frame(r);
    GM_OBJ_WORK& o = r->obj;
    o.pos.x += o.speed.x;
    o.pos.y += o.speed.y;
    o.pos.z += o.speed.z;
    gmScrollOriginX() += gmGmkScroll.speed;
  }
  static int count(int32_t id) {
    int n = 0;
    for (int32_t e : gRrsEffects) n += e == id;
    return n;
  }
  static float param(int i) { return gmRaceParam.w[i].f; }
};

TEST_F(RivalRaceStatesTest, EscapeBobsSparklesAndWaitsForTheMachineAndTheBlink) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  ASSERT_NE(ply[0], nullptr);
  const int32_t score = ply[0]->score;
  r->obj.flags |= kGmObjDefeated;
  gmPlyChangeState(r, kGmRivalStEscape);
  EXPECT_EQ(r->motion, 169);
  EXPECT_EQ(count(197), 1);
  EXPECT_EQ(ply[0]->score, score + 1000);
  EXPECT_FALSE(r->obj.flags & kGmObjDefeated);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  EXPECT_TRUE(r->mode & kGmRivalNoHoming);
  tick();
  EXPECT_EQ(eventCount("cue k2_BossM_10"), 1);

  // The bob adds each phase's step on both of its frames and never sets the
  // offset back: +2 in x and 0 in y over a cycle of 16 frames.
  const GM_VEC3 start = r->obj.drawOffset;
  for (int i = 0; i < 16; ++i) frame(r);
  EXPECT_FLOAT_EQ(r->obj.drawOffset.x - start.x, 2.0f);
  EXPECT_FLOAT_EQ(r->obj.drawOffset.y - start.y, 0.0f);
  for (int i = 0; i < 16; ++i) frame(r);
  EXPECT_FLOAT_EQ(r->obj.drawOffset.x - start.x, 4.0f);
  // The first sparkle on the first frame; the next ones at most 15 apart.
  EXPECT_GE(count(198), 3);
  EXPECT_GE(r->bossTimer, 0.0f);
  EXPECT_LE(r->bossTimer, 15.0f);

  // Step 0 waits for the second machine's action 13 and the end of the
  // rival's blink.
  struct Wait {
    int32_t second;
    float blink;
    int32_t step;
  };
  for (const Wait& w : {Wait{12, 0.0f, 0}, Wait{13, 5.0f, 0}, Wait{13, 0.0f, 1}}) {
    r->obj.word[1].i = 0;
    gmRaceCtrl->secondAction = w.second;
    r->hurtTimer = w.blink;
    frame(r);
    EXPECT_EQ(r->obj.word[1].i, w.step) << w.second << " " << w.blink;
  }
}

TEST_F(RivalRaceStatesTest, EscapeRisesHoversSinksAndFliesOffWhileItsCueFades) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  gmRaceCtrl->baseY = 700.0f;
  gmPlyChangeState(r, kGmRivalStEscape);
  GS_SND_CUE* cue = gmRaceCtrl->cues[2];
  ASSERT_NE(cue, nullptr);
  // On the ground, held at its screen place at the scroll's speed.
  r->obj.moveFlags |= kGmMoveGround;
  r->obj.word[1].i = 1;
  r->obj.word[2].f = 0.0f;
  r->obj.groundSpeed = gmGmkScroll.speed;
  r->obj.pos.x = gmScrollOriginX() + param(29);
  r->obj.pos.y = 700.0f + 120.0f;
  int frames = 0;
  for (; frames < 10 && r->obj.word[1].i == 1; ++frames) {
    r->obj.groundSpeed = gmGmkScroll.speed;
    frame(r);
  }
  ASSERT_EQ(r->obj.word[1].i, 2) << "lifts off once it moves with the scroll";
  EXPECT_TRUE(r->obj.moveFlags & kGmMoveNoGroundXY);
  EXPECT_FALSE(r->obj.moveFlags & (kGmMoveGround | kGmMoveGravity));
  EXPECT_FLOAT_EQ(r->bossFloat, 119.0f);

  // Rise: 120 frames to (480, 88) on the screen, eased.
  int rise = 0;
  for (; rise < 200 && r->obj.word[1].i == 2; ++rise) flown(r);
  EXPECT_EQ(rise, 120);
  EXPECT_NEAR(r->obj.pos.x - gmScrollOriginX(), param(364), 1e-3f);
  EXPECT_NEAR(r->obj.pos.y, 700.0f + param(365), 1e-3f);
  // Hover 70, keeping the speeds of the rise's last frame.
  int hover = 0;
  for (; hover < 200 && r->obj.word[1].i == 3; ++hover) flown(r);
  EXPECT_EQ(hover, 70);
  // Sink: 120 frames to (480, 152).
  int sink = 0;
  for (; sink < 200 && r->obj.word[1].i == 4; ++sink) flown(r);
  EXPECT_EQ(sink, 120);
  EXPECT_NEAR(r->obj.pos.x - gmScrollOriginX(), param(370), 1e-3f);
  EXPECT_NEAR(r->obj.pos.y, 700.0f + param(371), 1e-3f);
  // Take-off after 65 more.
  int wait = 0;
  for (; wait < 200 && r->obj.word[1].i == 5; ++wait) flown(r);
  EXPECT_EQ(wait, 65);
  EXPECT_EQ(r->motion, 22);
  EXPECT_FLOAT_EQ(r->obj.speed.x, gmGmkScroll.speed - 2.0f);
  EXPECT_FLOAT_EQ(r->obj.speed.y, -1.0f);
  EXPECT_FLOAT_EQ(r->obj.speed.z, 6.0f);

  // Fly off: the cue is full in the view, fades out over 200 units right of
  // it, and stops when x, y and z are done; then state 199.
  float lastVolume = 1.0f;
  bool faded = false;
  for (int fly = 0; fly < 2000 && r->state == kGmRivalStEscape; ++fly) {
    flown(r);
    const float v = cue->fade.baseVolume;
    EXPECT_LE(v, lastVolume) << "the volume only falls as it leaves, frame " << fly;
    lastVolume = v;
    faded = faded || (v > 0.0f && v < 1.0f);
  }
  EXPECT_EQ(r->state, 199);
  EXPECT_TRUE(faded);
  EXPECT_GT(r->obj.pos.x - gmScrollOriginX(), param(388));
  EXPECT_GT(r->obj.pos.z, param(390));
  EXPECT_TRUE(r->action & kGmPlyAcPose) << "turned toward its flight";
}

TEST_F(RivalRaceStatesTest, RunInBrakesTauntsAndRunsOffIntoTheRace) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  gmRaceCtrl->platformY = 800.0f;
  const float cx = gmRaceCtrlX();
  if (!gmPlyFacingLeft(r)) gmPlyFlipFacing(r);
  gmPlyChangeState(r, kGmRivalStRaceIn);
  EXPECT_FLOAT_EQ(r->obj.pos.x, cx - 384.0f);
  EXPECT_FLOAT_EQ(r->obj.pos.y, 800.0f);
  EXPECT_FLOAT_EQ(r->obj.pos.z, 16.0f);
  EXPECT_FALSE(gmPlyFacingLeft(r));
  EXPECT_EQ(r->motion, 22);
  EXPECT_EQ(r->obj.moveFlags & 0x8090u, 0x8090u);
  EXPECT_FALSE(r->obj.moveFlags & (kGmMoveGround | 0x2100u));
  EXPECT_FALSE(r->box[kGmPlyBoxAttack].flags & kGmHitActive);
  EXPECT_EQ(r->box[kGmPlyBoxAttack].onAttack, &gmRivalHitSpark);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  tick();
  EXPECT_EQ(eventCount("cue k2_BossM_11"), 1);

  // It comes down on the platform, waits 60 frames and runs at 12.
  r->obj.moveFlags |= kGmMoveGround;
  int wait = 0;
  for (; wait < 100 && r->obj.word[1].i == 0; ++wait) frame(r);
  EXPECT_EQ(wait, 60);
  EXPECT_FALSE(r->obj.moveFlags & kGmMoveNoGroundXY) << "landed";
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 12.0f);
  // Runs to the controller's x, then brakes by 0.7 a frame.
  for (int i = 0; i < 100 && r->obj.word[1].i == 1; ++i) {
    r->obj.pos.x += r->obj.groundSpeed;
    frame(r);
  }
  ASSERT_EQ(r->obj.word[1].i, 2);
  EXPECT_GE(r->obj.pos.x, cx);
  EXPECT_EQ(r->motion, 23);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 12.0f - 0.7f) << "brakes on the frame it passes";
  tick();
  EXPECT_EQ(eventCount("cue RV_Brake"), 1);
  r->obj.dispFlags |= kGmDispEnded;
  frame(r);
  EXPECT_EQ(r->motion, 24);
  int brake = 2;
  for (; brake < 100 && r->obj.word[1].i == 2; ++brake) frame(r);
  EXPECT_EQ(brake, 18) << "12 / 0.7 frames";
  EXPECT_EQ(r->motion, 10);
  EXPECT_EQ(r->box[kGmPlyBoxAttack].onAttack, static_cast<GM_HIT_FUNC>(gmNop));

  // Turns to the players, waits 30, taunts with its cue at frame 58.
  r->obj.dispFlags |= kGmDispEnded;
  frame(r);
  ASSERT_EQ(r->obj.word[1].i, 4);
  EXPECT_EQ(r->motion, 0);
  EXPECT_TRUE(gmPlyFacingLeft(r));
  r->obj.dispFlags &= ~kGmDispEnded;
  int stand = 0;
  for (; stand < 100 && r->obj.word[1].i == 4; ++stand) frame(r);
  EXPECT_EQ(stand, 30);
  EXPECT_EQ(r->motion, 186);
  r->obj.dispFlags &= ~kGmDispEnded;
  for (int i = 0; i < 57; ++i) frame(r);
  EXPECT_EQ(r->obj.word[0].i, 0);
  for (int i = 0; i < 10; ++i) frame(r);
  EXPECT_EQ(r->obj.word[0].i, 1) << "the taunt's cue played";
  r->obj.dispFlags |= kGmDispEnded;
  frame(r);
  ASSERT_EQ(r->obj.word[1].i, 6);
  EXPECT_EQ(r->motion, 169);
  tick();
  EXPECT_EQ(eventCount("cue k2_BossM_12"), 1) << "once";
  r->obj.dispFlags &= ~kGmDispEnded;
  int pose = 0;
  for (; pose < 100 && r->obj.word[1].i == 6; ++pose) frame(r);
  EXPECT_EQ(pose, 30);
  EXPECT_EQ(r->motion, 8);

  // Turns back and runs off: 4, + 0.5 a frame up to 15; past the
  // controller's x + 500 it races on the controller's pad.
  r->obj.dispFlags |= kGmDispEnded;
  frame(r);
  ASSERT_EQ(r->obj.word[1].i, 8);
  EXPECT_FALSE(gmPlyFacingLeft(r));
  EXPECT_EQ(r->motion, 22);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 4.0f);
  r->obj.dispFlags &= ~kGmDispEnded;
  float top = 0.0f;
  for (int i = 0; i < 200 && r->state == kGmRivalStRaceIn; ++i) {
    frame(r);
    if (r->state != kGmRivalStRaceIn) break;
    top = std::max(top, r->obj.groundSpeed);
    r->obj.pos.x += r->obj.groundSpeed;
  }
  EXPECT_FLOAT_EQ(top, 15.0f);
  ASSERT_EQ(r->state, 0);
  EXPECT_GE(r->obj.pos.x, cx + 500.0f);
  EXPECT_EQ(r->obj.main, &gmRivalRaceMain);
  EXPECT_EQ(r->obj.post, &ssPlayerPost);
  EXPECT_EQ(r->inputHook, &gmRivalRacePad);
  EXPECT_FALSE(r->obj.moveFlags & 0x200u);
}

}  // namespace
