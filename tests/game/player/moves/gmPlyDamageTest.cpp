// Hurt, death, the respawn watch and the super transformation on a player
// record of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyDamageTest : public PlyTest {
 protected:
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    gmObjSys.sysFlags &= ~kGmSysCulling;
    gmMainState.lives = 0;
  }
};

// The knock-back by facing, push, stage and form.
TEST_F(PlyDamageTest, HurtKnockBackAndLanding) {
  struct Case {
    bool left;
    uint32_t status;
    int stage;
    float vx, vy;
    bool faceLeftAfter;
  };
  const Case cases[] = {
      {false, 0, 0, -1.5f, -3.0f, false},
      {true, 0, 0, 1.5f, -3.0f, true},
      {true, kGmPlyStPush, 0, 6.0f, -3.0f, false},  // a boss's push always throws right
      {false, kGmPlyStPush, 16, 6.0f, -4.5f, false},
      {false, kGmPlyStSuper, 0, -0.75f, -3.0f * 0.7f, false},
      {false, kGmPlyStSuper | kGmPlyStPush, 0, 3.0f, -3.0f * 0.7f, false},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    gmStageNo = c.stage;
    if (c.left) p->obj.dispFlags |= kGmDispMirrorX;
    p->status |= c.status;
    p->obj.moveFlags |= kGmMoveGround;
    p->obj.groundSpeed = 5.0f;
    gmPlyChangeState(p, 22);
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.vx) << c.status << " " << c.stage;
    EXPECT_FLOAT_EQ(p->obj.speed.y, c.vy) << c.status << " " << c.stage;
    EXPECT_EQ(gmPlyFacingLeft(p), c.faceLeftAfter);
    EXPECT_EQ(p->obj.groundSpeed, 0.0f);
    EXPECT_EQ(p->motion, 36);
    EXPECT_EQ(p->hurtTimer, p->hurtTime);
    EXPECT_EQ(p->hurtTime, 180.0f);
    EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 255);
    EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | 0x8010u), 0x8010u);
    p->stateFunc(p);  // airborne: still hurt
    EXPECT_EQ(p->state, 22);
    p->box[kGmPlyBoxBody].flags |= kGmHitWasHit;
    p->obj.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
    p->obj.moveFlags |= kGmMoveGround;
    p->stateFunc(p);
    EXPECT_EQ(p->state, 0);
    EXPECT_EQ(p->box[kGmPlyBoxBody].flags & kGmHitWasHit, 0u);
  }
}

// The kill, its second call, the co-op shift and both death throws.
TEST_F(PlyDamageTest, DeathSetUpAndTheSecondKill) {
  for (int slot = 0; slot < 2; ++slot) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->slot = uint8_t(slot);
    p->mode |= kGmPlyMdCoopDamaged;
    p->status |= kGmPlyStBarrier | kGmPlyStShield2;
    p->obj.dispFlags |= kGmDispMirrorX;
    p->obj.pos = GM_VEC3{100.0f, 50.0f, 300.0f};
    p->obj.groundSpeed = 3.0f;
    gmPlyKill(p);
    EXPECT_EQ(p->state, 23);
    EXPECT_EQ(p->obj.pos.x, slot == 0 ? 84.0f : 116.0f);
    EXPECT_EQ(p->obj.pos.z, gmDepthPlayfieldFront() + 16.0f);
    EXPECT_EQ(p->obj.speed.y, -p->jumpSpeed);
    EXPECT_EQ(p->obj.speed.x, 0.0f);
    EXPECT_EQ(p->obj.groundSpeed, 0.0f);
    EXPECT_FALSE(gmPlyFacingLeft(p));
    EXPECT_EQ(p->status & (kGmPlyStBarrier | kGmPlyStShield2 | kGmPlyStCarried), kGmPlyStCarried);
    EXPECT_NE(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_EQ(p->obj.moveFlags & 0x300u, 0x300u);
    EXPECT_EQ(p->motion, 37);
    // A second kill changes nothing.
    p->obj.pos.x = 7.0f;
    p->obj.speed.y = 1.0f;
    gmPlyKill(p);
    EXPECT_EQ(p->obj.pos.x, 7.0f);
    EXPECT_EQ(p->obj.speed.y, 1.0f);
    EXPECT_EQ(p->motion, 37);
    p->obj.dispFlags |= kGmDispEnded;
    p->stateFunc(p);
    EXPECT_EQ(p->motion, 38);
  }
  // Flung toward the viewer.
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlyChangeState(p, 30);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -2.0f * p->jumpSpeed / 3.0f);
  EXPECT_EQ(p->obj.speed.z, 8.0f);
  EXPECT_EQ(p->motion, 57);
  EXPECT_EQ(p->status & kGmPlyStCarried, kGmPlyStCarried);
  // A player out of play does not die again: the act is over.
  PlyRecord done;
  done.p->status |= kGmPlyStActDone;
  gmPlyKill(done.p);
  EXPECT_NE(done.p->state, 23);
}

// The rival's sparks: at once, then every (gmRand2 & 7) + 2 frames.
TEST_F(PlyDamageTest, RivalSparksFollowTheSecondSeed) {
  PlyRecord r(2);
  GM_PLY_WORK* p = r.p;
  p->slot = 2;
  gmRand2Seed = 0;
  gmPlyKill(p);
  uint32_t seed = 0;
  std::vector<int> expected, seen;
  int next = 0;
  for (int f = 0; f < 40; ++f) {
    if (next == 0) {
      seed = seed * 1663525u + 1013904223u;
      expected.push_back(f);
      next = int(((seed >> 16) & 7) + 2);
    }
    --next;
  }
  for (int f = 0; f < 40; ++f) {
    const uint32_t before = gmRand2Seed;
    p->stateFunc(p);
    if (gmRand2Seed != before) seen.push_back(f);
  }
  EXPECT_EQ(seen, expected);
}

// Who comes back when the dead player leaves the view.
TEST_F(PlyDamageTest, RespawnWatch) {
  gmObjSys.sysFlags |= kGmSysCulling;
  struct Case {
    int kind;  // the dead player, in slot 1 when the partner
    bool online;
    int lives;
    int stage;
    int playMode;
    bool other;
    int32_t counter;
    int stateAfter;
  };
  const Case cases[] = {
      {1, false, 3, 0, 0, true, 0, 44},   // the offline partner: at once, through 31
      {0, false, 3, 0, 0, true, 0, 23},   // the offline lead waits for the act logic
      {0, true, 3, 0, 0, true, 1200, 23},  // online with lives: the wait for the confirm
      {0, true, 0, 0, 0, true, 0, 23},    // no lives: never back
      {1, false, 3, 12, 0, true, 0, 23},  // none in stages 12 and 15
      {1, false, 3, 15, 0, true, 0, 23},
      {0, true, 3, 0, 1, true, 0, 23},    // play mode 1: only the offline partner
      {1, false, 3, 0, 1, true, 0, 44},
      {1, false, 3, 0, 0, false, 0, 23},  // no other player: out of play
  };
  for (const Case& c : cases) {
    PlyRecord self(c.kind), other(1 - c.kind);
    GM_PLY_WORK* p = self.p;
    p->slot = uint8_t(c.kind == 1 ? 1 : 0);
    other.p->slot = uint8_t(1 - p->slot);
    gmPlySlotSet(p->slot, p);
    gmPlySlotSet(other.p->slot, c.other ? other.p : nullptr);
    gmGameFlags = c.online ? kGmGfOnline : 0;
    gmMainState.lives = c.lives;
    gmStageNo = c.stage;
    gmPlayMode = c.playMode;
    gmPlyKill(p);
    p->obj.pos = GM_VEC3{-100000.0f, -100000.0f, 0.0f};
    p->stateFunc(p);
    EXPECT_EQ(p->state, c.stateAfter) << c.kind << c.online << c.lives << c.stage << c.playMode << c.other;
    const bool watched = c.stage != 12 && c.stage != 15 && !(c.playMode == 1 && c.kind == 0);
    if (c.stateAfter == 23) {
      EXPECT_EQ(p->frameCounter, c.counter) << c.kind << c.online << c.lives;
      EXPECT_EQ((p->obj.dispFlags & kGmDispHidden) != 0, watched);  // hidden off the view
    } else {
      EXPECT_EQ(p->obj.dispFlags & kGmDispHidden, 0u);  // shown again by the respawn
    }
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
  }
  // Online: the confirm press brings the player back on the other one's head.
  PlyRecord self, other(1);
  other.p->slot = 1;
  gmPlySlotSet(0, self.p);
  gmPlySlotSet(1, other.p);
  gmGameFlags = kGmGfOnline;
  gmMainState.lives = 2;
  other.p->obj.pos = GM_VEC3{500.0f, 300.0f, 0.0f};
  gmPlyKill(self.p);
  self.p->obj.pos = GM_VEC3{-100000.0f, -100000.0f, 0.0f};
  self.p->stateFunc(self.p);
  EXPECT_EQ(self.p->frameCounter, 1200);
  EXPECT_EQ(gmPlyRespawnWaiting(self.p), 1);
  self.p->pressed |= 0x1000;
  gmPlyChangeState(self.p, 31);
  EXPECT_EQ(gmMainState.lives, 1);
  EXPECT_EQ(self.p->frameCounter, 0);
  EXPECT_EQ(self.p->obj.pos.x, 500.0f);
  EXPECT_EQ(self.p->motion, 39);
  for (int f = 0; f < 14; ++f) {
    self.p->stateFunc(self.p);
  }
  EXPECT_EQ(self.p->state, 31);
  self.p->stateFunc(self.p);
  EXPECT_EQ(self.p->state, 17);
  EXPECT_EQ(self.p->hurtTimer, self.p->hurtTime);
}

// A pair of records in slots 0 and 1: the lead at (500, 300).
struct PlyDuo {
  PlyRecord lead, partner{1};
  PlyDuo() {
    partner.p->slot = 1;
    gmPlySlotSet(0, lead.p);
    gmPlySlotSet(1, partner.p);
    lead.p->obj.pos = GM_VEC3{500.0f, 300.0f, 0.0f};
  }
};

// Runs the partner's state until it leaves it, moving it by its velocity.
int plyRunOut(GM_PLY_WORK* p, int state, int limit) {
  for (int f = 1; f <= limit; ++f) {
    p->stateFunc(p);
    if (p->state != state) return f;
    p->obj.pos.x += p->obj.speed.x;
    p->obj.pos.y += p->obj.speed.y;
  }
  return -1;
}

// State 32: 8 then +0.5 a frame up to 32; the arrival by the mode word,
// every arrival back in the hit pass, touched and colliding with the map.
TEST_F(PlyDamageTest, FlyToTheOtherPlayerArrivals) {
  struct Case {
    uint32_t mode;
    bool otherOnGround;
    int stateAfter;
    bool hurtTime;
  };
  const Case cases[] = {
      {0x0, true, 17, true}, {0x1, true, 0, true}, {0x1, false, 17, true}, {0x2, false, 16, true},
      {0x8, false, 17, false},
  };
  for (const Case& c : cases) {
    PlyDuo pair;
    GM_PLY_WORK* p = pair.partner.p;
    if (c.otherOnGround) pair.lead.p->obj.moveFlags |= kGmMoveGround;
    p->obj.pos = GM_VEC3{100.0f, 300.0f, 0.0f};
    p->obj.word[0].u = 0x10;
    gmPlyFlyToOther(p, c.mode);
    ASSERT_EQ(p->state, 32);
    EXPECT_EQ(p->obj.word[0].u, 0x10 | c.mode);
    EXPECT_EQ(p->obj.speed.x, 8.0f);
    EXPECT_EQ(p->motion, 39);
    EXPECT_NE(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
    EXPECT_GT(plyRunOut(p, 32, 100), 0) << c.mode;
    EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u) << c.mode;
    EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMap, 0u) << c.mode;
    EXPECT_NE(p->box[kGmPlyBoxTouch].flags & kGmHitActive, 0u) << c.mode;
    if (c.stateAfter == 0) {
      // Landed on the other player: the stand, or the walk by the last step's speed.
      EXPECT_LE(p->state, 1) << c.mode;
      EXPECT_EQ(p->obj.pos.x, 500.0f);
    } else {
      EXPECT_EQ(p->state, c.stateAfter) << c.mode;
    }
    EXPECT_EQ(p->hurtTimer, c.hurtTime ? p->hurtTime : 0.0f) << c.mode;
  }
  // Not toward a carried or dead other player.
  PlyDuo pair;
  pair.lead.p->status |= kGmPlyStCarried;
  gmPlyChangeState(pair.partner.p, 32);
  EXPECT_EQ(pair.partner.p->stateFunc, nullptr);
}

// State 33: the bob beside the other player, kept within 96 x 64 of it;
// the confirm press returns with (0, -4); the other's death ends it too.
TEST_F(PlyDamageTest, WaitingBesideTheOtherPlayer) {
  PlyDuo pair;
  GM_PLY_WORK* p = pair.partner.p;
  GM_PLY_WORK* lead = pair.lead.p;
  p->obj.pos = GM_VEC3{300.0f, 300.0f, 0.0f};
  gmPlyChangeState(p, 33);
  EXPECT_EQ(p->motion, 39);
  float maxDx = 0.0f;
  for (int f = 0; f < 400; ++f) {
    p->stateFunc(p);
    p->obj.pos.x += p->obj.speed.x;
    p->obj.pos.y += p->obj.speed.y;
    maxDx = std::max(maxDx, std::fabs(p->obj.pos.x - lead->obj.pos.x));
    EXPECT_LE(std::fabs(p->obj.pos.y - lead->obj.pos.y), 64.0f);
  }
  EXPECT_LE(maxDx, 96.0f);
  EXPECT_NEAR(p->obj.pos.x, 476.0f, 1.0f);  // -24 beside a lead facing right
  EXPECT_NEAR(p->obj.pos.y, 284.0f, 9.0f);  // -16, bobbing 8 either way
  p->pressed |= 0x1000;
  const int back = plyRunOut(p, 33, 60);
  EXPECT_GT(back, 0);
  EXPECT_EQ(p->state, 17);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -4.0f);
  EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
  gmPlyChangeState(p, 33);
  lead->status |= kGmPlyStCarried;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 23);
}

// Online with the flying respawn: 8, +0.5 a frame, then waiting beside.
TEST_F(PlyDamageTest, FlyingRespawnEndsBesideTheOtherPlayer) {
  PlyDuo pair;
  GM_PLY_WORK* p = pair.partner.p;
  gmGameFlags = kGmGfOnline;
  gmMainState.lives = 3;
  p->mode |= kGmPlyMdRespawnFly;
  p->obj.pos = GM_VEC3{100.0f, 300.0f, 0.0f};
  gmPlyChangeState(p, 31);
  ASSERT_EQ(p->state, 31);
  EXPECT_EQ(p->obj.speed.x, 8.0f);
  p->stateFunc(p);
  EXPECT_EQ(p->obj.speed.x, 8.5f);
  EXPECT_GT(plyRunOut(p, 31, 100), 0);
  EXPECT_EQ(p->state, 33);
  EXPECT_EQ(p->mode & kGmPlyMdRespawnFly, 0u);
  EXPECT_EQ(gmMainState.lives, 3);  // flying back costs no life
  // Toward a dead other player it gives up at once.
  PlyDuo dead;
  dead.lead.p->status |= kGmPlyStCarried;
  dead.partner.p->mode |= kGmPlyMdRespawnFly;
  gmPlyChangeState(dead.partner.p, 31);
  EXPECT_EQ(dead.partner.p->state, 0);
}

// The fixed 145-frame sequence.
TEST_F(PlyDamageTest, TransformationSequence) {
  for (bool endedBy75 : {true, false}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    gmGameFlags |= kGmPlyGameSuperAllowed;
    p->obj.moveFlags |= kGmMoveGround;
    p->obj.pos = GM_VEC3{10.0f, 20.0f, 33.7f};
    gmPlyStartTransform(p);
    EXPECT_EQ(p->state, 24);
    EXPECT_EQ(p->motion, 50);
    EXPECT_FLOAT_EQ(p->obj.pos.y, 17.0f);  // lifted 3 along the normal
    int motion52 = -1, super = -1, landed = -1;
    for (int f = 1; f <= 150 && landed < 0; ++f) {
      if (endedBy75 && f == 40 && p->motion == 50) p->obj.dispFlags |= kGmDispEnded;
      p->stateFunc(p);
      if (p->motion == 51) p->obj.dispFlags &= ~kGmDispEnded;
      if (motion52 < 0 && p->motion == 52) motion52 = f;
      if (super < 0 && (p->status & kGmPlyStSuper)) super = f;
      if (p->state != 24) landed = f;
      if (landed < 0) {
        EXPECT_EQ(p->obj.pos.z, 33.0f) << f;  // the saved depth, cut to an integer
      }
    }
    EXPECT_EQ(motion52, endedBy75 ? 75 : -1);
    EXPECT_EQ(super, 85);
    EXPECT_EQ(landed, 145);
    EXPECT_EQ(p->state, 0);
    EXPECT_EQ(p->superDrainTimer, 60.0f);
    EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
  }
}

}  // namespace
