// The ending run of play mode 2 on the stage: its start, the fade-in, the
// goal as the trigger areas report it, the ending picked by the rings, the
// poses at their stage-timer marks, the fade-out and the end of the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "game/manager/screens/gmFix.h"
#include "game/objects/gmCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmMapColl.h"
#include "shell/gsSeq.h"
#include "tests/script/gmSequenceWorld.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace seqtest {
namespace {

using EndingRun = SequenceWorld;

// A trigger area 128 wide and 64 high around the player at x 1000.
gmktest::GmkRec endingArea(uint16_t type) {
  gmktest::GmkRec r;
  r.type = type;
  r.x = 1000.0f;
  r.y = gmktest::kGmkStandY;
  r.p[0] = uint8_t(-64);
  r.p[1] = uint8_t(-32);
  r.p[2] = 128;
  r.p[3] = 64;
  return r;
}

// The stage's map archive with the course's floor and a ring layer of three
// rings at x 700, 760 and 820 just above the floor.
std::vector<uint8_t> ringStageMap() {
  collfix::Course course(64, 30);
  course.floorAt(0, gmktest::kGmkFloorY).flatTo(4096);
  const uint8_t y = uint8_t(int(gmktest::kGmkStandY) - 10 - 4 * 256);
  EvtLayerDesc rings{.w = 16, .h = 8};
  rings.blocks[4 * 16 + 2] = {evtRingEntry(700 - 512, y), evtRingEntry(760 - 512, y)};
  rings.blocks[4 * 16 + 3] = {evtRingEntry(820 - 768, y)};
  collfix::LayoutDesc layout;
  layout.placement[1] = evtLayerWrite(EvtLayerDesc{.w = 16, .h = 8});  // gives the map its size
  layout.placement[4] = evtLayerWrite(rings);
  return collfix::layoutArchive(course.build(), layout);
}

std::string stageMapPath(int stage) {
  for (const std::string& path : gmtest::stageLoadPaths(stage, 0, 1))
    if (path.size() > 8 && path.compare(path.size() - 8, 8, "_MAP.KYB") == 0) return path;
  return {};
}

// The ring goal is the stage's own: the stage start counts the rings its
// ring layer places. A player who took two of the three misses it; one who
// took all three reaches it.
TEST_F(EndingRun, TheRingsTheStagePlacesAreItsGoal) {
  const std::string mapPath = stageMapPath(4);
  ASSERT_FALSE(mapPath.empty());
  // The program's wiring: the placement layers load with the stage, and its
  // rings are placed by the ring task.
  gmEvtStageClientInstall();
  const GM_STAGE_HOOKS kept = gmStageHooks();
  GM_STAGE_HOOKS hooks = kept;
  gmRingStageHooksFill(&hooks);
  gmStageHooksSet(hooks);
  for (const int taken : {2, 3}) {
    SCOPED_TRACE(taken);
    stageFiles = {{mapPath, ringStageMap()}};
    gmPlayMode = 2;
    begin(4, 600.0f);
    EXPECT_EQ(gmRingThreshold, 3);
    GM_ENDING_WORK* w = gmEndingCtrl();
    ASSERT_NE(w, nullptr);
    gmRingCount = 0;
    steps(16);
    ASSERT_EQ(w->state, 1);
    for (int i = 0; i < taken; ++i) {
      put(0, 700.0f + 60.0f * float(i));
      steps(3);
    }
    EXPECT_EQ(gmRingCount, taken) << "collected by the ring task";
    put(0, 1000.0f);
    ply[0]->obj.groundSpeed = 0.0f;
    for (uint16_t type : {uint16_t(276), uint16_t(277)}) {
      GM_OBJ_WORK* area = spawn(endingArea(type));
      steps(3);
      kill(gmObjHandle(area));
    }
    EXPECT_EQ(w->state, 4);
    EXPECT_EQ(w->rings, taken);
    EXPECT_EQ(w->result, taken == 3 ? 1 : 0);
    end();
  }
  gmStageClientSet(kGmClientLayers, GM_STAGE_CLIENT{});
  gmStageHooksSet(kept);
}

TEST_F(EndingRun, StageStartOfPlayModeTwoCreatesIt) {
  gmPlayMode = 2;
  begin();
  ASSERT_NE(gmEndingCtrl(), nullptr);
  EXPECT_NE(gmPlayFlags & kGmStEndingCtrl, 0u);
  ASSERT_NE(gmFixWork, nullptr);
  EXPECT_NE(gmFixWork->flags & kGmFixHidden, 0u);
}

TEST_F(EndingRun, CreateThenFadeInAfterSixteenFrames) {
  begin();
  gmPlayFlags &= ~(kGmStEndingCtrl | 0x400u);
  const int32_t bottom = gmMapBounds().bottom;
  GS_TASK_HEAD* head = gmEndingCtrlCreate();
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->task->name, "ENDING_CTRL");
  EXPECT_EQ(head->task->priority, 0x4810);
  EXPECT_EQ(head->pauseLevel, 0);
  EXPECT_NE(gmPlayFlags & kGmStEndingCtrl, 0u);
  const GM_ENDING_WORK* w = gmEndingCtrl();
  EXPECT_EQ(w->state, 0);
  EXPECT_EQ(w->flags, 1u);
  EXPECT_EQ(w->delay, 16);
  restart();
  EXPECT_EQ(gmMapBounds().bottom, bottom - 32);
  const GM_CAMERA* c0 = gmCameraGet(0);
  ASSERT_NE(c0, nullptr);
  EXPECT_EQ(c0->deadZoneRest.x, 0.0f);
  EXPECT_EQ(c0->deadZoneRest.y, 50.0f);
  steps(15);
  EXPECT_EQ(w->state, 0);
  EXPECT_EQ(gmPlayFlags & 0x400u, 0u);
  step();
  EXPECT_EQ(w->state, 1);
  EXPECT_EQ(w->flags, uint32_t(kGmEndingWaiting));
  EXPECT_NE(gmPlayFlags & 0x400u, 0u);
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_EQ(dmFadeRecord()->length, 60.0f);
  EXPECT_EQ(dmFadeRecord()->start[0], 255.0f) << "from white";
  EXPECT_EQ(dmFadeRecord()->end[3], 0.0f);
  EXPECT_EQ(lines("gmSoundPlayStageSong"), std::vector<std::string>{"gmSoundPlayStageSong 0"}) << "no fade";
}

// The goal's areas move the state 1 -> 2 -> 3; state 2 marks the goal.
TEST_F(EndingRun, GoalAreasMoveTheState) {
  begin();
  ASSERT_NE(gmEndingCtrlCreate(), nullptr);
  GM_ENDING_WORK* w = gmEndingCtrl();
  steps(16);
  ASSERT_EQ(w->state, 1);
  put(0, 1000.0f);
  GM_OBJ_WORK* first = spawn(endingArea(276));
  steps(3);
  EXPECT_EQ(w->state, 2);
  EXPECT_NE(w->flags & kGmEndingGoal, 0u);
  kill(gmObjHandle(first));
  // Arriving in the air (clear of the test course's floor): the goal test
  // waits in state 3.
  put(0, 1000.0f, gmktest::kGmkStandY - 20.0f);
  ply[0]->obj.moveFlags = (ply[0]->obj.moveFlags & ~kGmMoveGround) | kGmMoveNoMap;
  GM_OBJ_WORK* second = spawn(endingArea(277));
  steps(3);
  kill(gmObjHandle(second));
  EXPECT_EQ(w->state, 3);
  EXPECT_NE(w->flags & kGmEndingNotSettled, 0u);
  ply[0]->obj.moveFlags |= kGmMoveGround;
  ply[0]->obj.groundSpeed = 0.0f;
  step();
  EXPECT_EQ(w->state, 4) << "landed";
}

// The goal test once the player stands: the ending by the rings.
TEST_F(EndingRun, RingTestPicksTheEnding) {
  const struct {
    const char* what;
    int16_t rings;
    int32_t threshold;
    bool altFlag;
    bool ground;
    float groundSpeed;
    int32_t state, result;
    uint32_t flags;
  } cases[] = {
      {"exactly the threshold", 50, 50, false, true, 0.0f, 4, 1, 0x3},
      {"one below", 49, 50, false, true, 0.0f, 4, 0, 0x3},
      {"threshold with the alternative flag", 50, 50, true, true, 0.0f, 5, 2, 0x3},
      {"below with the alternative flag", 10, 50, true, true, 0.0f, 4, 0, 0x3},
      {"in the air", 80, 50, false, false, 0.0f, 3, 0, 0x1 | 0x4},
      {"rolling back fast", 80, 50, false, true, -5000.0f, 3, 0, 0x1 | 0x4},
      {"exactly -4096 is not above it", 80, 50, false, true, -4096.0f, 3, 0, 0x1 | 0x4},
  };
  begin();
  ASSERT_NE(gmEndingCtrlCreate(), nullptr);
  GM_ENDING_WORK* w = gmEndingCtrl();
  steps(16);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gmEndingKeptRings = -1;
    gmRingCount = c.rings;
    gmRingThreshold = c.threshold;
    if (c.altFlag) {
      gmGameFlags |= 0x20u;
    } else {
      gmGameFlags &= ~0x20u;
    }
    gmStageFrame = 0;  // the poses wait
    w->state = 3;
    w->result = 0;
    w->flags = kGmEndingGoal | kGmEndingWaiting;
    GM_OBJ_WORK& o = ply[0]->obj;
    o.moveFlags |= kGmMoveNoMap;  // the test course's floor does not land it
    o.moveFlags = c.ground ? (o.moveFlags | kGmMoveGround) : (o.moveFlags & ~kGmMoveGround);
    o.groundSpeed = c.groundSpeed;
    ply[0]->status &= ~0x1u;
    step();
    EXPECT_EQ(w->state, c.state);
    EXPECT_EQ(w->result, c.result);
    EXPECT_EQ(w->flags, c.flags);
    EXPECT_NE(ply[0]->status & 0x1u, 0u);
    EXPECT_EQ(gmEndingKeptRings, c.state == 3 ? -1 : c.rings);
    if (c.state != 3) { EXPECT_EQ(w->rings, c.rings); }
  }
  ply[0]->obj.moveFlags |= kGmMoveGround;
  ply[0]->obj.groundSpeed = 0.0f;
  gmEndingKeptRings = 0;
}

// The poses wait for their stage-timer marks; a goal reached after them runs
// through them on consecutive frames. Then the fade-out and the end.
TEST_F(EndingRun, PosesAtTheTimerMarksThenTheEnd) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "late goal" : "early goal");
    begin();
    ASSERT_NE(gmEndingCtrlCreate(), nullptr);
    GM_ENDING_WORK* w = gmEndingCtrl();
    steps(16);
    gmRingCount = 20;
    gmRingThreshold = 10;
    gmStageFrame = late ? 2000 : 700;
    gmPendingScene = GM_PENDING_SCENE{5, 2};
    gsSeqState.lastExit = 7;
    w->state = 3;
    ply[0]->obj.moveFlags |= kGmMoveGround;
    ply[0]->obj.groundSpeed = 0.0f;
    std::vector<std::string> log;
    for (int f = 1; f <= 600 && gmEndingCtrl(); ++f) {
      const int32_t before = gmEndingCtrl()->state;
      const int32_t timer = gmStageFrame;  // as the control reads it this frame
      step();
      if (!gmEndingCtrl()) {
        log.push_back("ended");
        break;
      }
      if (gmEndingCtrl()->state != before)
        log.push_back(std::to_string(gmEndingCtrl()->state) + " t" + std::to_string(timer) + " ply" +
                      std::to_string(ply[0]->state) + " m" + std::to_string(ply[0]->motion));
      if (gmEndingCtrl()->state == 7 && before == 6) {
        EXPECT_EQ(ply[0]->obj.speed.y, -10240.0f);
      }
    }
    ASSERT_FALSE(log.empty());
    // Each line: the new state, the stage timer the control read, the
    // player's state and motion.
    const int t0 = late ? 2000 : 700;
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].substr(0, 2), "4 ");
    EXPECT_EQ(log[1].substr(0, 1), "6");
    EXPECT_NE(log[1].find("ply134 m188"), std::string::npos) << log[1];
    EXPECT_EQ(log[2].substr(0, 1), "7");
    EXPECT_NE(log[2].find("ply135 m39"), std::string::npos) << log[2];
    EXPECT_EQ(log[3].substr(0, 1), "8");
    EXPECT_EQ(log.back(), "ended");
    auto timerOf = [](const std::string& line) { return std::stoi(line.substr(line.find(" t") + 2)); };
    if (late) {
      // Consecutive frames from the goal on.
      EXPECT_EQ(timerOf(log[1]), timerOf(log[0]) + 1);
      EXPECT_EQ(timerOf(log[2]), timerOf(log[1]) + 1);
      EXPECT_EQ(timerOf(log[3]), timerOf(log[2]) + 1);
      EXPECT_LE(timerOf(log[0]), t0 + 2);
    } else {
      EXPECT_EQ(timerOf(log[1]), 721);
      EXPECT_EQ(timerOf(log[2]), 901);
      EXPECT_EQ(timerOf(log[3]), 1141);
    }
    ASSERT_NE(dmFadeRecord(), nullptr);
    EXPECT_EQ(dmFadeRecord()->length, 32.0f);
    EXPECT_EQ(dmFadeRecord()->end[3], 255.0f);
    EXPECT_EQ(gsSeqState.lastExit, 0) << "the scene ends with exit code 0";
    EXPECT_EQ(gmPendingScene.scene, 0);
    EXPECT_EQ(gmPendingScene.code, 0);
    EXPECT_EQ(gmEndingKeptRings, 20);
    end();
  }
}

TEST_F(EndingRun, AlternativeEndingTakesStateTwentyFourAtTheFirstMark) {
  begin();
  ASSERT_NE(gmEndingCtrlCreate(), nullptr);
  GM_ENDING_WORK* w = gmEndingCtrl();
  steps(16);
  gmRingCount = 10;
  gmRingThreshold = 10;
  gmGameFlags |= 0x20u;
  gmStageFrame = 715;
  w->state = 3;
  ply[0]->obj.moveFlags |= kGmMoveGround;
  ply[0]->obj.groundSpeed = 0.0f;
  step();
  EXPECT_EQ(w->state, 5);
  EXPECT_EQ(w->result, 2);
  while (gmStageFrame < 721) step();
  EXPECT_EQ(w->state, 5) << "the control read 720 last";
  step();
  EXPECT_EQ(w->state, 6);
  EXPECT_EQ(ply[0]->state, 24);
}

// The placed animals of the ending stand once the poses are done and the
// result is not 0 (read through the gimmicks' hooks).
TEST_F(EndingRun, AnimalsReadStateAndResult) {
  begin();
  ASSERT_NE(gmEndingCtrlCreate(), nullptr);
  GM_ENDING_WORK* w = gmEndingCtrl();
  EXPECT_EQ(gmGmkHookEndingStep(), 0);
  w->state = 7;
  w->result = 0;
  EXPECT_EQ(gmGmkHookEndingStep(), 7);
  EXPECT_EQ(gmGmkHookEndingWord2(), 0);
  w->result = 1;
  EXPECT_EQ(gmGmkHookEndingWord2(), 1);
  w->state = 1;  // nothing moves it on from here but the goal
  steps(3);
  EXPECT_EQ(w->state, 1);
}

}  // namespace
}  // namespace seqtest
