// The light rings (573, 574 and their parts) in the gimmick world: the
// pull-in of a homing player and the partner, the handles' waits by
// position, the swing by the record's byte and the hold step that lets go
// when the swing ends; the record tables with bytes beyond their ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/wiring/gmGmkStageTables.h"
#include "game/gimmicks/sky/gmGmkLightRing.h"
#include "game/gimmicks/wiring/gmGmkPlyHooks.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmSnm.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kLightRingX = 1000.0f, kLightRingY = 900.0f;

TEST(GmkLightRingTables, SwingAndTurnByRecordBytes) {
  const std::pair<uint8_t, int32_t> swings[] = {{0, 11}, {4, 18}, {11, 16}, {17, 28}, {18, 11}, {255, 11}};
  for (auto [p8, motion] : swings) EXPECT_EQ(gmGmkLightRingSwingMotion(p8), motion) << int(p8);
  for (int p8 = 0; p8 < 256; ++p8) EXPECT_EQ(gmGmkLightRingSwingFlips(uint8_t(p8)), p8 >= 11 && p8 <= 14) << p8;
  const int16_t plain[] = {0, 0x4000, -0x4000, -0x8000}, side[] = {-0x8000, 0x4000, -0x4000, 0};
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(gmGmkLightRingReceiverTarget(d, false), plain[d]);
    EXPECT_EQ(gmGmkLightRingReceiverTarget(d, true), side[d]);
  }
  EXPECT_EQ(gmGmkLightRingReceiverTarget(200, false), 0);
  EXPECT_EQ(gmGmkLightRingReceiverTarget(-1, true), -0x8000);
}

class GmkLightRingTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    if (plyHooksSaved) gmPlyHooksSet(savedPlyHooks);
    GmkWorld::TearDown();
  }
  // The player's hooks the gimmicks fill in the program (the light ring's
  // hold step among them), for tests that run the players' own steps.
  void gimmickPlayerHooks() {
    savedPlyHooks = gmPlyHooks();
    plyHooksSaved = true;
    GM_PLY_HOOKS h = savedPlyHooks;
    gmGmkPlyHooksFill(&h);
    gmPlyHooksSet(h);
  }
  GM_PLY_HOOKS savedPlyHooks{};
  bool plyHooksSaved = false;
  // Stage 14 with the LRING set: six models, motions of 20 frames (the
  // hanging motion 10 loops).
  void stage() {
    begin(14);
    modelSet(kGmGmkLightRingModelSlot, 6, std::vector<float>(29, 20.0f), kGmGmkLightRingMotionSlot);
    gmGmkLightRingReset();
  }
  GM_GMK_LRING* ring(uint8_t p8 = 0, uint8_t number = 5, uint16_t type = kGmGmkLightRingType) {
    GmkRec r{.type = type, .x = kLightRingX, .y = kLightRingY};
    r.p[2] = p8;
    r.p[3] = number;
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_LRING>(o) : nullptr;
  }
  GM_HIT_BOX* touchBox(int slot) {
    GM_HIT_BOX* b = &ply[slot]->box[kGmPlyBoxTouch];
    b->owner = &ply[slot]->obj;
    return b;
  }
  GM_GMK_LRING_PART* part(GM_OBJ_HANDLE h) {
    GM_OBJ_WORK* o = gmObjGet(h);
    return o ? gmGmkWork<GM_GMK_LRING_PART>(o) : nullptr;
  }
};

TEST_F(GmkLightRingTest, OnlyAHomingPlayerPullsBothIn) {
  stage();
  GM_GMK_LRING* w = ring();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* trig = gmObjGet(w->trigger);
  ASSERT_NE(trig, nullptr);
  ASSERT_NE(gmObjGet(w->body), nullptr);
  EXPECT_EQ(trig->pos.y, kLightRingY - 64.0f);
  GM_HIT_BOX* catchBox = &gmStageObj(trig)->box[0];
  ply[0]->state = 16;  // falling, not homing
  gmGmkLightRingTriggerHit(catchBox, touchBox(0));
  EXPECT_TRUE(lines("ply ").empty());
  ply[0]->state = kGmGmkLightRingHoming;
  gmGmkLightRingTriggerHit(catchBox, touchBox(0));
  EXPECT_EQ(lines("ply "), (std::vector<std::string>{"ply lightRingApproach 0", "ply lightRingApproach 1"}));
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(ply[s]->state, kGmGmkLightRingApproach);
    EXPECT_EQ(gmObjGet(ply[s]->holder), &w->so.obj);
    EXPECT_TRUE(ply[s]->status & 0x400000u);
  }
  EXPECT_EQ(cues(), std::vector<std::string>{"LightRing01"});
  // A second touch while the trigger runs starts nothing more.
  ply[0]->state = kGmGmkLightRingHoming;
  gmGmkLightRingTriggerHit(catchBox, touchBox(0));
  EXPECT_EQ(lines("ply ").size(), 2u);
}

// A ring still held when the stage is left (quit, lost life) is not held in
// the next: every stage start clears the gimmicks' stage tables.
TEST_F(GmkLightRingTest, AHeldRingIsForgottenByTheNextStageStart) {
  stage();
  GM_GMK_LRING* w = ring(/*p8=*/0, /*number=*/5);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* trig = gmObjGet(w->trigger);
  ply[0]->state = kGmGmkLightRingHoming;
  gmGmkLightRingTriggerHit(&gmStageObj(trig)->box[0], touchBox(0));
  gmGmkLightRingAttach(&w->so.box[2], touchBox(0));
  ASSERT_EQ(gmGmkLightRingHeld(), 5);
  gmGmkStageTablesClear();
  EXPECT_EQ(gmGmkLightRingHeld(), -1);
}

TEST_F(GmkLightRingTest, LonePlayerSwingsAfterEightFramesAndLetsGoAtTheEnd) {
  stage();
  GM_GMK_LRING* w = ring(/*p8=*/12, /*number=*/5);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_OBJ_WORK* trig = gmObjGet(w->trigger);
  ply[0]->state = kGmGmkLightRingHoming;
  gmGmkLightRingTriggerHit(&gmStageObj(trig)->box[0], touchBox(0));
  ply[1]->state = 0;  // the partner stays out of it
  ply[1]->holder = {};
  restart();
  gmGmkLightRingAttach(&w->so.box[2], touchBox(0));
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply lightRingHold 0"});
  GM_GMK_LRING_PART* h = part(w->handle[0]);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->delay, 8);
  EXPECT_EQ(h->swing, 17);
  EXPECT_EQ(h->so.obj.word[1].i, 1);  // p8 12 puts the side effect on the other side
  EXPECT_EQ(h->so.obj.pos.y, kLightRingY - 32.0f);
  EXPECT_EQ(trig->word[0].u, 3u);  // both places taken: the trigger goes on alone
  EXPECT_EQ(gmGmkLightRingHeld(), 5);
  // The player's hold marks the handle taken; until the handle swings the
  // hold step keeps the player.
  h->so.obj.word[0].u |= 0x1;
  ply[0]->state = kGmGmkLightRingHolding;
  EXPECT_EQ(gmGmkLightRingHoldStep(ply[0]), 1);
  int frames = 0;
  for (; frames < 200 && h->swing != int32_t(h->so.obj.model->motionId[0] & 0xFFFF); ++frames) step();
  ASSERT_LT(frames, 200);
  step();  // the motors get what the swing set
  for (int pad = 0; pad < 2; ++pad) {
    EXPECT_GT(motors(pad).low, 0) << pad;
    EXPECT_GT(motors(pad).high, 0) << pad;
  }
  EXPECT_EQ(cues(), (std::vector<std::string>{"LightRing01", "LightRing02"}));
  EXPECT_TRUE(o->word[0].u & kGmGmkLightRingReleased);
  EXPECT_EQ(gmGmkLightRingHoldStep(ply[0]), 1);
  // The swing ends: the step lets go and the handle goes.
  const GM_OBJ_HANDLE hh = w->handle[0];
  for (int f = 0; f < 60 && gmGmkLightRingHoldStep(ply[0]) == 1; ++f) step();
  EXPECT_EQ(gmGmkLightRingHoldStep(ply[0]), 0);
  steps(3);
  EXPECT_EQ(gmObjGet(hh), nullptr);
  EXPECT_EQ(gmGmkLightRingHoldStep(ply[0]), 0);  // no handle: let go
}

TEST_F(GmkLightRingTest, PartnersHandleWaitsSixteenFrames) {
  stage();
  GM_GMK_LRING* w = ring();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* trig = gmObjGet(w->trigger);
  ply[0]->state = kGmGmkLightRingHoming;
  gmGmkLightRingTriggerHit(&gmStageObj(trig)->box[0], touchBox(0));
  // The partner arrives first while the lead still approaches: only its own
  // place is taken.
  gmGmkLightRingAttach(&w->so.box[2], touchBox(1));
  GM_GMK_LRING_PART* h1 = part(w->handle[1]);
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(h1->delay, 16);
  EXPECT_EQ(trig->word[0].u, 2u);
  gmGmkLightRingAttach(&w->so.box[2], touchBox(0));
  GM_GMK_LRING_PART* h0 = part(w->handle[0]);
  ASSERT_NE(h0, nullptr);
  EXPECT_EQ(h0->delay, 8);
  EXPECT_EQ(trig->word[0].u, 3u);
  // Both marked taken: the lead's handle swings 8 frames before the
  // partner's.
  h0->so.obj.word[0].u |= 0x1;
  h1->so.obj.word[0].u |= 0x1;
  int swing0 = -1, swing1 = -1;
  for (int f = 0; f < 200 && (swing0 < 0 || swing1 < 0); ++f) {
    step();
    if (swing0 < 0 && h0->delay <= 0) swing0 = f;
    if (swing1 < 0 && h1->delay <= 0) swing1 = f;
  }
  ASSERT_GE(swing0, 0);
  EXPECT_EQ(swing1 - swing0, 8);
}

// The players' own steps and entries: a homing lead is pulled up and grabs
// the handle; once the handle swings the lead hangs at node 1 of the
// handle's model (not at the handle's own place); while it holds, a
// receiver of the held ring's number lights up and one of another number
// stays dark.
TEST_F(GmkLightRingTest, HolderHangsAtTheHandleNodeAndLightsItsReceivers) {
  stage();
  gmGmkPlySet(gmGmkPlyDefaults());
  gimmickPlayerHooks();
  // Everything within the view the players' start gives (the players'
  // own checks keep them inside it): the ring above, the pillars on the
  // floor.
  constexpr float kRingX = 700.0f;
  GmkRec pr{.type = kGmGmkLightRingPillarType, .x = 520.0f, .y = kGmkStandY};
  pr.p[3] = 5;
  ASSERT_NE(spawn(pr), nullptr);
  pr.x = 760.0f;
  pr.p[3] = 6;
  ASSERT_NE(spawn(pr), nullptr);
  std::vector<GM_OBJ_WORK*> receivers;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmObjKindOther && gmGmkType(o) == kGmGmkLightRingReceiverType) receivers.push_back(o);
  ASSERT_EQ(receivers.size(), 2u);
  GM_OBJ_WORK* lit = gmGmkWork<GM_GMK_LRING_RECEIVER>(receivers[0])->number == 5 ? receivers[0] : receivers[1];
  GM_OBJ_WORK* dark = lit == receivers[0] ? receivers[1] : receivers[0];
  GmkRec rr{.type = kGmGmkLightRingType, .x = kRingX, .y = kLightRingY};
  rr.p[3] = 5;
  GM_OBJ_WORK* ro = spawn(rr);
  ASSERT_NE(ro, nullptr);
  GM_GMK_LRING* w = gmGmkWork<GM_GMK_LRING>(ro);
  playerSteps(true);
  // The partner is far away and carried by nobody: the lead alone.
  put(1, 200.0f);
  put(0, kRingX, kLightRingY - 40.0f);
  ply[0]->state = kGmGmkLightRingHoming;
  GM_OBJ_WORK* trig = gmObjGet(w->trigger);
  ASSERT_NE(trig, nullptr);
  gmGmkLightRingTriggerHit(&gmStageObj(trig)->box[0], touchBox(0));
  ASSERT_EQ(ply[0]->state, kGmGmkLightRingApproach);
  int f = 0;
  for (; f < 240 && ply[0]->state != kGmGmkLightRingHolding; ++f) step();
  ASSERT_EQ(ply[0]->state, kGmGmkLightRingHolding) << "frames " << f;
  GM_OBJ_WORK* h = gmObjGet(ply[0]->holder);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(gmGmkType(h), kGmGmkLightRingHandleType);
  auto* hw = gmGmkWork<GM_GMK_LRING_PART>(h);
  const GM_OBJ_HANDLE hh = ply[0]->holder;
  EXPECT_EQ(gmGmkLightRingHeld(), 5);
  // Held: the receiver of number 5 lights, the other does not.
  int heldFrames = 0;
  bool atNode = false;
  for (f = 0; f < 240 && gmObjGet(hh); ++f) {
    // The player's step runs before the handle's: what the hold sees is the
    // handle's motion before the frame.
    const bool hanging = int32_t(h->model->motionId[0] & 0xFFFF) == kGmGmkLightRingHandleHang;
    step();
    if (ply[0]->state != kGmGmkLightRingHolding || !gmObjGet(hh)) break;
    const KY_MATRIX* node = gmSnmNode(&hw->snm, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(lit->model->texAnimIndex, 8) << f;
    EXPECT_NE(dark->model->texAnimIndex, 8) << f;
    // While the handle hangs (motion 10) the player waits where the hold
    // put it; once it swings, at the node.
    if (node->m[15] == 0.0f || hanging) continue;
    ++heldFrames;
    const GM_VEC3 at{node->m[12], -node->m[13], node->m[14]};
    EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, at.x) << f;
    EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, at.y) << f;
    atNode = atNode || at.x != h->pos.x || at.y != h->pos.y;
  }
  EXPECT_GT(heldFrames, 0);
  EXPECT_TRUE(atNode) << "the node never stood apart from the handle's place";
  settlePlayers();
}

TEST_F(GmkLightRingTest, ReceiverTurnsLaunchesAndComesBack) {
  stage();
  GmkRec r{.type = kGmGmkLightRingPillarType, .x = kLightRingX, .y = kLightRingY};
  r.p[0] = 30;  // speed, at most 10
  r.p[2] = 1;   // direction: up
  r.p[3] = 5;
  GM_OBJ_WORK* pillar = spawn(r);
  ASSERT_NE(pillar, nullptr);
  GM_OBJ_WORK* ro = gmGmkFind(kGmObjKindOther, kGmGmkLightRingReceiverType);
  ASSERT_NE(ro, nullptr);
  auto* rw = gmGmkWork<GM_GMK_LRING_RECEIVER>(ro);
  EXPECT_EQ(ro->pos.y, kLightRingY - 32.0f);
  EXPECT_EQ(rw->speed, 10.0f);
  // Only a holding player is taken over.
  ply[0]->state = 16;
  gmGmkLightRingReceiverHit(&rw->so.box[2], touchBox(0));
  EXPECT_TRUE(lines("ply ").empty());
  ply[0]->state = kGmGmkLightRingHolding;
  ply[1]->state = 0;
  gmGmkLightRingReceiverHit(&rw->so.box[2], touchBox(0));
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply lightRingTakeOver 0"});
  EXPECT_EQ(ro->word[1].u & 3u, 3u);  // alone: both places
  EXPECT_EQ(gmGmkLightRingHeld(), -1);
  EXPECT_EQ(rw->turnTarget, 0x4000);
  // It turns 1024 a frame once its motion has ended, then launches after
  // more than 10 frames.
  int f = 0;
  for (; f < 200 && ro->word[0].i != 1; ++f) step();
  ASSERT_EQ(ro->word[0].i, 1);
  EXPECT_EQ(rw->turn, 0x4000);
  EXPECT_EQ(ro->word[1].i, 0);
  EXPECT_EQ(ro->word[2].i, -14);  // up at 4 plus the speed
  EXPECT_EQ(cues(), std::vector<std::string>{"LightRing03"});
  // The rider leaves: the receiver lets go, waits 20 frames and turns back.
  ply[0]->obj.word[0].i = 1;
  step();
  EXPECT_EQ(ro->word[0].i, 2);
  for (f = 0; f < 60 && ro->word[0].i != 0; ++f) step();
  EXPECT_EQ(ro->word[0].i, 0);
  EXPECT_EQ(rw->turn, 0);
  EXPECT_GE(f, 20);
}

}  // namespace
}  // namespace gmktest
