/*
 * Creates players through gmPlyCreate on top of the object-system fixture, then checks what
 * creation sets up, what a frame does with it and how single callbacks behave when called
 * directly. Much of the input is global: stage number, game flags and start position shape the new
 * player, so they are set before make is called. Task work and hit passes take place inside
 * frame(), while direct calls such as gmPlyDamage act at once. A player is removed by setting
 * kGmObjKill and running two frames, which frees its slot for the next one. Global hooks and table
 * entries that a test replaces are put back or cleared before it ends.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageObj.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/objects/gmModelNode.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/draw/gmPlyNodes.h"
#include "game/player/wiring/gmPlyGameHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "game/player/moves/gmPlyForms.h"

namespace gmtest {
namespace {

class PlyObjTest : public ObjSysTest {
 protected:
  // The base set-up runs first, so the values written here are the ones a test starts from,
  // whatever the base leaves. With timeStep at 1 a timer of 6.0 lasts six updates, which the blink
  // test counts on.
  void SetUp() override {
    ObjSysTest::SetUp();
    gmObjSys.timeStep = 1.0f;
    gmStageNo = 0;
    gmGameFlags = 0;
    gmStageFlags = 0;
    gmMainState = GM_MAIN_STATE{};
    gmPlyStartPosition = GM_VEC3{100.0f, 50.0f, 0.0f};
  }
  // The lead's status is copied into this global by the frame, so a bit such as super would
  // otherwise stay for the next test.
  void TearDown() override {
    gmLeadPlayerFlags = 0;
    ObjSysTest::TearDown();
  }
  // The order here is kind, slot, pad, while gmPlyCreate takes kind, pad, slot. A null object is
  // passed on as null before the conversion, so callers can assert on it.
  static GM_PLY_WORK* make(int kind, int slot, int pad = 0) {
    GM_OBJ_WORK* o = gmPlyCreate(kind, pad, slot);
    return o ? gmPlyWork(o) : nullptr;
  }
};

TEST_F(PlyObjTest, CreationByKindSlotAndStage) {
  struct Case {
    int kind, slot;
    uint32_t flags;  // game flags
    int16_t stage;
    int form;
    bool computer;
  };
  // Kind 3 is past the last kind and is stored as 0. Slot 1 is computer-driven offline, is not
  // when online on stage 0 (where it also takes form 9), and is again when online on stage 28.
  const Case cases[] = {
      {3, 0, 0, 0, 0, false},          {0, 0, 0, 0, 0, false},           {1, 1, 0, 0, 0, true},
      {1, 1, kGmGfOnline, 0, 9, false}, {1, 1, kGmGfOnline, 28, 0, true}, {2, 2, 0, 0, 0, true},
      {0, 0, kGmGfSpecial, 0, 2, false},
  };
  for (const Case& c : cases) {
    gmGameFlags = c.flags;
    gmStageNo = c.stage;
    // Pad 1 is passed in every row, so the padIndex check can't pass on a field merely left at 0.
    GM_PLY_WORK* p = make(c.kind, c.slot, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, c.kind > 2 ? 0 : c.kind);
    EXPECT_EQ(p->form, c.form) << c.kind << " " << c.flags;
    EXPECT_EQ((p->mode & kGmPlyMdComputer) != 0, c.computer) << c.kind << " " << c.flags;
    EXPECT_EQ(p->obj.pauseLevel, 2);
    // The slot is added to a common base, so the player in slot 2 gets 0x1102. The frame order of
    // lead and partner rests on this difference.
    EXPECT_EQ(p->obj.task->task->priority, 0x1100 + c.slot);
    EXPECT_EQ(p->padIndex, 1);
    EXPECT_EQ(p->obj.kind, 1);
    const bool special = (c.flags & kGmGfSpecial) != 0;
    EXPECT_EQ(p->motion, special ? 39 : 0);  // the stand entry's motion; the special stage's own set-up's
    EXPECT_EQ(p->state, 0);
    EXPECT_EQ(gmPlyOfSlot(c.slot), p);
    // The order is left, top, right, bottom, with y growing downward: the normal box reaches 12 up
    // and 13 down from the position.
    const int16_t box[4] = {int16_t(special ? -7 : -6), int16_t(special ? -8 : -12), int16_t(special ? 7 : 6),
                            int16_t(special ? 10 : 13)};
    EXPECT_TRUE(std::equal(box, box + 4, p->obj.mapBox));
    // Slot 1 starts 24 units to the left of the start position, 100 - 24 = 76. Slots 0 and 2 stand
    // on it exactly.
    EXPECT_EQ(p->obj.pos.x, c.slot == 1 ? 76.0f : 100.0f);
    EXPECT_EQ(p->obj.pos.y, 50.0f);
    // Each row has to give its slot back, since later rows create players in the same slots.
    p->obj.flags |= kGmObjKill;
    frame();
    frame();
    EXPECT_EQ(gmPlyOfSlot(c.slot), nullptr);  // the destroy clears the slot
  }
}

TEST_F(PlyObjTest, PriorityOrdersLeadBeforePartner) {
  // The partner is made first on purpose: if tasks ran in order of creation, the result would be
  // 1, 0.
  GM_PLY_WORK* p1 = make(1, 1);
  GM_PLY_WORK* p0 = make(0, 0);
  ASSERT_NE(p0, nullptr);
  ASSERT_NE(p1, nullptr);
  std::vector<int> order;
  // A plain function pointer can't hold a capture, so the callbacks reach the local vector through
  // this static pointer. It must be set before the frame runs.
  static std::vector<int>* seen;
  seen = &order;
  p0->stateFunc = [](GM_PLY_WORK* p) { seen->push_back(p->slot); };
  p1->stateFunc = p0->stateFunc;
  frame();
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  EXPECT_EQ(gmMainState.players[0], &p0->obj);
  EXPECT_EQ(gmPlyOtherPlayer(p0), p1);
  EXPECT_EQ(gmPlyOtherPlayer(p1), p0);
  // Both players are still alive here, so the null comes from the stage number alone.
  gmStageNo = 28;
  EXPECT_EQ(gmPlyOtherPlayer(p0), nullptr);
}

TEST_F(PlyObjTest, CreationRecordsTheLeadStartAndCallsTheLaterParts) {
  // The fractions show the rounding: 100.75 becomes 100 and -50.5 becomes -50, where rounding down
  // would give -51.
  gmPlyStartPosition = GM_VEC3{100.75f, -50.5f, 0.0f};
  plCallLogBegin();
  GM_PLY_WORK* p0 = make(0, 0);
  std::vector<std::string> log = plCallLogEnd();
  EXPECT_EQ(gmStartPos[0], 100);
  EXPECT_EQ(gmStartPos[1], -50);  // toward 0
  EXPECT_EQ(gmStartPos[2], static_cast<int32_t>(p0->obj.pos.z));
  // The lead's cue players: the voice and its own; none of the partner's or the rival's.
  EXPECT_NE(p0->cues[kGmPlyCueVoice], nullptr);
  EXPECT_NE(p0->cues[kGmPlyCueLead], nullptr);
  EXPECT_EQ(p0->cues[kGmPlyCueProp], nullptr);
  EXPECT_EQ(p0->cues[kGmPlyCueBurner], nullptr);
  EXPECT_NE(p0->motion, 39);  // no special-stage set-up
  // The node hook runs on the game thread; the draw only applies its copy.
  for (const GM_MODEL& m : p0->models) {
    EXPECT_EQ(m.preDrawCb, gmPlyNodeHook);
    EXPECT_EQ(m.preDrawArg, p0);
    EXPECT_EQ(m.nodeCb, gmModelPaletteCopyApply);
  }
  // The new start lies far from the first, so a write by slot 1 would show up as a value near 300
  // instead of 100.
  gmPlyStartPosition = GM_VEC3{300.0f, 10.0f, 0.0f};
  GM_PLY_WORK* p1 = make(1, 1);
  EXPECT_EQ(gmStartPos[0], 100);  // slot 1 leaves it alone
  // The partner's eight models form two groups of four, and the last of each group, index 3 and 7,
  // gets no node hook.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p1->models[i].preDrawCb, i % 4 == 3 ? nullptr : gmPlyNodeHook) << i;
  p0->obj.flags |= kGmObjKill;
  p1->obj.flags |= kGmObjKill;
  frame();
  frame();
  gmStageNo = 28;
  GM_PLY_WORK* late = make(0, 0);
  EXPECT_EQ(late->models[0].preDrawCb, gmPlyNodeHookKv1);
  late->obj.flags |= kGmObjKill;
  frame();
  frame();
  gmStageNo = 0;
  gmGameFlags = kGmGfSpecial;
  GM_PLY_WORK* special = make(0, 0);
  EXPECT_EQ(special->motion, 39);  // the special stage's own set-up
  // Comparing with the whole mask requires all three bits, 0x20000, 0x2000 and 0x100; a plain
  // non-zero test would accept any one of them.
  EXPECT_EQ(special->obj.moveFlags & 0x22100u, 0x22100u);
}

// Within a frame: the input (frame status) before the state (frame control),
// then the map collision and the collision callback.
TEST_F(PlyObjTest, FrameOrder) {
  GM_PLY_WORK* p = make(0, 0);
  ASSERT_NE(p, nullptr);
  static std::vector<std::string>* seen;
  std::vector<std::string> order;
  seen = &order;
  p->inputHook = [](GM_PLY_RAW_INPUT*, GM_PLY_WORK*, int32_t) { seen->push_back("input"); };
  p->stateFunc = [](GM_PLY_WORK*) { seen->push_back("state"); };
  p->obj.collide = [](GM_OBJ_WORK*) { seen->push_back("collide"); };
  // The map hook and the system flags belong to the whole object system, so they are changed for
  // one frame and restored before the checks.
  const GM_OBJ_FUNC savedMap = gmObjSys.hookMapCollide;
  const uint32_t savedFlags = gmObjSys.sysFlags;
  gmObjSys.hookMapCollide = [](GM_OBJ_WORK*) { seen->push_back("map"); };
  gmObjSys.sysFlags |= kGmSysMapCollide | kGmSysHitPass;
  frame();
  gmObjSys.hookMapCollide = savedMap;
  gmObjSys.sysFlags = savedFlags;
  EXPECT_EQ(order, (std::vector<std::string>{"input", "state", "map", "collide"}));
  // Each cue pointer inside the pool becomes a bit by its distance from the pool's start, so the
  // third record gives 1 << 2 = 4. Null pointers and cues outside the pool are skipped.
  uint32_t held = 0;  // the pool records the player's cue players hold
  for (const GS_SND_CUE* c : p->cues)
    if (c && c >= gsSndCuePool() && c < gsSndCuePool() + kGsSndCuePool) held |= 1u << (c - gsSndCuePool());
  // Without this the last check would pass on an empty mask and prove nothing about the release.
  EXPECT_NE(held, 0u);
  p->obj.flags |= kGmObjKill;
  frame();
  frame();
  EXPECT_EQ(gsSndCueBitmap() & held, 0u);
}

TEST_F(PlyObjTest, HitBoxes) {
  GM_PLY_WORK* p0 = make(0, 0);
  GM_PLY_WORK* p1 = make(1, 1);
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p0->obj.boxes, p0->box);
  EXPECT_EQ(p0->obj.boxCount, 3u);
  // The two masks use the same bits. Box 0 guards against all but 0x2, box 1 against everything
  // and box 2 against all but 0x1. The lane test attacks with mask 2 because that is the bit the
  // body leaves open.
  const uint16_t attack[3] = {0, 6, 1}, guard[3] = {0xfffd, 0xffff, 0xfffe};
  for (int i = 0; i < 3; ++i) {
    for (GM_PLY_WORK* p : {p0, p1}) {
      const GM_HIT_BOX& b = p->box[i];
      EXPECT_EQ(b.group, p->slot);
      EXPECT_EQ(b.hitGroups, p->slot == 0 ? 0x44 : 0x84);
      EXPECT_EQ(b.attackMask, attack[i]);
      EXPECT_EQ(b.guardMask, guard[i]);
      EXPECT_EQ(b.strength, 2);
      EXPECT_EQ(b.resistance, 1);
      EXPECT_EQ(b.owner, &p->obj);
      EXPECT_EQ(b.flags & kGmHitTurns, kGmHitTurns);
    }
  }
  // The attack box exists from creation but starts without the active flag, so a test that wants
  // it to hit has to set the flag itself.
  EXPECT_EQ(p0->box[kGmPlyBoxAttack].flags & kGmHitActive, 0u);
  EXPECT_EQ(p0->box[kGmPlyBoxAttack].xMin, -16);
  EXPECT_EQ(p0->box[kGmPlyBoxBody].yMin, -19);
  EXPECT_EQ(p0->box[kGmPlyBoxBody].zMax, 500);
  EXPECT_EQ(p0->box[kGmPlyBoxBody].onDefence, gmPlyDamage);
  EXPECT_EQ(p0->box[kGmPlyBoxAttack].onAttack, gmPlyLaneTest);
  // The special stage's boxes are square.
  gmGameFlags = kGmGfSpecial;
  // The lead and the partner are still alive, so the third player goes into slot 2. The boxes are
  // chosen at creation, which is why the flag is set just before.
  GM_PLY_WORK* sp = make(2, 2);
  const int16_t half[3] = {12, 13, 11};
  for (int i = 0; i < 3; ++i) {
    const GM_HIT_BOX& b = sp->box[i];
    EXPECT_EQ(b.xMin, -half[i]) << i;
    EXPECT_EQ(b.xMax, half[i]) << i;
    EXPECT_EQ(b.yMin, -half[i]) << i;
    EXPECT_EQ(b.yMax, half[i]) << i;
    EXPECT_EQ(b.zMin, -500) << i;
  }
  EXPECT_EQ(sp->box[kGmPlyBoxAttack].flags & kGmHitActive, 0u);
}

// The damage callback's cases, with the cues they play.
TEST_F(PlyObjTest, Damage) {
  using Cues = std::vector<std::string>;
  struct Case {
    int kind;
    int16_t rings;
    uint32_t status;
    int state;
    int16_t ringsAfter;
    Cues cues;
    uint16_t attackerType = 0;  // a placed object's layout type, 0: a bare box
  };
  // A row's status bits are added to those creation gave. Rings left at 5 in state 22 don't mean
  // the hit was free: scattering is the ring task's work, and that task doesn't run here.
  const Case cases[] = {
      {0, 5, 0, 22, 5, {"Ring2"}},                                   // rings (no ring task here: none scattered)
      {2, 5, 0, 22, 5, {"RV_Ring2"}},                                // the rival's own ring cue
      {0, 0, 0, 23, 0, {"Damage1"}},                                 // no rings, no barrier: death
      {0, 0, kGmPlyStBarrier, 22, 0, {"Damage1"}},                   // barrier
      {0, 5, kGmPlyStBarrier | kGmPlyStShield2, 22, 5, {"Damage1"}},  // barrier keeps the rings
      {0, 5, kGmPlyStShield2, 22, 5, {"Ring2", "Damage1"}},           // the second shield alone guards nothing
      {1, 0, 0, 22, 0, {}},                                          // the offline partner never dies
      {1, 5, 0, 22, 5, {}},                                          // nor loses rings
      {0, 5, kGmPlyStSuper, 22, 5, {}},                              // super: rings kept, no ring cue
      {0, 0, kGmPlyStSuper, 23, 0, {"Damage1"}},
      {0, 5, 0, 22, 5, {"Damage2", "Ring2"}, 86},                    // hit by a placed object of 84..89
      {0, 5, 0, 22, 5, {"Damage2", "Ring2"}, 450},                   // or 445..450
      {0, 5, 0, 22, 5, {"Ring2"}, 90},
  };
  uitest::recordingAudioStart();
  for (const Case& c : cases) {
    // The kind doubles as the slot, so kind 1 is the offline partner in slot 1 and kind 2 the
    // rival in slot 2.
    GM_PLY_WORK* p = make(c.kind, c.kind);
    ASSERT_NE(p, nullptr);
    gmRingCount = c.rings;
    p->status |= c.status;
    // The attacker is built on the stack and never enters the object system, which is enough
    // because the callback is called directly. Its layout type is found by way of owner and rec;
    // rows with type 0 leave owner null.
    GM_STAGE_OBJ_WORK placed{};
    GM_EVT_REC rec{};
    rec.type = c.attackerType;
    placed.obj.kind = kGmObjKindOther;
    placed.obj.workSize = sizeof(placed);
    placed.rec = &rec;
    GM_HIT_BOX attacker{};
    if (c.attackerType) attacker.owner = &placed.obj;
    // Recording starts after the player is made, so only cues started by the hit are compared.
    plAudioRecordBegin();
    gmPlyDamage(&p->box[kGmPlyBoxBody], &attacker);
    EXPECT_EQ(uitest::cuesStarted(), c.cues) << c.kind << " " << c.rings << " " << c.status;
    EXPECT_EQ(p->state, c.state) << c.kind << " " << c.rings << " " << c.status;
    EXPECT_EQ(gmRingCount, c.ringsAfter);
    EXPECT_EQ(p->status & (kGmPlyStBarrier | kGmPlyStShield2), 0u);
    // State 22 starts the timer at the player's full hurtTime, while death leaves it at 0.
    EXPECT_EQ(p->hurtTimer, c.state == 22 ? p->hurtTime : 0.0f);
    EXPECT_GT(p->hurtTime, 0.0f);
    p->obj.flags |= kGmObjKill;
    frame();
    frame();
  }
  uitest::recordingAudioStop();
}

TEST_F(PlyObjTest, HurtBlinkAndInvincibility) {
  GM_PLY_WORK* p = make(0, 0);
  ASSERT_NE(p, nullptr);
  p->hurtTimer = 6.0f;
  std::vector<int> hidden;
  // The timer drops before visibility is chosen: 6 becomes 5 (binary 101) and shows, 3 (11) and 2
  // (10) hide, 1 shows. The seventh call finds the timer already at 0 and checks that the player
  // stays visible.
  for (int i = 0; i < 7; ++i) {
    gmPlyFrameStatus(&p->obj);
    hidden.push_back((p->obj.dispFlags & kGmDispHidden) ? 1 : 0);
  }
  // Whole frames left 5, 4, 3, 2, 1, 0: hidden while bit 1 is set.
  EXPECT_EQ(hidden, (std::vector<int>{0, 0, 1, 1, 0, 0, 0}));
  // Two units last two calls. The first leaves 1 and gives the touch box its stronger attack and
  // the body a full guard of 0xffff; the second reaches 0 and takes both back.
  p->invincibleTimer = 2.0f;
  gmPlyFrameStatus(&p->obj);
  GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
  EXPECT_EQ(touch.attackMask & 2, 2);
  EXPECT_EQ(touch.strength, 5);
  EXPECT_EQ(touch.onAttack, gmPlyLaneTest2);
  EXPECT_EQ(p->box[kGmPlyBoxBody].guardMask, 0xffff);
  p->mode |= kGmPlyMdCoopHold;
  p->obj.dispFlags |= kGmDispHidden;
  // The song bit is set by hand, so that the timer running out has something to clear.
  gmMusicState = kGmMusicOver0Invincible;
  gmPlyFrameStatus(&p->obj);
  EXPECT_EQ(touch.attackMask & 2, 0);
  EXPECT_EQ(touch.strength, 2);
  EXPECT_EQ(touch.onAttack, nullptr);
  EXPECT_EQ(p->box[kGmPlyBoxBody].guardMask, 0xfffd);
  EXPECT_NE(p->obj.dispFlags & kGmDispHidden, 0u);  // kept during a co-op hold
  EXPECT_EQ(gmMusicState & kGmMusicOver0Invincible, 0u);  // the invincibility song stopped
  gmMusicState = 0;
}

// In the special stage the camera's roll turns the world, and the players'
// gravity follows in quarter turns, unless the lead steers itself.
TEST_F(PlyObjTest, SpecialStageGravityFollowsTheCamera) {
  gmGameFlags = kGmGfSpecial;
  GM_PLY_WORK* p = make(0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->obj.main, gmPlyFrameStatusSpecial);
  const GM_VEC3 at{0.0f, 0.0f, 0.0f};
  const int32_t cam = gmCameraCreate(0, &at, 0, 0x1000);
  ASSERT_GE(cam, 0);
  gmObjSys.camIndex = cam;
  // The world angle is the roll negated in 16 bits: 0x10000 - 0x3000 = 0xd000. That is 3.25
  // quarter turns, so gravity takes 3 of them, 0xc000, while cartHeading keeps the full angle.
  gmCameraGet(cam)->roll = 0x3000;
  p->obj.moveAngle = 0x4000;
  gmPlyFrameStatusSpecial(&p->obj);
  EXPECT_EQ(gmWorldAngle, 0xd000);
  EXPECT_EQ(p->obj.moveAngle, 0xc000);
  EXPECT_EQ(p->cartHeading, 0xd000);
  // The negative roll gives 0x5000, or 1.25 quarter turns, so gravity becomes 0x4000. prevGravity
  // then holds the value before it in [0] and the new one in [1].
  gmCameraGet(cam)->roll = -0x5000;
  gmPlyFrameStatusSpecial(&p->obj);
  EXPECT_EQ(p->obj.moveAngle, 0x4000);
  EXPECT_EQ(p->prevGravity[0], 0xc000);
  EXPECT_EQ(p->prevGravity[1], 0x4000);
  p->status |= kGmPlyStSpecialOff;
  // A roll of 0 would give angle 0 if it were followed. Both angles keep their last values, so the
  // update is skipped, not merely unchanged by chance.
  gmCameraGet(cam)->roll = 0;
  gmPlyFrameStatusSpecial(&p->obj);
  EXPECT_EQ(p->obj.moveAngle, 0x4000);
  EXPECT_EQ(gmWorldAngle, 0x5000);
  // The object system is detached from the camera before the camera's task ends, so the index
  // doesn't outlive it.
  gmObjSys.camIndex = -1;
  gmWorldAngle = 0;
  gmCameraTaskEnd();
}

// The map collision's special-stage rules, through the slot the program
// fills: they hold on the special stage while the lead's own movement is
// off, and the gravity the camera drives is the map collision's gravity.
TEST_F(PlyObjTest, SpecialStageCollisionRulesFollowTheLeadAndTheCamera) {
  // The rule is asked through the hook table, so the table has to be filled and installed before
  // the first question.
  GM_MAP_COLL_HOOKS hooks{};
  gmPlyMapCollHooksFill(&hooks);
  gmMapCollSetHooks(hooks);
  gmGameFlags = kGmGfSpecial;
  EXPECT_FALSE(gmMapCollSpecialNarrow());  // no lead yet
  GM_PLY_WORK* p = make(0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(gmMapCollSpecialNarrow());
  const GM_VEC3 at{0.0f, 0.0f, 0.0f};
  const int32_t cam = gmCameraCreate(0, &at, 0, 0x1000);
  ASSERT_GE(cam, 0);
  gmObjSys.camIndex = cam;
  gmCameraGet(cam)->roll = 0x3000;
  gmPlyFrameStatusSpecial(&p->obj);
  EXPECT_EQ(gmGravityAngle, 0xd000);
  p->status |= kGmPlyStSpecialOff;
  EXPECT_FALSE(gmMapCollSpecialNarrow());
  // The lead's flag is taken off again first, so the last false can come only from the game flag.
  p->status &= ~kGmPlyStSpecialOff;
  gmGameFlags = 0;
  EXPECT_FALSE(gmMapCollSpecialNarrow());
  gmObjSys.camIndex = -1;
  gmWorldAngle = 0;
  gmCameraTaskEnd();
  gmMapCollSetHooks({});
}

TEST_F(PlyObjTest, LaneTestsVoidHitsAcrossLanes) {
  GM_PLY_WORK* p0 = make(0, 0);
  GM_PLY_WORK* p1 = make(1, 1);
  ASSERT_NE(p1, nullptr);
  GM_HIT_BOX& a = p0->box[kGmPlyBoxAttack];
  GM_HIT_BOX& d = p1->box[kGmPlyBoxBody];
  a.flags |= kGmHitActive;
  a.attackMask = 2;
  // The partner's boxes are in group 1, which is bit 1 or 0x2. The lead's own value from creation,
  // 0x44, has that bit clear, so an untouched box wouldn't reach the partner.
  a.hitGroups = 0x2;
  p1->obj.flags &= ~kGmObjLayer1;  // the lead in front (set at creation), the partner at the back
  gmObjSys.sysFlags |= kGmSysHitPass;
  const auto savedCollide = gmObjSys.hookCollide;
  gmObjSys.hookCollide = gmHookCollide;  // the stage's collide step enters every object's boxes
  // The counter takes the place of gmPlyDamage, so a hit leaves the partner's state alone and both
  // rounds start from the same conditions.
  d.onDefence = [](GM_HIT_BOX* self, GM_HIT_BOX*) { gmPlyWork(self->owner)->spare[0] += 1; };
  for (uint32_t twoLane : {0u, kGmPlyTwoLaneStage}) {
    gmStageFlags = twoLane;
    p1->spare[0] = 0;
    // The partner is put back on the lead each round, so the boxes overlap and only the lane rule
    // can prevent the hit.
    p1->obj.pos = p0->obj.pos;
    frame();  // registers
    frame();  // the pass
    EXPECT_EQ(p1->spare[0] > 0, twoLane == 0) << twoLane;
  }
  gmObjSys.hookCollide = savedCollide;
}

// A player's boxes enter the hit pass once a frame, through the stage's
// collide step: a second entry from its post would test every pair with a
// player box twice.
TEST_F(PlyObjTest, APlayersBoxesEnterTheHitPassOnce) {
  GM_PLY_WORK* p = make(0, 0);
  ASSERT_NE(p, nullptr);
  const auto savedCollide = gmObjSys.hookCollide;
  gmObjSys.hookCollide = gmHookCollide;
  gmObjSys.sysFlags |= kGmSysHitPass;
  // All three boxes are made active because creation leaves the attack box off. One entry each
  // gives the 3 checked below; a second entry would give 6.
  for (GM_HIT_BOX& b : p->box) b.flags |= kGmHitActive;
  frame();
  EXPECT_EQ(gmHitListTested(), 3);
  gmObjSys.hookCollide = savedCollide;
}

TEST_F(PlyObjTest, HolderAndTargetReadNoneOnceTheirObjectIsGone) {
  GM_PLY_WORK* p = make(0, 0);
  GM_OBJ_WORK* holder = gmObjCreate(0x1000, 1, 2, sizeof(GM_OBJ_WORK));
  ASSERT_NE(holder, nullptr);
  // The flag keeps the object from being culled, so it goes away only when the test kills it.
  holder->flags |= kGmObjNoCull;
  p->holder = holder->handle;
  p->target = holder->handle;
  p->cart = holder->handle;
  // The first update shows that a living holder is kept. After the kill the update clears holder
  // itself, while target and cart keep their handles and merely look up as null.
  gmPlyFrameStatus(&p->obj);
  EXPECT_TRUE(p->holder);
  holder->flags |= kGmObjKill;
  frame();
  frame();
  EXPECT_EQ(gmObjGet(p->target), nullptr);
  EXPECT_EQ(gmObjGet(p->cart), nullptr);
  gmPlyFrameStatus(&p->obj);
  EXPECT_FALSE(p->holder);
}

// From stage 28 a held item swaps the clips by the remap table.
TEST_F(PlyObjTest, HeldItemRemapsTheLateSetsClips) {
  GM_OBJ_WORK* item = gmObjCreate(0x1000, 1, 2, sizeof(GM_OBJ_WORK));
  ASSERT_NE(item, nullptr);
  item->flags |= kGmObjNoCull;
  const uint16_t kept = gmPlyHeldMotionRemap[12];
  // The table is indexed by the normal clip number: motion 0 resolves to clip 12, and entry 12
  // then turns it into 99. The number 99 only has to differ from 12.
  gmPlyHeldMotionRemap[12] = 99;  // the lead's stand, facing right
  struct Case {
    int16_t stage;
    bool held;
    uint32_t status;
    uint32_t clip;
  };
  // The first row meets every condition; each other row drops one of them, in turn the item, the
  // lead's normal status and the late stage, and so must keep clip 12.
  for (const Case c : {Case{28, true, 0, 99}, Case{28, false, 0, 12}, Case{28, true, kGmPlyStSpecialOff, 12},
                       Case{0, true, 0, 12}}) {
    gmStageNo = c.stage;
    GM_PLY_WORK* p = make(0, 0);
    ASSERT_NE(p, nullptr);
    if (c.held) p->heldItem = item->handle;
    p->status |= c.status;
    gmPlySetMotion(p, 0);
    EXPECT_EQ(p->obj.model->motionId[0], c.clip) << c.stage << " " << c.held << " " << c.status;
    p->obj.flags |= kGmObjKill;
    frame();
    frame();
  }
  gmPlyHeldMotionRemap[12] = kept;
}

// Leaving the rumble state (160) stops the slot's rumble at once.
TEST_F(PlyObjTest, LeavingTheRumbleStateStopsThePad) {
  kyPadInit(kyPads, kKyPadCount);
  gmGameFlags = kGmGfVibration;
  const int32_t pads[2] = {0, 1};
  ASSERT_NE(gmPadVibCreate(2, pads), nullptr);
  GM_PLY_WORK* p = make(0, 0);
  ASSERT_NE(p, nullptr);
  const GM_PAD_VIB_REQUEST rumble{kGmPadVibConstant, -1.0f, 0, 0, 0, 0x2000, 0x2000, 0};
  ASSERT_EQ(gmPadVibStart(0, rumble), 1);
  // The state is written directly, without running its entry, because the switch only looks at
  // which state is being left.
  p->state = 160;
  gmPlySwitchState(p, 160);
  EXPECT_EQ(kyPads[0].leftMotor, 0x2000);  // staying keeps it
  gmPlySwitchState(p, 0);
  EXPECT_EQ(kyPads[0].leftMotor, 0);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0);
  // The stop cleared the slot's record, so the rumble has to be started again before the second
  // case.
  ASSERT_EQ(gmPadVibStart(0, rumble), 1);
  p->state = 159;
  gmPlySwitchState(p, 0);
  EXPECT_EQ(kyPads[0].leftMotor, 0x2000);  // another state leaves it alone
  kyTaskEnd(gmPadVibTask()->task);
  frame();
}

TEST_F(PlyObjTest, LeadFlagsFollowTheSlotZeroPlayer) {
  GM_PLY_WORK* p = make(0, 0);
  p->status |= kGmPlyStSuper;
  p->superDrainTimer = 60.0f;  // as the transformation leaves it
  // The super bit reaches the global only when the frame runs; setting the player's status doesn't
  // change it at once.
  frame();
  EXPECT_EQ(gmLeadPlayerFlags & kGmPlyStSuper, kGmPlyStSuper);
  p->obj.flags |= kGmObjKill;
  frame();
  frame();
  EXPECT_EQ(gmLeadPlayerFlags, 0u);
}

TEST_F(PlyObjTest, FormChangeReappliesThePlayersLights) {
  struct Case {
    int16_t stage;
    bool slot2, slot3, slot6;
  };
  for (const Case c : {Case{2, true, true, false}, Case{28, false, false, true}}) {
    gmDrawStateReset();
    std::fill(std::begin(gmLightTable), std::end(gmLightTable), 0u);
    // All three lights are marked in the table for both stages, and the kinds in the draw state
    // are cleared. What comes back therefore depends on the stage alone: 2 and 3 on stage 2, 6 on
    // stage 28.
    for (int n : {2, 3, 6}) gmLightTable[4 + kGmLightSlotWords * n] = QX_LIGHT_PARALLEL;
    for (int n = 0; n < 8; ++n) gmDrawState.lights[n].kind = 0;
    gmStageNo = c.stage;
    gmPlyLightReapply();
    EXPECT_EQ(gmDrawState.lights[2].kind == QX_LIGHT_PARALLEL, c.slot2) << c.stage;
    EXPECT_EQ(gmDrawState.lights[3].kind == QX_LIGHT_PARALLEL, c.slot3) << c.stage;
    EXPECT_EQ(gmDrawState.lights[6].kind == QX_LIGHT_PARALLEL, c.slot6) << c.stage;
  }
  gmDrawStateReset();
  std::fill(std::begin(gmLightTable), std::end(gmLightTable), 0u);
}

// The game manager's player slots act on the real record: the switch runs the
// state's entry, the rival is slot 2, landing puts the player on the ground.
TEST_F(PlyObjTest, GameHooksActOnThePlayerRecord) {
  GM_GAME_HOOKS h{};
  gmPlyGameHooksFill(&h);
  GM_PLY_WORK* lead = make(0, 0);
  EXPECT_EQ(h.rivalPlayer(), nullptr);
  GM_PLY_WORK* rival = make(2, 2);
  EXPECT_EQ(h.rivalPlayer(), &rival->obj);
  static int entered = 0;
  entered = 0;
  // The state table is shared by all players of the form, so the real entry is kept and put back
  // once the counter has done its work.
  const GM_PLY_STATE_FUNC kept = gmPlyStateTable(0, 0)[3];
  gmPlyStateEntrySet(0, 3, [](GM_PLY_WORK*) { ++entered; });
  h.plySwitchState(&lead->obj, 3);
  EXPECT_EQ(lead->state, 3);
  EXPECT_EQ(entered, 1);
  h.plySwitchState(&lead->obj, 202);  // refused
  EXPECT_EQ(lead->state, 3);
  gmPlyStateEntrySet(0, 3, kept);
  EXPECT_EQ(h.plyStateNo(&lead->obj), 3);
  // Two bits are set and one is cleared. The exact comparison after it shows that the clear
  // touches only the bits it is given.
  lead->status |= kGmPlyStInputLocked | kGmPlyStCarried;
  h.plyStateClear(&lead->obj, kGmPlyStInputLocked);
  EXPECT_EQ(h.plyState(&lead->obj), kGmPlyStCarried);
  lead->obj.moveFlags |= 0x10u;  // airborne
  // Landing keeps the horizontal part: x speed 3 becomes ground speed 3, the fall of 5 becomes 0
  // and the airborne bit goes off.
  lead->obj.speed = GM_VEC3{3.0f, 5.0f, 0.0f};
  h.plyLand(&lead->obj);
  EXPECT_EQ(lead->obj.moveFlags & 0x10u, 0u);
  EXPECT_EQ(lead->obj.groundSpeed, 3.0f);
  EXPECT_EQ(lead->obj.speed.y, 0.0f);
}

}  // namespace
}  // namespace gmtest
