// The escort of a computer-steered player and its wall probe, on real
// players in the object system: what the escort posts each frame, the probe
// following the player, and the controller's life with its player.
#include <gtest/gtest.h>

#include <vector>

#include "framework/gsTask.h"
#include "game/gimmicks/course/gmGmkEscort.h"
#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/ai/gmPlyAiStates.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

class GmkEscortTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmObjSys.timeStep = 1.0f;
    gmStageNo = 4;
    gmGameFlags = 0;
    gmMainState = GM_MAIN_STATE{};
    gmPlyStartPosition = GM_VEC3{200.0f, 100.0f, 0.0f};
    gmObjTypeReset();
    gmGmkTypesRegister();
    sys = gmPlyAiSysGet();
    gmPlyAiSysOpen(sys);
    lead = gmPlyWork(gmPlyCreate(0, 0, 0));
    partner = gmPlyWork(gmPlyCreate(1, 1, 1));
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(partner, nullptr);
  }
  void TearDown() override {
    gmPlyAiSysShutdown(sys);
    gmObjTypeReset();
    gmStageNo = 0;
    ObjSysTest::TearDown();
  }
  // The escort and probe objects in the object list.
  static GM_OBJ_WORK* findMain2(GM_OBJ_FUNC f) {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (o->main2 == f) return o;
    }
    return nullptr;
  }
  // The write bank's messages as (id, code).
  static std::vector<std::pair<int32_t, int32_t>> pending() {
    GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
    std::vector<std::pair<int32_t, int32_t>> v;
    for (uint32_t i = 0; i < q->count[q->writeBank]; ++i) {
      v.emplace_back(q->bank[q->writeBank][i].target, q->bank[q->writeBank][i].code);
    }
    return v;
  }
  GM_PLY_AI_SYS* sys = nullptr;
  GM_PLY_WORK* lead = nullptr;
  GM_PLY_WORK* partner = nullptr;
};

using Posts = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(GmkEscortTest, CreationSpawnsTheEscortWithItsProbeAndInstallsTheHooks) {
  GM_PLY_AI* ai = gmPlyAiCreate(0, partner, sys);
  ASSERT_NE(ai, nullptr);
  GM_OBJ_WORK* escort = findMain2(gmGmkAiTrackerMain);
  GM_OBJ_WORK* probe = findMain2(gmGmkAiProbeMain);
  ASSERT_NE(escort, nullptr);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(gmObjGet(escort->parent), &partner->obj);
  EXPECT_EQ(gmObjGet(probe->parent), escort);
  EXPECT_EQ(escort->task->task->priority, 0x100F);
  EXPECT_EQ(probe->task->task->priority, 0x1500);
  EXPECT_EQ(partner->inputHook, gmPlyAiPadHook);
  EXPECT_EQ(partner->obj.task->destroy, gmPlyAiPlayerEndHook);
  // A second creation makes no second escort.
  EXPECT_EQ(gmPlyAiCreate(0, partner, sys), ai);
  int escorts = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) escorts += o->main2 == gmGmkAiTrackerMain;
  EXPECT_EQ(escorts, 1);
}

TEST_F(GmkEscortTest, EscortPostsFreedomObstacleAndTheLeaderRecord) {
  ASSERT_NE(gmPlyAiCreate(0, partner, sys), nullptr);
  GM_OBJ_WORK* escort = findMain2(gmGmkAiTrackerMain);
  GM_OBJ_WORK* probe = findMain2(gmGmkAiProbeMain);
  ASSERT_NE(escort, nullptr);
  gmGmkAiTrackerMain(escort);
  EXPECT_EQ(pending(), (Posts{{0, kGmMsgSteerAgain}, {0, kGmMsgLeader}}));
  EXPECT_EQ(gmMsgPoolCountUsed(gmMsgPoolGet()), 1u);
  gmMessageQueueReset(gmMessageQueueGet());
  EXPECT_EQ(gmMsgPoolCountUsed(gmMsgPoolGet()), 0u);
  // Under outside control; the probe against a wall in the air.
  partner->mode |= 0x80;
  probe->moveFlags = (probe->moveFlags & ~kGmMoveGround) | 0x4;
  struct Case {
    uint16_t angle;
    bool obstacle;
  };
  for (const Case& c : {Case{0, true}, Case{8190, true}, Case{8191, false}, Case{0x4000, false},
                        Case{0x8000, true}, Case{0xE001, false}, Case{0xE002, true}}) {
    SCOPED_TRACE(c.angle);
    partner->obj.angle[2] = c.angle;
    gmGmkAiTrackerMain(escort);
    Posts want{{0, kGmMsgOutsideControl}};
    if (c.obstacle) want.push_back({0, kGmMsgObstacle});
    want.push_back({0, kGmMsgLeader});
    EXPECT_EQ(pending(), want);
    gmMessageQueueReset(gmMessageQueueGet());
  }
  // On the ground the wall is no obstacle.
  partner->obj.angle[2] = 0;
  probe->moveFlags |= kGmMoveGround;
  gmGmkAiTrackerMain(escort);
  EXPECT_EQ(pending(), (Posts{{0, kGmMsgOutsideControl}, {0, kGmMsgLeader}}));
  gmMessageQueueReset(gmMessageQueueGet());
  // A player without a controller: id -1 and no leader record.
  gmPlyAiRemove(sys, partner);
  gmGmkAiTrackerMain(escort);
  EXPECT_EQ(pending(), (Posts{{-1, kGmMsgOutsideControl}}));
  gmMessageQueueReset(gmMessageQueueGet());
  // An inactive queue takes nothing.
  gmMessageQueueGet()->active = 0;
  gmGmkAiTrackerMain(escort);
  EXPECT_TRUE(pending().empty());
  gmMessageQueueGet()->active = 1;
}

TEST_F(GmkEscortTest, ProbeFollowsThePlayerAndLooksAheadOfIt) {
  ASSERT_NE(gmPlyAiCreate(0, partner, sys), nullptr);
  GM_OBJ_WORK* probe = findMain2(gmGmkAiProbeMain);
  ASSERT_NE(probe, nullptr);
  partner->obj.pos = GM_VEC3{321.0f, 45.0f, 6.0f};
  partner->obj.angle[2] = 0x1234;
  gmGmkAiProbeMain(probe);
  EXPECT_FLOAT_EQ(probe->pos.x, 321.0f);
  EXPECT_FLOAT_EQ(probe->pos.z, 6.0f);
  EXPECT_EQ(probe->angle[2], 0x1234);
  EXPECT_EQ(probe->mapBox[0], 0);
  EXPECT_EQ(probe->mapBox[2], 32);
  partner->obj.dispFlags |= kGmDispMirrorX;
  gmGmkAiProbeMain(probe);
  EXPECT_EQ(probe->mapBox[0], -32);
  EXPECT_EQ(probe->mapBox[2], 0);
}

TEST_F(GmkEscortTest, FramesRunEscortThenControllerThenPlayers) {
  gmPlyAiTaskCreate(sys);
  GM_PLY_AI* ai = gmPlyAiCreate(0, partner, sys);
  ASSERT_NE(ai, nullptr);
  lead->obj.pos.x = 400.0f;
  frame();
  frame();
  // The tree is built in the first frame; the second frame's approach has
  // reached the partner's raw input through its hook in the same frame.
  EXPECT_EQ(std::string(gmPlyAiStateName(ai->states.states[ai->states.depth])), "AiApproach");
  EXPECT_EQ(ai->pad.buttons, kGmAiRight);
  EXPECT_EQ(partner->raw.buttons, kGmAiRight);
  EXPECT_EQ(gmMsgPoolCountUsed(gmMsgPoolGet()), 0u);  // every record released
}

TEST_F(GmkEscortTest, ThePlayersEndRemovesItsControllerAndShutdownRestoresHooks) {
  ASSERT_NE(gmPlyAiCreate(0, partner, sys), nullptr);
  ASSERT_NE(gmPlyAiCreate(0, lead, sys), nullptr);
  partner->obj.flags |= kGmObjKill;
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(gmPlyOfSlot(1), nullptr);
  EXPECT_EQ(sys->count, 1u);
  EXPECT_EQ(gmMsgRegistryGet()->list.size(), 0u);  // the lead's id 0 was refused: taken
  EXPECT_EQ(findMain2(gmGmkAiTrackerMain) != nullptr, true);  // the lead's escort lives on
  // Shutting down with the lead alive puts its own hooks back.
  gmPlyAiSysShutdown(sys);
  EXPECT_EQ(lead->inputHook, gmPlyDefaultInputHook);
  EXPECT_EQ(lead->obj.task->destroy, gmPlyTaskDestroy);
  EXPECT_EQ(sys->count, 0u);
}

}  // namespace
}  // namespace gmtest
