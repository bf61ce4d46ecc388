// The red star ring in the gimmick test world: collection by a player in
// its plane, what it records for the act and the checkpoint, the vanishing
// spin, and the records that keep a collected ring away.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkRedStarRing.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmMain.h"
#include "shell/gsUser.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kRingX = 1000.0f;
// The ring sits 16 units above the height at which players are put, so a player put at kRingX,
// kGmkStandY overlaps it.
constexpr float kRingY = kGmkStandY - 16.0f;

GmkRec ringRec() {
  GmkRec r;
  r.type = kGmGmkRedStarType;
  r.x = kRingX;
  r.y = kRingY;
  return r;
}

class GmkRedStarTest : public GmkWorld {};

TEST_F(GmkRedStarTest, SpinsAndIsCollectedOnceWithTheCheckpointOfTheMoment) {
  GmkRow row;
  row.rec = ringRec();
  // The restart point is set before the ring is collected, because collection copies the value of
  // that moment into checkpointPoint, checked below as 2.
  row.setup = [](GmkWorld&) { gmRestartPoint = 2; };
  row.frames = 4;
  row.expect = [](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    // The spin turns the ring back by 512 a frame, and the angle wraps as 16 bits: after 4 frames
    // -2048 reads as 0xF800.
    EXPECT_EQ(o->angle[1], uint16_t(-4 * 512));
    EXPECT_EQ(w.lines("eff"), (std::vector<std::string>{"eff c 163"}));
    EXPECT_EQ(gmStageFlags & kGmStRedStar, 0u);
    // The lead steps into it.
    w.restart();
    w.put(0, kRingX, kGmkStandY);
    w.put(1, kRingX, kGmkStandY);
    // Stops at the frame that collects the ring, so the checks below see the state just after
    // collection and not a later stage of the vanishing spin.
    for (int i = 0; i < 3 && o->main2 == gmGmkRedStarSpin; ++i) w.step();
    ASSERT_EQ(o->main2, gmGmkRedStarVanish);
    EXPECT_NE(o->flags & kGmObjDefeated, 0u);
    EXPECT_NE(gmStageFlags & kGmStRedStar, 0u);
    EXPECT_EQ(gmMainState.checkpointPoint, 2);
    EXPECT_EQ(w.byte11(), 1);
    EXPECT_EQ(w.cues(), (std::vector<std::string>{"RedStar01"}));
    EXPECT_EQ(w.lines("eff"), (std::vector<std::string>{"eff c 164"}));
    EXPECT_EQ(gmPadVibWork->rec[0].priority, 8192);
  };
  run(row);
  // A ring created while the act's star is collected is never made: its
  // record is marked.
  EXPECT_EQ(spawn(ringRec()), nullptr);
  EXPECT_EQ(byte11(), 1);
}

// Both rings are made before either is collected, since no ring can be created once kGmStRedStar
// is set. The second collection happens at restart point 5, yet the recorded checkpoint must stay
// 2.
TEST_F(GmkRedStarTest, ASecondCollectionKeepsTheFirstCheckpoint) {
  begin();
  GM_OBJ_WORK* first = spawn(ringRec());
  GmkRec other = ringRec();
  other.x = kRingX + 200.0f;
  GM_OBJ_WORK* second = gmEvtSpawnObj(other.type, other.x, other.y, 0, other.p, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  gmRestartPoint = 2;
  gmGmkRedStarCollect(first);
  gmRestartPoint = 5;
  gmGmkRedStarCollect(second);
  EXPECT_EQ(gmMainState.checkpointPoint, 2);
  EXPECT_NE(gmStageFlags & kGmStRedStar, 0u);
}

// The star is collected at restart point 2. Restarting from 2 loses it, so the ring can be made
// again; restarting from 3 keeps it, and the spawn returns null.
TEST_F(GmkRedStarTest, RestartFromTheCheckpointOfTheCollectionUndoesIt) {
  struct Case {
    const char* what;
    int32_t checkpointAtRestart;
    bool kept;
  };
  for (const Case& c : {Case{"died before the next checkpoint", 2, false}, Case{"passed checkpoint 3", 3, true}}) {
    SCOPED_TRACE(c.what);
    begin();
    gmRestartPoint = 2;
    GM_OBJ_WORK* o = spawn(ringRec());
    ASSERT_NE(o, nullptr);
    gmGmkRedStarCollect(o);
    gmRestartPoint = c.checkpointAtRestart;
    end();
    // A life lost: the act is built again from the restart point.
    gmGameFlags |= kGmGfContinue;
    begin();
    // The continue flag has to be set while begin() builds the act, and is cleared straight after
    // so that it does not reach the next case.
    gmGameFlags &= ~kGmGfContinue;
    EXPECT_EQ((gmStageFlags & kGmStRedStar) != 0, c.kept);
    EXPECT_EQ(spawn(ringRec()) == nullptr, c.kept);
    end();
    // Clears the checkpoint recorded by this case, which would otherwise still be there when the
    // next one collects its ring.
    gmMainState = GM_MAIN_STATE{};
  }
}

TEST_F(GmkRedStarTest, SavedStarShowsTheSecondModelAndStillCollects) {
  begin();
  const GM_MODEL* set = modelSet(kGmGmkRedStarModelSlot, 2);
  ASSERT_NE(set, nullptr);
  GS_SAVE_DATA* save = gsUserRecordOfPad(gsMainPadIndex);
  ASSERT_NE(save, nullptr);
  // gsUserSetActBit below changes the save record, so its progress is kept here and put back at
  // the end.
  const uint32_t progress = save->progress;
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    if (saved) gsUserSetActBit(gsMainPadIndex, gmStageNo);
    ASSERT_EQ(gsUserIsActBit(gsMainPadIndex, gmStageNo), saved ? 1 : 0);
    GM_OBJ_WORK* o = spawn(ringRec());
    ASSERT_NE(o, nullptr);
    step();
    ASSERT_NE(o->model, nullptr);
    // The saved act bit only selects the model, entry 0 or 1 of the set. Unlike kGmStRedStar, it
    // does not stop the ring from being created.
    EXPECT_EQ(o->model->modelObj, set[saved ? 1 : 0].modelObj);
    if (!saved) {
      kill(gmObjHandle(o));
      continue;
    }
    put(0, kRingX, kGmkStandY);
    put(1, kRingX, kGmkStandY);
    steps(3);
    EXPECT_EQ(o->main2, gmGmkRedStarVanish);
  }
  save->progress = progress;
}

TEST_F(GmkRedStarTest, VanishesOnTheFirstSideViewItsSpinReaches) {
  // From a negative angle the ring turns on to a quarter turn, otherwise to
  // three quarters; each frame 2048 back, on whole steps of 2048.
  struct Case {
    uint16_t from;
    uint16_t end;
    int frames;
  };
  begin();
  // 0x8200 is negative as a signed angle and counts as 0x8000 on whole steps: 0x4000 to go, or 8
  // frames. 0x0000 wraps down to 0xC000, also 8 frames. 0x4000 passes through zero to 0xC000,
  // which is 0x8000 or 16 frames.
  for (const Case& c : {Case{0x8200, 0x4000, 8}, Case{0x0000, 0xC000, 8}, Case{0x4000, 0xC000, 16}}) {
    SCOPED_TRACE(c.from);
    GM_OBJ_WORK* o = spawn(ringRec());
    ASSERT_NE(o, nullptr);
    // The ring is released during this loop, so its life is tested through the handle; o may be
    // read only while the handle still resolves.
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    o->angle[1] = c.from;
    gmGmkRedStarCollect(o);
    // The end angle is fixed at collection, before the first vanishing frame.
    EXPECT_EQ(o->word[1].u, c.end);
    int frames = 0;
    // The limit of 40 ends the loop if the ring misses its end angle; the longest case needs 16.
    // On arrival the ring is only marked with kGmObjKill, and the following step releases it.
    while (gmObjGet(h) && gmObjGet(h)->main2 == gmGmkRedStarVanish && frames < 40) {
      step();
      ++frames;
    }
    ASSERT_NE(gmObjGet(h), nullptr);
    EXPECT_EQ(o->angle[1], c.end);
    EXPECT_EQ(frames, c.frames);
    EXPECT_NE(o->flags & kGmObjKill, 0u);
    step();
    EXPECT_EQ(gmObjGet(h), nullptr);
    // With the flag left set, the next case could not create its ring.
    gmStageFlags &= ~kGmStRedStar;
  }
}

TEST_F(GmkRedStarTest, MovedDepthLayersLeaveOnlyFrontPlanePlayersToCollect) {
  begin();
  gmStageFlags |= 0x20000000;
  GM_OBJ_WORK* o = spawn(ringRec());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->flags & kGmObjLayer1, 0u);
  // Both players are moved off the ring's layer, because either one left in front could collect
  // it. Their positions overlap the ring throughout, so the layer flag alone decides the outcome.
  ply[0]->obj.flags |= kGmObjLayer1;
  ply[1]->obj.flags |= kGmObjLayer1;
  put(0, kRingX, kGmkStandY);
  put(1, kRingX, kGmkStandY);
  steps(3);
  EXPECT_EQ(o->main2, gmGmkRedStarSpin);
  ply[0]->obj.flags &= ~kGmObjLayer1;
  steps(3);
  EXPECT_EQ(lines("ply"), std::vector<std::string>{});
  EXPECT_EQ(o->main2, gmGmkRedStarVanish);
  gmStageFlags &= ~0x20000000u;
}

TEST_F(GmkRedStarTest, TornadoCollectsInStage12AndRumblesBothPads) {
  begin(12);
  GM_OBJ_WORK* o = spawn(ringRec());
  ASSERT_NE(o, nullptr);
  GM_HIT_BOX* box = gmStageObj(o)->box;
  ASSERT_NE(box[0].flags & kGmHitActive, 0u);
  // The tornado is a placed object of type 583; anything else is refused.
  GM_EVT_REC& tornadoRec = keptRec({255, 255, 583, 0, {}, 0});
  // Differs from the tornado's record only in its type, 582 against 583, so the refusal below can
  // come only from the type check.
  GM_EVT_REC& otherRec = keptRec({255, 255, 582, 0, {}, 0});
  GM_STAGE_OBJ_WORK* tornado = gmStageObjCreate(&tornadoRec, kRingX, kRingY, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  GM_STAGE_OBJ_WORK* other = gmStageObjCreate(&otherRec, kRingX, kRingY, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  ASSERT_NE(tornado, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(box[0].accept(&box[0], &other->box[0]), 0);
  EXPECT_EQ(box[0].accept(&box[0], &ply[0]->box[0]), 0);
  ASSERT_EQ(box[0].accept(&box[0], &tornado->box[0]), 1);
  // The hit handler is called directly, so the ring is collected without a frame being stepped. No
  // player is involved, and both pads get the rumble.
  box[0].onDefence(&box[0], &tornado->box[0]);
  EXPECT_EQ(o->main2, gmGmkRedStarVanish);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 8192);
  EXPECT_EQ(gmPadVibWork->rec[1].priority, 8192);
  tornado->obj.flags |= kGmObjKill;
  other->obj.flags |= kGmObjKill;
  // Outside stage 12 the ring has no tornado box.
  end();
  begin();
  GM_OBJ_WORK* plain = spawn(ringRec());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(gmStageObj(plain)->box[0].flags & kGmHitActive, 0u);
}

}  // namespace
}  // namespace gmktest
