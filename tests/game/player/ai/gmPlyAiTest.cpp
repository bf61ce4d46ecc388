// The partner's controller system: its task, the frame step, creation and
// removal, the input hook, the leader record and the history ring.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/gsTask.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmStageObj.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyInput.h"
#include "tests/support/worlds/plyAiHarness.h"

namespace gmtest {
namespace {

class PlyAiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gmStageNo = 4;
    gmPlyHooksSet(GM_PLY_HOOKS{});
    ASSERT_NO_FATAL_FAILURE(w.start());
  }
  void TearDown() override {
    w.stop();
    gmPlyHooksSet(GM_PLY_HOOKS{});
    gmStageNo = 0;
  }
  AiWorld w;
};

int flippedSlots = 0;  // bit per slot
uint32_t scrollFlags = 0;
float scrollShift = 0.0f;
GM_OBJ_WORK* bossPart = nullptr;
uint16_t bossRotation = 0;

GM_PLY_HOOKS testHooks() {
  GM_PLY_HOOKS h{};
  h.gravityFlipped = [](int32_t slot) { return (flippedSlots >> slot) & 1; };
  h.scrollShift = [](uint32_t* flags, float* shift) {
    *flags = scrollFlags;
    *shift = scrollShift;
  };
  h.bossFinalPartObject = [](uint32_t code) { return code == 77 ? bossPart : nullptr; };
  h.bossFinalPartCode = [](GM_OBJ_WORK*) { return bossRotation; };
  return h;
}

TEST_F(PlyAiTest, TheTaskRunsBeforeThePlayersAndStopsInAnyPause) {
  gmPlyAiTaskCreate(w.sys);
  GS_TASK_HEAD* head = w.sys->task;
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->task->name, "AI_PLAYER_UPDAT");
  EXPECT_EQ(head->task->priority, 0x1010);
  EXPECT_EQ(head->task->userA, 0x20u);
  EXPECT_EQ(head->task->userB, 2u);
  EXPECT_EQ(head->pauseLevel, 0);
  ASSERT_NE(head->extra, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(head->extra), 0u);
  gmPlyAiTaskCreate(w.sys);  // a second call keeps the task
  EXPECT_EQ(w.sys->task, head);
  EXPECT_FALSE(gmPlyAiSysIsIdle(w.sys));
}

TEST_F(PlyAiTest, FrameStepUpdatesThenDeliversAndShiftsTheHistory) {
  // While the objects are paused nothing runs: the stack stays unbuilt.
  gmObjSys.sysFlags |= kGmSysPaused;
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot");
  gmObjSys.sysFlags &= ~kGmSysPaused;
  // The first update builds the tree; this frame's leader record is
  // delivered after it, to the state that stands then.
  w.ground(w.lead, 2.0f);
  w.place(w.lead, 300.0f, 100.0f);
  w.place(w.partner, 200.0f, 100.0f);
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiFollow AiApproach");
  EXPECT_EQ(w.ai->ringCount, 0u);
  // An auto-scroll shift moves every held record by the world's shift.
  gmPlyHooksSet(testHooks());
  w.ai->ClearRing();
  w.ai->PushRecord(aiRecord({.x = 50.0f}));
  for (const uint32_t flags : {0x0u, 0x5u, 0x1u}) {
    scrollFlags = flags;
    scrollShift = -10.0f;
    gmPlyAiMain(nullptr);
  }
  EXPECT_FLOAT_EQ(w.ai->Oldest()->pos.x, 40.0f);
  scrollShift = 0.0f;
}

TEST_F(PlyAiTest, PadHookTable) {
  gmPlyHooksSet(testHooks());
  w.ai->pad = GM_PLY_RAW_INPUT{};
  w.ai->pad.buttons = 0x1000 | 0x8 | 0x1;
  w.ai->pad.dirBits = 0x4 | 0x2;
  w.ai->pad.stickX = 1000;
  w.ai->pad.stickY = -300;
  GM_PLY_RAW_INPUT raw{};
  raw.buttons = 0xFFFF;
  gmPlyAiPadHook(&raw, w.partner, 0);
  EXPECT_EQ(raw.buttons, 0);  // no task: all zero
  EXPECT_EQ(raw.stickX, 0);
  gmPlyAiTaskCreate(w.sys);
  struct Case {
    int flipped;
    int16_t stage;
    uint32_t status;
    uint16_t buttons, dirBits;
    int16_t stickX, stickY;
  };
  const Case cases[] = {
      {0, 4, 0, 0x1009, 0x6, 1000, -300},
      {2, 4, 0, 0x1006, 0x9, -1000, 300},         // upside down: mirrored both ways
      {1, 4, 0, 0x1009, 0x6, 1000, -300},         // another slot's gravity
      {2, 7, kGmPlyStPush, 0x1002, 0x9, 0, 300},  // no left, and no stick to the left
      {0, 16, kGmPlyStPush, 0x1009, 0x2, 1000, -300},
      {0, 7, 0, 0x1009, 0x6, 1000, -300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flipped " << c.flipped << " stage " << c.stage);
    flippedSlots = c.flipped;
    gmStageNo = c.stage;
    w.partner->status = c.status;
    gmPlyAiPadHook(&raw, w.partner, 0);
    EXPECT_EQ(raw.buttons, c.buttons);
    EXPECT_EQ(raw.dirBits, c.dirBits);
    EXPECT_EQ(raw.stickX, c.stickX);
    EXPECT_EQ(raw.stickY, c.stickY);
  }
  flippedSlots = 0;
}

TEST_F(PlyAiTest, LeaderRecordFlags) {
  struct Case {
    int32_t state;
    bool air;
    uint32_t status;
    uint32_t want;
  };
  const Case cases[] = {
      {0, false, 0, kGmAiRecGround},
      {17, true, 0, kGmAiRecAir},
      {19, true, 0, kGmAiRecAir | kGmAiRecAirAttack},
      {21, true, 0x80, kGmAiRecAir},  // no air attack flag with status 0x80
      {20, false, 0, kGmAiRecGround},
      {29, true, 0, 0},  // water run is not airborne
      {149, true, 0, kGmAiRecGuideA},
      {158, true, 0, kGmAiRecGuideB},
      {10, false, 0, kGmAiRecGround | kGmAiRecRoll},
      {11, false, 0, kGmAiRecGround | kGmAiRecDashCharge},
      {12, false, 0, kGmAiRecGround | kGmAiRecDashHold},
      {4, false, 0, kGmAiRecGround | kGmAiRecLookUp},
      {8, false, 0, kGmAiRecGround | kGmAiRecCrouch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    w.lead->state = c.state;
    w.lead->status = c.status;
    if (c.air) w.air(w.lead, 1.0f, -2.0f);
    else w.ground(w.lead, 0.0f);
    GM_PLY_AI_RECORD r{};
    gmPlyAiRecordOf(w.lead, &r);
    EXPECT_EQ(r.flags, c.want);
  }
  // Fields: the pad (mirrored while upside down), position, the velocity
  // along the ground while in ground motion, the angles, facing.
  gmPlyHooksSet(testHooks());
  flippedSlots = 1;
  w.lead->state = 0;
  w.lead->raw.buttons = 0x1004;
  w.lead->raw.stickX = 500;
  w.place(w.lead, 12.0f, 34.0f);
  w.ground(w.lead, 3.0f);
  w.lead->obj.angle[2] = 0x4000;  // a wall: ground motion goes down
  w.lead->obj.accel = GM_VEC3{0.5f, 0.0f, 0.0f};
  w.lead->obj.slopeAccelWith = 0.0f;  // no pull: not a slope stall
  w.face(w.lead, true);
  GM_PLY_AI_RECORD r{};
  gmPlyAiRecordOf(w.lead, &r);
  flippedSlots = 0;
  EXPECT_EQ(r.buttons, 0x1008);
  EXPECT_EQ(r.stickX, -500);
  EXPECT_FLOAT_EQ(r.pos.x, 12.0f);
  EXPECT_FLOAT_EQ(r.pos.y, 34.0f);
  EXPECT_NEAR(r.vel.x, 0.0f, 1e-5f);
  EXPECT_NEAR(r.vel.y, 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(r.groundSpeed, 3.0f);
  EXPECT_FLOAT_EQ(r.velChange.x, 0.5f);
  EXPECT_EQ(r.tiltZ, 0x4000);
  EXPECT_EQ(r.flags, kGmAiRecGround | kGmAiRecLeft);
  EXPECT_EQ(r.rideKind, kGmAiRideNone);
}

TEST_F(PlyAiTest, SlopeStallTable) {
  struct Case {
    uint16_t tilt;
    bool left;
    float speed;
    bool want;
  };
  // Threshold 0x1000: tilts 0xF000..0x0FFF are not steep. The pull on tilt
  // 0x2000 is positive (down to the right), on 0xE000 negative.
  const Case cases[] = {
      {0x0800, false, 0.0f, false},  {0x2000, false, 0.0f, false}, {0xE000, false, 0.0f, true},
      {0xE000, false, 1.0f, false}, {0xE000, false, -1.0f, true}, {0x2000, true, 1.0f, true},
      {0x2000, true, 0.0f, false},  {0xE000, true, 1.0f, false},  {0x1000, true, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.tilt << " left " << c.left << " speed " << c.speed);
    w.ground(w.partner, c.speed);
    w.partner->obj.angle[2] = c.tilt;
    w.partner->obj.slopeDeadZone = 0x1000;
    w.partner->obj.slopeAccelWith = 0.1f;
    w.face(w.partner, c.left);
    EXPECT_EQ(gmPlyAiIsSlopeStall(w.partner), c.want);
  }
  w.air(w.partner, 0.0f, 0.0f);  // airborne: never
  EXPECT_FALSE(gmPlyAiIsSlopeStall(w.partner));
}

TEST_F(PlyAiTest, RingKeepsOrderCountsAndShifts) {
  GM_PLY_AI* ai = w.ai;
  EXPECT_EQ(ai->Oldest(), nullptr);
  for (int i = 0; i < 181; ++i) ai->PushRecord(aiRecord({.x = float(i)}));
  EXPECT_EQ(ai->ringCount, 181u);
  EXPECT_EQ(ai->EffectiveCount(), 180u);
  for (uint32_t k : {0u, 1u, 90u, 180u}) {
    ASSERT_NE(ai->Record(k), nullptr);
    EXPECT_EQ(ai->Record(k)->pos.x, float(k));
    EXPECT_EQ(ai->Record(k), &ai->ring[(ai->ringHead + ai->ringCount - 1 - k) % kGmAiRingSize]);
  }
  EXPECT_EQ(ai->Record(181), nullptr);
  ai->Shift(-5.0f);
  EXPECT_EQ(ai->Record(3)->pos.x, -2.0f);
  ai->TakeOldest();
  EXPECT_EQ(ai->ringCount, 180u);
  EXPECT_EQ(ai->EffectiveCount(), 180u);
  EXPECT_TRUE(ai->haveLast);
  EXPECT_EQ(ai->last.pos.x, -5.0f);
  EXPECT_EQ(ai->Oldest()->pos.x, -4.0f);
  // With a full ring the next record overwrites the oldest.
  ai->PushRecord(aiRecord({.x = 500.0f}));
  ai->PushRecord(aiRecord({.x = 501.0f}));
  EXPECT_EQ(ai->ringCount, 181u);
  EXPECT_EQ(ai->Oldest()->pos.x, -3.0f);
  EXPECT_EQ(ai->Record(180)->pos.x, 501.0f);
  ai->ClearRing();
  EXPECT_EQ(ai->Oldest(), nullptr);
  EXPECT_FALSE(ai->haveLast);
}

TEST_F(PlyAiTest, ReplayedPositionsFollowTheRiddenObject) {
  // A placed platform that has moved 40 right since the record was taken.
  auto platform = std::make_unique<GM_STAGE_OBJ_WORK>();
  GM_EVT_REC rec{};
  platform->obj.kind = kGmObjKindOther;
  platform->obj.workSize = sizeof(GM_STAGE_OBJ_WORK);
  platform->rec = &rec;
  platform->obj.pos = GM_VEC3{140.0f, 50.0f, 0.0f};
  GM_OBJ_WORK* savedHead = gmObjSys.objHead;
  gmObjSys.objHead = &platform->obj;
  GM_PLY_AI_RECORD r = aiRecord({.x = 110.0f, .y = 40.0f, .flags = kGmAiRecRiding});
  r.rideKind = kGmAiRidePlaced;
  r.rideRef.rec = &rec;
  r.rideOffset = GM_VEC3{10.0f, -10.0f, 0.0f};
  GM_VEC3 p = gmPlyAiRecordPos(r);
  EXPECT_FLOAT_EQ(p.x, 150.0f);
  EXPECT_FLOAT_EQ(p.y, 40.0f);
  platform->rec = nullptr;  // gone: the stored position
  EXPECT_FLOAT_EQ(gmPlyAiRecordPos(r).x, 110.0f);
  gmObjSys.objHead = savedHead;
  // A part of the final boss turned a quarter since the record.
  gmPlyHooksSet(testHooks());
  GM_OBJ_WORK part{};
  part.pos = GM_VEC3{0.0f, 0.0f, 0.0f};
  bossPart = &part;
  bossRotation = 0x4000;
  GM_PLY_AI_RECORD b = aiRecord({.x = 10.0f});
  b.rideKind = kGmAiRideBossPart;
  b.rideRef.code = 77;
  b.rideRotation = 0;
  b.rideOffset = GM_VEC3{10.0f, 0.0f, 0.0f};
  b.gravity = 0x100;
  p = gmPlyAiRecordPos(b);
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(p.y), 10.0f, 1e-3f);
  EXPECT_EQ(gmPlyAiRecordGravity(b), 0x4100);
  bossPart = nullptr;  // the part is gone
  EXPECT_FLOAT_EQ(gmPlyAiRecordPos(b).x, 10.0f);
  EXPECT_EQ(gmPlyAiRecordGravity(b), 0x100);
}

TEST_F(PlyAiTest, MoveToOnALeadMakesIdOneWhichIdlesWhileTheMoveRuns) {
  w.place(w.lead, 100.0f, 0.0f);
  gmPlyAiMoveTo(w.lead, GM_VEC3{300.0f, 0.0f, 0.0f}, 1);
  GM_PLY_AI* leadAi = gmPlyAiFind(w.sys, w.lead);
  ASSERT_NE(leadAi, nullptr);
  EXPECT_EQ(leadAi->id, 1);
  EXPECT_EQ(w.lead->inputHook, gmPlyAiPadHook);
  EXPECT_FALSE(gmPlyAiIsMovingTo(w.lead));
  w.frame();
  EXPECT_TRUE(gmPlyAiIsMovingTo(w.lead));
  EXPECT_FLOAT_EQ(leadAi->target[0], 300.0f);
  EXPECT_EQ(leadAi->targetFlag, 1);
  w.frame();
  EXPECT_EQ(leadAi->pad.buttons, kGmAiRight);
  // Released, the lead's controller idles: only slot 0's follower steers.
  gmPlyAiResume(w.lead);
  w.frames(2);
  EXPECT_FALSE(gmPlyAiIsMovingTo(w.lead));
  EXPECT_EQ(std::string(gmPlyAiStateName(leadAi->states.states[leadAi->states.depth])), "AiIdle");
  EXPECT_EQ(leadAi->pad.buttons, 0);
  // A rival kind gets nothing.
  GM_PLY_WORK* rival = w.makePlayer(2, 2);
  gmPlyAiMoveTo(rival, GM_VEC3{}, 1);
  EXPECT_EQ(gmPlyAiFind(w.sys, rival), nullptr);
}

TEST_F(PlyAiTest, MapHoldsTenAndASecondCreateMakesNothing) {
  EXPECT_EQ(gmPlyAiCreate(0, w.partner, w.sys), w.ai);  // already has one
  EXPECT_EQ(w.sys->count, 1u);
  EXPECT_EQ(gmMsgRegistryGet()->list.size(), 1u);
  GM_PLY_WORK* extra[10];
  for (int i = 0; i < 10; ++i) extra[i] = w.makePlayer(1, 1);
  for (int i = 0; i < 9; ++i) ASSERT_NE(gmPlyAiCreate(2 + i, extra[i], w.sys), nullptr);
  EXPECT_EQ(gmPlyAiCreate(20, extra[9], w.sys), nullptr);
  EXPECT_EQ(extra[9]->inputHook, nullptr);
  EXPECT_EQ(w.sys->count, 10u);
  EXPECT_EQ(w.sys->pairs[0].player, extra[8]);  // newest first
  // Removing one swaps the newest into its place.
  gmPlyAiRemove(w.sys, extra[3]);
  EXPECT_EQ(w.sys->count, 9u);
  EXPECT_EQ(gmPlyAiFind(w.sys, extra[3]), nullptr);
  EXPECT_NE(gmPlyAiFind(w.sys, extra[8]), nullptr);
  EXPECT_EQ(extra[3]->inputHook, gmPlyDefaultInputHook);
  EXPECT_EQ(gmMsgRegistryFind(gmMsgRegistryGet(), 5), nullptr);
}

TEST_F(PlyAiTest, ShutdownDeletesControllersAndRestoresTheirPlayers) {
  w.frames(3);
  EXPECT_EQ(w.partner->inputHook, gmPlyAiPadHook);
  gmPlyAiTaskCreate(w.sys);
  EXPECT_FALSE(gmPlyAiSysIsIdle(w.sys));
  gmPlyAiSysShutdown(w.sys);  // the leak checker of the teardown sees the rest
  EXPECT_EQ(w.sys->active, 0);
  EXPECT_EQ(w.sys->count, 0u);
  EXPECT_EQ(w.sys->task, nullptr);
  EXPECT_EQ(gmMsgRegistryGet(), nullptr);
  EXPECT_EQ(gmPlyAiFind(w.sys, w.partner), nullptr);
  // The partner has no object, so its hooks stay; creation without a live
  // system makes nothing.
  EXPECT_EQ(gmPlyAiCreate(0, w.partner, w.sys), nullptr);
  gmPlyAiPostLeader(w.lead, 0);
  gmPlyAiHold(w.partner);
  EXPECT_TRUE(gmMessageQueueIsIdle(gmMessageQueueGet()));
}

TEST_F(PlyAiTest, PostsThatCannotGoOutKeepNoBlock) {
  GM_MSG_POOL* pool = gmMsgPoolGet();
  GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
  // A full bank: the leader record's and the move-to's blocks come back.
  for (uint32_t i = 0; i < kGmMsgBankSize; ++i) ASSERT_TRUE(gmMessagePost(q, GM_MESSAGE{2, 0, 3, nullptr, nullptr}));
  gmPlyAiPostLeader(w.lead, 0);
  gmPlyAiMoveTo(w.partner, GM_VEC3{1.0f, 2.0f, 3.0f}, 0);
  EXPECT_EQ(gmMsgPoolCountUsed(pool), 0u);
  gmMessageQueueReset(q);
  // No free block: nothing is posted.
  std::vector<void*> taken;
  while (void* b = gmMsgPoolAlloc(pool, 16)) taken.push_back(b);
  EXPECT_EQ(taken.size(), size_t(kGmMsgBlockCount));
  gmPlyAiPostLeader(w.lead, 0);
  gmPlyAiMoveTo(w.partner, GM_VEC3{}, 0);
  EXPECT_TRUE(gmMessageQueueIsIdle(q));
  for (void* b : taken) gmMsgPoolFree(pool, b);
  // An inactive queue refuses pooled data too.
  void* block = gmMsgPoolAlloc(pool, 16);
  q->active = 0;
  EXPECT_FALSE(gmPlyAiPostPooled(block, 3, 0, kGmMsgMoveTo));
  q->active = 1;
  gmMsgPoolFree(pool, block);
}

TEST_F(PlyAiTest, GameStartOpensResetsABusySystemAndKeepsAnIdleOne) {
  // Busy: a controller, a pending message and a block in use.
  gmPlyAiHold(w.partner);
  void* block = gmMsgPoolAlloc(gmMsgPoolGet(), 16);
  ASSERT_NE(block, nullptr);
  gmPlyAiSysReset(w.sys);
  EXPECT_EQ(w.sys->active, 0);
  gmPlyAiSysOpen(w.sys);
  EXPECT_EQ(w.sys->active, 1);
  EXPECT_TRUE(gmPlyAiSysIsIdle(w.sys));
  EXPECT_EQ(gmMessageQueueGet()->active, 1);
  EXPECT_EQ(gmMsgPoolGet()->active, 1);
  EXPECT_EQ(gmMsgRegistryGet()->active, 1);
  // Idle and active: left as it is, registry and all.
  GM_MSG_REGISTRY* reg = gmMsgRegistryGet();
  gmPlyAiSysReset(w.sys);
  gmPlyAiSysOpen(w.sys);
  EXPECT_EQ(gmMsgRegistryGet(), reg);
  EXPECT_EQ(w.sys->active, 1);
  // Shut down: opened again.
  gmPlyAiSysShutdown(w.sys);
  gmPlyAiSysReset(w.sys);
  gmPlyAiSysOpen(w.sys);
  EXPECT_EQ(w.sys->active, 1);
  EXPECT_NE(gmMsgRegistryGet(), nullptr);
}

}  // namespace
}  // namespace gmtest
