// The in-stage cut-scene of play mode 3: its task, the twenty steps on their
// frames, the player's motion chains, the partner's flights, the camera
// mover, the cues, the floor limit, the skip from any step, and objects the
// stage has already taken away.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "game/manager/screens/gmFix.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/player/draw/gmPlyBanks.h"
#include "tests/script/gmSequenceWorld.h"

namespace seqtest {
namespace {

using Cutscene = SequenceWorld;

constexpr uint32_t kStageOver = 0x04 | 0x10;

GM_OBJ_WORK* rocket() { return gmObjGet(gmPlyDriver.rocket); }
GM_OBJ_WORK* partner() { return gmCutscene() ? gmObjGet(gmCutscene()->partner) : nullptr; }

TEST_F(Cutscene, StageStartOfPlayModeThreeCreatesItsTask) {
  gmPlayMode = 3;
  begin();
  ASSERT_NE(gmCutscene(), nullptr);
  EXPECT_NE(gmPlayFlags & kGmStCutsceneCtrl, 0u);
  ASSERT_NE(gmFixWork, nullptr);
  EXPECT_NE(gmFixWork->flags & kGmFixHidden, 0u);
  EXPECT_EQ(ply[0]->state, kGmPlyStateScripted) << "step 1 has run";
}

// The partner actor shows the partner's body from the stage's partner bank
// (here a built set of four sample models, as the loader leaves the bank),
// until the stage takes the actor away.
TEST_F(Cutscene, ThePartnerIsDrawnFromThePartnersBank) {
  begin();
  GM_MODEL* set = modelSet(1300, 4);
  ASSERT_NE(set, nullptr);
  const GM_PLY_BANK kept = gmPlyBanks[1][0];
  gmPlyBanks[1][0] = GM_PLY_BANK{set, 4};
  gmPlayFlags &= ~kGmStCutsceneCtrl;
  ASSERT_NE(gmCutsceneCreate(), nullptr);
  step();
  gmPlyBanks[1][0] = kept;
  ASSERT_NE(partner(), nullptr);
  ASSERT_NE(partner()->model, nullptr) << "the bank's body";
  // The players of this world have no built models: a model command on the
  // players' layer is the partner's.
  auto partnerDrawn = [&] {
    steps(2);
    renderSync();
    for (int32_t type : {kGmCmdModelStatic, kGmCmdModelPosed, kGmCmdModelPosedMat, kGmCmdModelFrame})
      if (kyDrawHasCommand(partner() ? partner()->model->drawKey : 12u, type)) return true;
    return false;
  };
  EXPECT_TRUE(partnerDrawn());
  kill(gmCutscene()->partner);
  EXPECT_FALSE(partnerDrawn());
}

TEST_F(Cutscene, TaskHeadAndWork) {
  begin();
  gmPlayFlags &= ~kGmStCutsceneCtrl;
  GS_TASK_HEAD* head = gmCutsceneCreate();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(gmCutsceneCreate(), head) << "one at a time";
  EXPECT_STREQ(head->task->name, "CUTSCENE_MAIN");
  EXPECT_EQ(head->task->priority, 0x4810);
  EXPECT_EQ(head->pauseLevel, 3);
  EXPECT_EQ(head->extra, gmCutscene());
  EXPECT_EQ(gmCutscene()->step, 1);
  EXPECT_EQ(gmCutscene()->timer, 0);
  EXPECT_NE(gmPlayFlags & kGmStCutsceneCtrl, 0u);
  gmCutsceneEnd();
  step();
  EXPECT_EQ(gmCutscene(), nullptr);
}

// The whole sequence. A player's motion ends every seventh frame (the
// players' own step is off, so the test ends them); the jump turns to its
// fall at frame 990.
TEST_F(Cutscene, TwentyStepsOnTheirFrames) {
  begin();
  ASSERT_NE(ply[0], nullptr);
  GM_PLY_WORK* p = ply[0];
  // The departure runs past the test course's right end: the map's bounds
  // (which the camera and the map collision keep to) are widened.
  gmMapBounds().right = 8192;
  gmMapBounds().bottom = 2048;
  restart();
  ASSERT_NE(gmCutsceneCreate(), nullptr);
  std::vector<std::pair<int, int>> steps;  // frame, the step set on it
  std::vector<int> motions;
  std::vector<std::pair<int, std::string>> cueFrames;
  int lastStep = gmCutscene()->step, lastMotion = p->motion;
  size_t cueCount = cues().size();
  int skipFrame = 0, overFrame = 0;
  for (int f = 1; f <= 1500 && !overFrame; ++f) {
    if (f % 7 == 0) p->obj.dispFlags |= kGmDispEnded;
    if (f == 990) {
      p->obj.moveFlags |= kGmMoveNoMap;  // off the test course's floor: falling
      p->obj.speed.y = 1.0f;
    }
    step();
    if ((gmPlayFlags & kStageOver) == kStageOver) {
      // The game manager ends the stage (and this task) at once.
      overFrame = f;
      if (!gmCutscene()) break;
    }
    GM_CUTSCENE_WORK* w = gmCutscene();
    ASSERT_NE(w, nullptr) << f;
    if (w->step != lastStep) steps.emplace_back(f, lastStep = w->step);
    if (p->motion != lastMotion) motions.push_back(lastMotion = p->motion);
    const std::vector<std::string> c = cues();
    for (size_t i = cueCount; i < c.size(); ++i) cueFrames.emplace_back(f, c[i]);
    cueCount = c.size();
    if (!skipFrame && w->skip) skipFrame = f;
    const GM_OBJ_WORK* mate = partner();
    const GM_CUTSCENE_CAMERA& cam = w->camera;
    switch (f) {
      case 1:
        EXPECT_EQ(lines("gmSoundStageCuePlay").size(), 1u) << "the stage song";
        EXPECT_EQ(p->state, kGmPlyStateScripted);
        EXPECT_EQ(p->stateFunc, nullptr);
        EXPECT_NE(p->status & 0x80000u, 0u);
        ASSERT_NE(dmFadeRecord(), nullptr);
        EXPECT_EQ(dmFadeRecord()->length, 60.0f);
        EXPECT_EQ(dmFadeRecord()->start[3], 255.0f);
        EXPECT_EQ(dmFadeRecord()->start[0], 255.0f) << "from white";
        EXPECT_EQ(dmFadeRecord()->end[3], 0.0f);
        break;
      case 170:
        EXPECT_EQ(cam.pos[0], 4190.0f);
        EXPECT_EQ(cam.pos[1], 1068.0f);
        EXPECT_EQ(cam.flags & kGmCutsceneCamMoving, 0u);
        EXPECT_NEAR(p->obj.pos.x, 4040.0f, 0.05f);
        ASSERT_NE(mate, nullptr);
        EXPECT_EQ(mate->pos.x, 4250.0f);
        EXPECT_EQ(mate->pos.y, 1018.0f);
        break;
      case 200:
        EXPECT_EQ(gmPlyDriver.flags & kGmPlyDriverActive, 0u) << "the brake's chain has ended";
        EXPECT_NE(p->obj.dispFlags & kGmDispLoop, 0u);
        break;
      case 300:
        EXPECT_EQ(mate->pos.x, 4280.0f);
        EXPECT_EQ(mate->pos.y, 1038.0f);
        break;
      case 430:
        EXPECT_EQ(mate->pos.x, 4280.0f);
        EXPECT_EQ(mate->pos.y, 1018.0f);
        break;
      case 600:
        EXPECT_EQ(mate->pos.x, 4180.0f);
        EXPECT_EQ(mate->pos.y, 1043.0f);
        EXPECT_EQ(mate->drawOffset.y, 0.0f);
        break;
      case 690:
        EXPECT_EQ(mate->pos.x, 4270.0f);
        EXPECT_EQ(mate->pos.y, 1053.0f);
        break;
      case 830: {
        EXPECT_EQ(mate->pos.x, 4900.0f);
        EXPECT_EQ(mate->pos.y, 118.0f);
        EXPECT_EQ(cam.pos[0], 4800.0f);
        EXPECT_EQ(cam.pos[1], 268.0f);
        EXPECT_EQ(cam.offset[0], 45.0f);
        EXPECT_EQ(cam.offset[1], -500.0f);
        const GM_CAMERA* c0 = gmCameraGet(0);
        ASSERT_NE(c0, nullptr);
        EXPECT_EQ(c0->offset.x, 45.0f);
        EXPECT_EQ(c0->offset.y, 500.0f) << "written as (x, -y, z)";
        break;
      }
      case 890:
        EXPECT_EQ(cam.pos[0], 4800.0f) << "the offset alone moves";
        EXPECT_NEAR(cam.offset[0], 45.0f - 6.0f, 1e-3f);
        break;
      case 930:
        EXPECT_EQ(cam.pos[0], 4190.0f);
        EXPECT_EQ(cam.pos[1], 1068.0f);
        EXPECT_EQ(cam.offset[0], 0.0f);
        EXPECT_EQ(cam.offset[1], 0.0f);
        break;
      case 1210:
        EXPECT_EQ(cam.pos[0], 4370.0f);
        EXPECT_NEAR(w->rumble, 2.0f - 24 * 0.02f, 1e-4f) << "a shake every 5 of the last 120 frames";
        ASSERT_NE(rocket(), nullptr);
        EXPECT_NE(rocket()->dispFlags & 0x40u, 0u);
        EXPECT_EQ(p->obj.pos.x, rocket()->pos.x) << "the player rides the rocket";
        EXPECT_EQ(gmObjGet(p->attached), rocket()) << "attached to it";
        EXPECT_NE(p->attachState, 0u);
        EXPECT_EQ(p->obj.angle[2], rocket()->angle[2]);
        break;
      case 1350:
        EXPECT_EQ(cam.pos[1], 150.0f);
        EXPECT_EQ(cam.offset[1], -500.0f);
        break;
      default:
        break;
    }
  }
  const std::vector<std::pair<int, int>> golden = {
      {1, 2},     {171, 3},   {201, 4},   {301, 5},   {421, 6},   {481, 7},   {561, 8},
      {641, 9},   {661, 10},  {691, 11},  {696, 12},  {831, 13},  {891, 14},  {951, 15},
      {981, 16},  {1061, 17}, {1211, 18}, {1351, 0},  {1352, 20}, {1384, 0}};
  if (overFrame && !steps.empty() && steps.back().second != 0) steps.emplace_back(overFrame, 0);
  EXPECT_EQ(steps, golden);
  EXPECT_EQ(skipFrame, 1351) << "step 18 hands over to the fade-out";
  EXPECT_EQ(overFrame, 1384) << "32 frames of fade";
  const std::vector<int> chain = {22,  23,  24,  25,  0,   201, 202, 203, 198, 204, 205, 198, 208, 209,
                                  198, 206, 207, 20,  21,  199, 200, 20,  26,  42,  197, 196, 197};
  EXPECT_EQ(motions, chain);
  const std::vector<std::pair<int, std::string>> cueGolden = {{171, "Brake"}, {981, "Jump"}, {1150, "Rocket"}};
  std::vector<std::pair<int, std::string>> ours;
  for (const auto& c : cueFrames)
    if (c.second == "Brake" || c.second == "Jump" || c.second == "Rocket") ours.push_back(c);
  EXPECT_EQ(ours, cueGolden);
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_EQ(dmFadeRecord()->length, 32.0f);
  EXPECT_EQ(dmFadeRecord()->end[3], 255.0f);
  EXPECT_EQ(dmFadeRecord()->end[0], 0.0f) << "to black";
}

TEST_F(Cutscene, CameraMoverEndsOnItsTargets) {
  begin();
  const struct {
    int32_t n;
    float a, oa;
  } cases[] = {{1, 0.0f, 0.0f},    {2, 0.5f, -0.5f},   {7, -0.037f, 0.3f}, {40, 0.05f, -0.15f},
               {135, 45.0f, -0.037f}, {135, 500.0f, 0.0f}, {260, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    GM_CUTSCENE_CAMERA m;
    gmCutsceneCameraInit(&m, 3470.0f, 1068.0f, 0.0f, 0.0f);
    gmCutsceneCameraMove(&m, 4800.0f, 268.0f, c.a, c.a, 45.0f, -500.0f, c.oa, c.oa, c.n);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NE(m.flags & kGmCutsceneCamMoving, 0u) << c.n << " " << i;
      gmCutsceneCameraStep(&m);
    }
    EXPECT_EQ(m.pos[0], 4800.0f) << c.n << " " << c.a;
    EXPECT_EQ(m.pos[1], 268.0f) << c.n << " " << c.a;
    EXPECT_EQ(m.offset[0], 45.0f) << c.n;
    EXPECT_EQ(m.offset[1], -500.0f) << c.n;
    EXPECT_EQ(m.flags & kGmCutsceneCamMoving, 0u);
    EXPECT_EQ(m.vel[0], 0.0f);
    EXPECT_EQ(m.acc[1], 0.0f);
    EXPECT_EQ(m.offsetVel[1], 0.0f);
    const GM_CAMERA* c0 = gmCameraGet(0);
    ASSERT_NE(c0, nullptr);
    EXPECT_EQ(c0->offset.x, 45.0f);
    EXPECT_EQ(c0->offset.y, 500.0f);
  }
  // The start velocity: 0 to 10 in two frames gaining 0.5 a frame runs 4.75, then 5.25.
  GM_CUTSCENE_CAMERA m;
  gmCutsceneCameraInit(&m, 0.0f, 0.0f, 0.0f, 0.0f);
  gmCutsceneCameraMove(&m, 10.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2);
  EXPECT_FLOAT_EQ(m.vel[0], 4.25f);
  gmCutsceneCameraStep(&m);
  EXPECT_FLOAT_EQ(m.pos[0], 4.75f);
  // The offset alone: the position stays.
  gmCutsceneCameraOffsetOnly(&m, -0.1f, 0.0f);
  const float x = m.pos[0];
  for (int i = 0; i < 10; ++i) gmCutsceneCameraOffsetStep(&m);
  EXPECT_EQ(m.pos[0], x);
  EXPECT_NEAR(m.offset[0], -1.0f, 1e-5f);
}

// The rocket shows only while the player is scripted.
TEST_F(Cutscene, RocketShownOnlyInTheScriptedState) {
  begin();
  ASSERT_NE(gmCutsceneCreate(), nullptr);
  steps(2);
  ASSERT_NE(rocket(), nullptr);
  EXPECT_NE(rocket()->dispFlags & 0x40u, 0u);
  gmPlySwitchState(ply[0], 0);
  step();
  EXPECT_EQ(rocket()->dispFlags & 0x40u, 0u);
  gmPlySwitchState(ply[0], kGmPlyStateScripted);
  step();
  EXPECT_NE(rocket()->dispFlags & 0x40u, 0u);
}

TEST_F(Cutscene, PlayerBelowTheFloorLimitIsHeldThere) {
  begin();
  ASSERT_NE(gmCutsceneCreate(), nullptr);
  steps(2);
  GM_PLY_WORK* p = ply[0];
  p->obj.moveFlags |= kGmMoveNoMap;  // no floor of the test course in the way
  const float limit = float(gmMapBounds().bottom) - 64.0f;
  p->obj.pos.y = limit + 100.0f;
  p->obj.speed = GM_VEC3{3.0f, 5.0f, 0.0f};
  step();
  EXPECT_EQ(p->obj.pos.y, limit);
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  EXPECT_EQ(p->obj.speed.y, 0.0f);
  p->obj.pos.y = limit - 10.0f;
  step();
  EXPECT_EQ(p->obj.pos.y, limit - 10.0f) << "above the limit it is left alone";
}

// The skip button of any pad, from any step: a 32-frame fade to black, then
// the stage is over; during step 1 the player is never taken over.
TEST_F(Cutscene, SkipFromAnyStepFadesOutAndEndsTheStage) {
  const struct {
    int pad;
    int atFrame;  // 1: before step 1 has run
  } cases[] = {{0, 1}, {3, 1}, {1, 250}, {2, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE("pad " + std::to_string(c.pad) + " frame " + std::to_string(c.atFrame));
    begin();
    gmPlayFlags &= ~kStageOver;
    const int32_t stateBefore = ply[0]->state;
    ASSERT_NE(gmCutsceneCreate(), nullptr);
    steps(c.atFrame - 1);
    skipFrame(c.pad);
    EXPECT_EQ(gmCutscene()->skip, kGmCutsceneFadeOut);
    EXPECT_EQ(gmCutscene()->step, 20);
    ASSERT_NE(dmFadeRecord(), nullptr);
    EXPECT_EQ(dmFadeRecord()->length, 32.0f);
    EXPECT_EQ(dmFadeRecord()->end[3], 255.0f);
    if (c.atFrame == 1) { EXPECT_EQ(ply[0]->state, stateBefore); }
    int over = 0;
    for (int f = 1; f <= 60 && !over; ++f) {
      if (f == 5) skipFrame(c.pad);  // pressing again starts nothing new
      else step();
      if ((gmPlayFlags & kStageOver) == kStageOver) over = f;
    }
    EXPECT_EQ(over, 32);
    end();
  }
}

// The stage may take the partner and the rocket away first: the steps that
// move them do the rest of their work, and the sequence still ends.
TEST_F(Cutscene, PartnerAndRocketGoneAreSkipped) {
  begin();
  ASSERT_NE(gmCutsceneCreate(), nullptr);
  steps(3);
  ASSERT_NE(partner(), nullptr);
  ASSERT_NE(rocket(), nullptr);
  partner()->flags |= kGmObjKill;
  rocket()->flags |= kGmObjKill;
  int over = 0;
  float cameraY = 0.0f;
  for (int f = 1; f <= 1500 && !over; ++f) {
    if (f % 7 == 0) ply[0]->obj.dispFlags |= kGmDispEnded;
    step();
    if ((gmPlayFlags & kStageOver) == kStageOver) over = f;
    if (gmCutscene()) {
      cameraY = gmCutscene()->camera.pos[1];
      EXPECT_EQ(partner(), nullptr);
      EXPECT_EQ(rocket(), nullptr);
    }
  }
  EXPECT_GT(over, 0);
  EXPECT_EQ(cameraY, 150.0f) << "the camera went on to its last move";
}

}  // namespace
}  // namespace seqtest
