// Boss2 in its own stage (stage 7), played as a player plays it
// (tests/app/gsBossStageRun.h): from the stage start, by pad input alone.
// The plans look at what a player sees: where the lead and the flying body
// are, whether the claw holds the lead; they never call into the boss nor
// write its state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plSaveFile.h"
#include "tests/app/gsBossMidStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/worlds/gmBoss2Fixture.h"

namespace {

constexpr int kMb2Stage = 7;
constexpr int kMb2FloorRow = 4;
constexpr float kMb2FloorY = float(kMb2FloorRow * 64);

// Boss2's stage object over the arena's middle, 40 above the floor: the
// claw at rest reaches a player standing below, a jump the body; climbed
// 100 higher for its second phase it is still in a jump's reach. The arena's
// bounds close from the map's top to 392: the dash paths' middle lies 60
// above the floor.
BossMidStage mb2Stage(bool rings = true) {
  return BossMidStage{
      .row = 1,
      .stageType = kGmBoss2StageType,
      .bossX = (kMidArenaL + kMidArenaR) / 2,
      .bossY = int32_t(kMb2FloorY) - 40,
      .floorRow = kMb2FloorRow,
      .closeEdges = kGmGmkEdgeLatentLeft | kGmGmkEdgeTop | kGmGmkEdgeRight | kGmGmkEdgeBottom,
      .closeParam = {uint8_t(-80), uint8_t(-128), 240, 196},
      .rings = rings};
}

// The body's archive with the claw's seat (node 3) just above the body's
// origin rather than below it: a player the low claw takes is held standing
// on the floor, not sunk into it, and clear of the body's centre, whose
// point-sized striking box hurts.
std::vector<uint8_t> mb2Archive() { return bosstest::boss2Archive(5.0f); }

GM_OBJ_WORK* mb2Ctrl() { return bossFind(kGmBoss2StageType); }
GM_OBJ_WORK* mb2Body() {
  GM_OBJ_WORK* c = mb2Ctrl();
  return c ? gmObjGet(gmBossPairStage(c)->body) : nullptr;
}
int32_t mb2State() {
  GM_OBJ_WORK* b = mb2Body();
  return b ? gmBoss2Body(b)->state : -1;
}
int32_t mb2HitPoints() {
  GM_OBJ_WORK* c = mb2Ctrl();
  return c ? gmBossPairStage(c)->hitPoints : -1;
}

std::string mb2Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  GM_OBJ_WORK* b = mb2Body();
  char s[240];
  std::snprintf(s, sizeof s, "lead %.0f,%.0f state %d rings %d, body %.0f,%.0f state %d hp %d status %x",
                double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), int(gmRingCount),
                b ? double(b->pos.x) : 0.0, b ? double(b->pos.y) : 0.0, mb2State(), mb2HitPoints(),
                b ? gmBossStatus(b) : 0u);
  return s;
}

// After the defeat: on to the capsule and up onto its switch.
void mb2ToCapsule(BossPad& pad, GM_PLY_WORK* p) {
  bossPadToCapsule(pad, p, float(kMidCapsuleX));
}

// Where a bomb lies or last burst (its two fragments fly some 60 units
// either way for about 50 frames), and for how many frames more to keep
// off it.
float gMb2BombX = 0.0f;
int gMb2BombFrames = 0;
// The arena's edge the lead waits at while the body dashes (0: none).
float gMb2Edge = 0.0f;

// How far the body moved in x since the last frame.
float gMb2BodyX = 0.0f, gMb2BodyStep = 0.0f;
void mb2SeeBody(const GM_OBJ_WORK* b) {
  if (!b) return;
  gMb2BodyStep = b->pos.x - gMb2BodyX;
  gMb2BodyX = b->pos.x;
}

void mb2SeeBombs() {
  if (GM_OBJ_WORK* bomb = bossFind(kGmBoss2BombType)) {
    gMb2BombX = bomb->pos.x;
    gMb2BombFrames = 90;
  } else if (gMb2BombFrames > 0) {
    --gMb2BombFrames;
  }
}

// The fight. Held by the claw: a fresh press of up or down every frame
// until free (a jump out of the claw would meet the body). Off a bomb and
// its fragments, and from under the body while it drops one. The body
// within a jump's reach and not flashing from a hit: from beside it, a jump
// that drifts onto it. Hovering low after a dash it can be hit only
// from above, and its ram hangs below it: from further off, a jump straight
// up and, once above the ram, across onto its top. While it dashes, hovers
// high or flashes from a hit: at the arena's nearer edge, out of the
// dashes' way.
void mb2Fight(BossPad& pad, GM_PLY_WORK* p) {
  mb2SeeBombs();
  const int32_t s = mb2State();
  GM_OBJ_WORK* b = mb2Body();
  mb2SeeBody(b);
  if (s >= 11 || (!b && mb2HitPoints() == 0)) {
    mb2ToCapsule(pad, p);
    return;
  }
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  if (!b || s < 2) {
    pad.toward(x, float(kMidCloseX + 40), 12.0f);
    return;
  }
  if (p->state == 132) {  // in the claw: up and down, no jump once free
    pad.hold((pad.last & kPlPadUp) ? kPlPadDown : kPlPadUp);
    return;
  }
  const bool ground = gmPlyOnGround(p);
  const float bx = b->pos.x, by = b->pos.y;
  const float side = x < bx ? -1.0f : 1.0f;
  if (gMb2BombFrames > 0 && std::fabs(x - gMb2BombX) < 90.0f) {
    if (ground) pad.hold(x < gMb2BombX ? kPlPadLeft : kPlPadRight);
    return;
  }
  if (s == 7) {
    if (ground) pad.toward(x, bx + side * 64.0f, 8.0f);
    return;
  }
  const bool open = !(gmBossStatus(b) & kGmBoss2HitLock) && !(gmStageObj(b)->box[0].flags & kGmHitDisabled);
  const bool lowHover = s == 9 && by > kMb2FloorY - 80.0f;
  if ((s == 9 && (!lowHover || !open)) || s == 10) {
    // The nearer edge, kept while the dashes last.
    if (gMb2Edge == 0.0f)
      gMb2Edge = x < float(kMidArenaL + kMidArenaR) / 2.0f ? float(kMidArenaL + 30) : float(kMidArenaR - 30);
    if (ground || lowHover) pad.toward(x, gMb2Edge, 8.0f);
    return;
  }
  gMb2Edge = 0.0f;
  if (lowHover) {
    if (!ground) {
      // Across onto its top once above the ram.
      if (y < kMb2FloorY - 50.0f) pad.toward(x, bx, 2.0f);
    } else if (pad.toward(x, bx + side * 90.0f, 6.0f) && open) {
      pad.jump();
    }
    return;
  }
  // In the air, on toward the body while further than a hit's reach: the
  // knock-back of a hit goes against the lead's last move, so a lead
  // drifting back would be sent under the body.
  if (!ground) {
    if (std::fabs(x - bx) > 30.0f) pad.hold(side < 0.0f ? kPlPadRight : kPlPadLeft);
    return;
  }
  // While the body comes on, back off: under it, it drops its claw or a
  // bomb. While it moves away or stands, beside it and a jump; up high it
  // is reached only at the jump's top, so only while it all but stands
  // (turning at a post, where it drops no bombs).
  const bool coming = (side < 0.0f) ? gMb2BodyStep < -0.3f : gMb2BodyStep > 0.3f;
  if (coming) {
    pad.toward(x, bx + side * 56.0f, 6.0f);
    return;
  }
  const bool high = by < kMb2FloorY - 100.0f;
  const bool still = std::fabs(gMb2BodyStep) < 0.6f;
  if (pad.toward(x, bx + side * 30.0f, 4.0f) && open && (still || !high)) pad.jump();
}

// The fight as above until the boss climbs to its second phase (5 hits
// left); then the lead stands still in the arena's middle, under the high
// patrol.
void mb2StandUnderThePatrol(BossPad& pad, GM_PLY_WORK* p) {
  const int32_t hp = mb2HitPoints();
  if (hp < 0 || hp > 5) {
    mb2Fight(pad, p);
    return;
  }
  if (gmPlyOnGround(p)) pad.toward(p->obj.pos.x, float(kMidArenaL + kMidArenaR) / 2.0f, 3.0f);
}

class Boss2StageRun : public BossStageRun {
 protected:
  void SetUp() override {
    BossStageRun::SetUp();
    gBossTrace = mb2Trace;
  }
};

TEST_F(Boss2StageRun, BeatenByPadThroughItsThreePhasesItFliesOffAndTheCapsuleClearsTheAct) {
  bossStageWrite(cwd.path(), kMb2Stage, bossMidMap(mb2Stage()), mb2Archive());
  gBossPlay = mb2Fight;
  gBossWatch = [] {
    static int32_t hp = -1;
    const int32_t now = mb2HitPoints();
    if (now >= 0 && hp >= 0 && now < hp) bossRecord("hit, " + std::to_string(now) + " left");
    if (now >= 0) hp = now;
    const int32_t s = mb2State();
    if (s == 2 || s == 5 || s == 8 || s == 10 || s == 11 || s == 12) bossRecordOnce("boss state " + std::to_string(s));
    if (gmPlyOfSlot(0)->state == 23) bossRecordOnce("the lead died");
  };
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  ASSERT_EQ(run(kMb2Stage, next, 600, 20000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 7 start",
                                         "boss state 2",
                                         "hit, 7 left",
                                         "hit, 6 left",
                                         "hit, 5 left",
                                         "boss state 5",
                                         "hit, 4 left",
                                         "hit, 3 left",
                                         "boss state 8",
                                         "hit, 2 left",
                                         "boss state 10",
                                         "hit, 1 left",
                                         "hit, 0 left",
                                         "boss state 11",
                                         "boss state 12",
                                         "act cleared",
                                         "result screen started",
                                         next};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// The boss wins: the lead, without a ring, plays the fight into its second
// phase and then stands still under the high patrol. The body stops over it
// and drops a bomb: the lead dies in the first frame its body box meets the
// bomb's striking box, high above the fall-out line and long before the
// clock runs out, and the act starts again with a life fewer.
TEST_F(Boss2StageRun, ABombDroppedOnALeadStandingUnderThePatrolCostsALife) {
  bossStageWrite(cwd.path(), kMb2Stage, bossMidMap(mb2Stage(false)), mb2Archive());
  gBossPlay = mb2StandUnderThePatrol;
  gBossWatch = [] {
    static int32_t lives = -1;
    if (lives >= 0 && gmMainState.lives < lives) bossRecord("a life lost");
    lives = gmMainState.lives;
    const int32_t s = mb2State();
    if (s == 5 || s == 7) bossRecordOnce("boss state " + std::to_string(s));
    // The frame the lead dies: what struck it and where it is.
    static bool died = false;
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    if (p->state != 23 || died) return;
    died = true;
    GM_OBJ_WORK* bomb = bossFind(kGmBoss2BombType);
    const bool byBomb = bomb && bossBoxesMeet(p->box[kGmPlyBoxBody], gmStageObj(bomb)->box[1]);
    const bool fallOut = p->obj.pos.y >= float(gmMapColl.pixelHeight - 528);
    char what[160];
    std::snprintf(what, sizeof what, "the lead died %s, %s, %s", byBomb ? "in a bomb's striking box" : "elsewhere",
                  fallOut ? "fallen out" : "on the floor", gmActTime > 35999 ? "out of time" : "in time");
    bossRecord(what);
  };
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  ASSERT_EQ(run(kMb2Stage, again, 600, 12000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 7 start",
                                         "boss state 5",
                                         "boss state 7",
                                         "the lead died in a bomb's striking box, on the floor, in time",
                                         "a life lost",
                                         again};
  EXPECT_EQ(milestones(), want) << events() << output;
}

}  // namespace
