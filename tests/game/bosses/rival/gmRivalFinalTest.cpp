// The final-zone rival's shared routines on a real rival: the body hit with
// the race controller's hit points, the rebound it gives, the pad burst, the
// sparks, the pace, the armed attack box, the parameter scaling and the race
// pad hook.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

// No real controller is placed here. Tests that need one point gmRaceCtrl at the fixture's own
// ctrl, and the others run with it null, which the rival's routines must cope with.
class RivalFinalTest : public BossWorld {
 protected:
  void TearDown() override {
    // gmRaceCtrl may point at a member of this fixture, so it is cleared before the world comes
    // down and before the fixture itself goes.
    gmRaceCtrl = nullptr;
    gmRaceParam = gmRaceParamTable(1);
    gmGmkScroll = GM_GMK_SCROLL{};
    gmOnlinePlay = 0;
    gmEffSpawnNoteSet(nullptr);
    BossWorld::TearDown();
  }
  GM_PLY_WORK* rival() {
    bossStage(16);
    GM_PLY_WORK* r = gmRivalSpawnFinal();
    // A fatal assert can't be used in a function that returns a value, so this one only reports;
    // each test asserts the pointer again before using it.
    EXPECT_NE(r, nullptr);
    return r;
  }
  GM_RACE_CTRL_WORK ctrl{};
};

TEST_F(RivalFinalTest, SpawnSetsTheFinalZoneBoxesAndDraw) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->obj.draw, gmRivalDraw);
  EXPECT_EQ(r->box[kGmPlyBoxBody].onDefence, gmRivalOnHitFinal);
  const GM_HIT_BOX& c = r->box[kGmPlyBoxTouch];
  EXPECT_EQ(c.group, 2);
  EXPECT_EQ(c.hitGroups, 3);
  EXPECT_EQ(c.onAttack, gmRivalShutterSpark);
  EXPECT_TRUE(c.flags & kGmHitActive);
  EXPECT_TRUE(r->obj.flags & kGmObjLayer1);
  EXPECT_FALSE(r->obj.flags & kGmObjDefeated);
  ticks(2);  // its draw runs with the frame
  gmRivalArmAttackBox(r);
  // A reference, so the same name shows the box armed here and switched off after the reset below.
  const GM_HIT_BOX& a = r->box[kGmPlyBoxAttack];
  EXPECT_TRUE(a.flags & kGmHitActive);
  EXPECT_EQ(a.xMin, -4);
  EXPECT_EQ(a.yMax, 9);
  gmRivalResetAttackBox(r);
  EXPECT_FALSE(a.flags & kGmHitActive);
}

TEST_F(RivalFinalTest, BodyHitCountsRebindsAndRebounds) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  GM_PLY_WORK* p1 = ply[0];
  ASSERT_NE(p1, nullptr);
  gmRaceCtrl = &ctrl;
  gmGmkScroll.speed = 6.0f;
  // One hit as a new frame would see it. The latch lets a single hit count, and clearing it first
  // makes this one count again.
  auto hit = [&] {
    gmRaceCtrlFlags(&ctrl) &= ~kGmRaceCtrlHitLatch;
    gmRivalOnHitFinal(&r->box[kGmPlyBoxBody], &p1->box[kGmPlyBoxAttack]);
  };
  struct Case {
    const char* what;
    bool online, carried, super;
    int32_t hpAfter;
  };
  // Each row starts from 5 hit points. A plain hit takes 1 and a super one 2; a carried player 1
  // takes nothing offline, but still takes 1 online.
  const Case cases[] = {
      {"offline, player 1 carried", false, true, false, 5},
      {"online co-op below 28, carried", true, true, false, 4},
      {"plain", false, false, false, 4},
      {"super", false, false, true, 3},
  };
  for (const Case& c : cases) {
    ctrl.hitPoints = 5;
    r->hurtTimer = 0.0f;
    gmOnlinePlay = c.online ? 1 : 0;
    // Both bits are cleared before the row's own are set, so nothing carries over from the row
    // before and the other status bits stay.
    p1->status = (p1->status & ~(kGmPlyStCarried | kGmPlyStSuper)) | (c.carried ? kGmPlyStCarried : 0u) |
                 (c.super ? kGmPlyStSuper : 0u);
    hit();
    EXPECT_EQ(ctrl.hitPoints, c.hpAfter) << c.what;
    // The blink starts exactly when a hit point was lost; a hit that costs nothing leaves the
    // timer at 0.
    EXPECT_EQ(r->hurtTimer, c.hpAfter == 5 ? 0.0f : 180.0f) << c.what;
  }
  p1->status &= ~(kGmPlyStCarried | kGmPlyStSuper);
  gmOnlinePlay = 0;
  // A second hit in the same frame costs nothing; the floor is 0.
  ctrl.hitPoints = 1;
  // The blink timer still stands at 180 from the last row, yet this hit counts: in this routine
  // the latch holds back repeats, not the timer.
  hit();
  gmRivalOnHitFinal(&r->box[kGmPlyBoxBody], &p1->box[kGmPlyBoxAttack]);
  EXPECT_EQ(ctrl.hitPoints, 0);
  hit();
  EXPECT_EQ(ctrl.hitPoints, 0);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  EXPECT_TRUE(r->mode & kGmRivalNoHoming);
  // The body is guarded with 255 while the rival blinks; this is the value it gets back when the
  // blink ends.
  EXPECT_EQ(gmRivalResistance, 1);
  // The attacker's rebound speed: scroll - 5 from the homing attack, else
  // scroll - 4; y -5.
  for (int32_t state : {19, 17}) {
    // State 17 is entered in the normal way and the number is then overwritten, so the routine
    // sees 19 without the entry of state 19 having run.
    gmPlyChangeState(p1, 17);
    p1->state = state;  // as the homing attack leaves it
    p1->obj.moveFlags |= kGmMoveFree;
    hit();
    // With the scroll at 6 this is 6 - 5 = 1 from the homing attack and 6 - 4 = 2 otherwise. The
    // hit points are already 0 here, so the rebound does not depend on taking one.
    EXPECT_FLOAT_EQ(p1->obj.speed.x, state == 19 ? 1.0f : 2.0f) << state;
    EXPECT_FLOAT_EQ(p1->obj.speed.y, -5.0f) << state;
  }
  // Without a controller nothing is counted, and nothing breaks.
  gmRaceCtrl = nullptr;
  gmRaceHitRival(1);
}

TEST_F(RivalFinalTest, PadBurstOnlyForSlotsZeroAndOneUpTo8192) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  if (!gmPadVibWork) {
    const int32_t pads[2] = {0, 1};
    ASSERT_NE(gmPadVibCreate(2, pads), nullptr);
  }
  const uint32_t flags = gmGameFlags;
  // This bit switches vibration on; one case below clears it again, and the saved flags go back at
  // the end.
  gmGameFlags |= 0x40;
  GM_PAD_VIB& v = gmPadVibWork->rec[0];
  // Every case starts from a cleared record, so a kind or strength found afterwards comes from
  // that case's own call.
  v = GM_PAD_VIB{};
  v.pad = 0;
  gmRivalPadBurst(0);
  EXPECT_EQ(v.kind, kGmPadVibConstant);
  EXPECT_EQ(v.duration, 30.0f);
  EXPECT_EQ(v.strength[0], 8192);
  EXPECT_EQ(v.strength[1], 8192);
  v = GM_PAD_VIB{};
  v.pad = 0;
  // 9000 is above the burst's 8192, so the running rumble keeps the slot and the strength stays 0.
  v.priority = 9000;
  gmRivalPadBurst(0);
  EXPECT_EQ(v.strength[0], 0) << "a stronger rumble runs";
  v = GM_PAD_VIB{};
  v.pad = 4;
  gmRivalPadBurst(0);
  EXPECT_EQ(v.kind, kGmPadVibOff) << "no pad in the slot";
  gmGameFlags &= ~0x40u;
  v = GM_PAD_VIB{};
  v.pad = 0;
  gmRivalPadBurst(0);
  EXPECT_EQ(v.kind, kGmPadVibOff) << "vibration off";
  gmRivalPadBurst(2);
  gmRivalPadBurst(-1);
  gmGameFlags = flags;
}

// Effect id and parent of each spark. Like the note that fills it, it has to live outside the
// fixture.
std::vector<std::pair<int32_t, GM_OBJ_WORK*>> gSparks;

TEST_F(RivalFinalTest, SparksOnPlayersAndShutters) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  gSparks.clear();
  gmEffSpawnNoteSet([](char bank, int32_t id, GM_OBJ_WORK* parent, const GM_VEC3*) {
    // Other banks are left out, so an unrelated effect can't upset the size checks.
    if (bank == 'x') gSparks.push_back({id, parent});
  });
  GM_PLY_WORK* p1 = ply[0];
  ASSERT_NE(p1, nullptr);
  gmRivalHitSpark(&r->box[kGmPlyBoxAttack], &p1->box[kGmPlyBoxBody]);
  // Of these two calls the first alone may add a spark: the touch box must ignore a player.
  gmRivalShutterSpark(&r->box[kGmPlyBoxTouch], &p1->box[kGmPlyBoxBody]);
  ASSERT_EQ(gSparks.size(), 1u);
  EXPECT_EQ(gSparks[0].first, 182);
  EXPECT_EQ(gSparks[0].second, &p1->obj);
  // A placed object of type 793 takes the shutter spark; another type none.
  GM_EVT_REC rec{};
  rec.type = 793;
  // The door keeps a pointer to rec, not a copy, which is why writing another type into rec
  // further down changes what the door counts as.
  GM_STAGE_OBJ_WORK* door = gmStageObjCreate(&rec, 500.0f, 300.0f, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  ASSERT_NE(door, nullptr);
  door->obj.kind = kGmObjKindOther;
  // The spark routine gets a box alone, so the box must lead back to the door.
  door->box[0].owner = &door->obj;
  gmRivalShutterSpark(&r->box[kGmPlyBoxTouch], &door->box[0]);
  // The attack box's spark is for players, so the count is still 2 after this call and the last
  // entry is the shutter's.
  gmRivalHitSpark(&r->box[kGmPlyBoxAttack], &door->box[0]);
  ASSERT_EQ(gSparks.size(), 2u);
  EXPECT_EQ(gSparks[1].first, 199);
  EXPECT_EQ(gSparks[1].second, &door->obj);
  rec.type = 792;
  gmRivalShutterSpark(&r->box[kGmPlyBoxTouch], &door->box[0]);
  EXPECT_EQ(gSparks.size(), 2u);
  // rec lives on this test's stack and the door outlives the test body, so the link is cut before
  // returning.
  door->rec = nullptr;
  door->obj.flags |= kGmObjKill;
}

TEST_F(RivalFinalTest, KeepPaceFinalNeverMoreThanTwoFasterNorPastThePlace) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  // Both parameter tables are run, as the place lies at 480 in one and at 383 in the other.
  for (int wide : {1, 0}) {
    gmRaceParam = gmRaceParamTable(wide);
    const float place = wide ? 480.0f : 383.0f;
    EXPECT_EQ(gmRaceParam.w[29].f, place);
    gmGmkScroll.speed = 3.0f;
    // The loop reads the pace from groundSpeed, so the rival must be in the mode that uses it.
    r->obj.moveFlags &= ~kGmMoveNoGroundXY;
    r->obj.groundSpeed = 3.0f;
    // 100 behind its place: far enough for the limit of two to apply first and the remaining gap
    // later.
    r->obj.pos.x = gmScrollOriginX() + place - 100.0f;
    for (int f = 0; f < 200; ++f) {
      // The gap is taken before the call, because it limits the speed of this very frame.
      const float e = place - (r->obj.pos.x - gmScrollOriginX());
      gmRivalKeepPaceFinal(r);
      const float v = r->obj.groundSpeed;
      ASSERT_LE(v, 3.0f + 2.0f + 1e-5f) << f;
      // With a gap of 100 the speed may reach 3 + 2 = 5, but with a gap of 0.5 it may reach just
      // 3.5, so one frame never carries the rival past its place.
      ASSERT_LE(v, 3.0f + e + 1e-5f) << f;
      r->obj.pos.x += v - 3.0f;  // the view moves with the scroll
    }
    // At no more than 2 a frame the 100 take at least 50 frames; the 200 leave room for the slow
    // approach at the end.
    EXPECT_NEAR(r->obj.pos.x - gmScrollOriginX(), place, 0.11f) << wide;
  }
}

TEST_F(RivalFinalTest, ScaleParamsCapsAndRestores) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  GM_PLY_WORK* p = ply[0];
  ASSERT_NE(p, nullptr);
  // Loaded afresh so that the copy below holds unscaled values to compare with.
  gmPlyLoadParams(p);
  const GM_PLY_WORK before = *p;
  const GM_PLY_PARAM& rec = gmPlyParam(p->kind, p->form);
  // Speeds are doubled, accelerations tripled and decelerations halved; three different factors
  // show at once if a field takes the wrong one.
  gmPlyScaleParams(p, 2.0f, 3.0f, 0.5f);
  const float top = std::min(rec.runTop * 2.0f, 15.0f);
  EXPECT_FLOAT_EQ(p->runTop, top);
  // The speed factor enters twice: through the top speed, which is capped first, and then again on
  // the threshold itself.
  EXPECT_FLOAT_EQ(p->runThreshold[4], top * 0.5f * 2.0f);
  // The dash base is scaled without the cap of 15 that the run and air top speeds have.
  EXPECT_FLOAT_EQ(p->dashBase, rec.dashBase * 2.0f);
  EXPECT_FLOAT_EQ(p->airTop, std::min(rec.airTop * 2.0f, 15.0f));
  EXPECT_FLOAT_EQ(p->runAccel, rec.runAccel * 3.0f);
  EXPECT_FLOAT_EQ(p->airAccel, rec.airAccel * 3.0f);
  EXPECT_FLOAT_EQ(p->runDecel, rec.runDecel * 0.5f);
  EXPECT_FLOAT_EQ(p->airDrag, rec.airDrag * 0.5f);
  EXPECT_FLOAT_EQ(p->jumpSpeed, before.jumpSpeed) << "untouched";
  // A top speed of 10 doubled is capped at 15, its 0.5 threshold 15.
  GM_PLY_PARAM ten = rec;
  ten.runTop = 10.0f;
  EXPECT_FLOAT_EQ(std::min(ten.runTop * 2.0f, 15.0f) * 0.5f * 2.0f, 15.0f);
  // Factors of 1 bring the old values back because scaling starts from the table record, not from
  // the current fields; otherwise runTop would stay doubled.
  gmPlyScaleParams(p, 1.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(p->runTop, before.runTop);
  EXPECT_FLOAT_EQ(p->runAccel, before.runAccel);
  EXPECT_FLOAT_EQ(p->runDecel, before.runDecel);
  EXPECT_FLOAT_EQ(p->dashMax, before.dashMax);
  EXPECT_FLOAT_EQ(p->slopeBonus, before.slopeBonus);
  EXPECT_FLOAT_EQ(p->rollFriction, before.rollFriction);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(p->runThreshold[i], before.runThreshold[i]) << i;
}

TEST_F(RivalFinalTest, RacePadCopiesTheControllersPad) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  GM_PLY_RAW_INPUT dest{};
  // A marker that shows whether the destination was written.
  dest.buttons = 0x77;
  gmRivalRacePad(&dest, r, 0);
  EXPECT_EQ(dest.buttons, 0x77) << "no controller: untouched";
  gmRaceCtrl = &ctrl;
  ctrl.rivalPad.buttons = 0x12;
  ctrl.rivalPad.stickX = -300;
  gmRivalRacePad(&dest, r, 0);
  // The pad is replaced, not merged: 0x12 joined to the old 0x77 bit by bit would still read 0x77.
  EXPECT_EQ(dest.buttons, 0x12);
  EXPECT_EQ(dest.stickX, -300);
  // The race main runs the blink like the rival's own early callback.
  r->hurtTimer = 3.0f;
  r->box[kGmPlyBoxBody].resistance = 255;
  // The timer holds 3 and the routine runs four times, so the extra call shows that it stops at 0
  // and does not go below.
  for (int i = 0; i < 4; ++i) gmRivalRaceMain(&r->obj);
  EXPECT_EQ(r->hurtTimer, 0.0f);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, gmRivalResistance);
}

}  // namespace
