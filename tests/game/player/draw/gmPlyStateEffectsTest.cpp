// The effects the ground and roll states and the items start, beside the
// stage's effect banks: the walking dust, the spin dash's charge dust, the
// invincibility sparkles and the barrier layers.
#include "game/manager/base/gmMain.h"
#include "game/objects/gmObjWork.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/react/gmPlyItems.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "tests/game/player/draw/gmPlyEffTestFixture.h"

namespace plyeff {
namespace {

// Walking dust every 64 frames of the state's timer (1, 65, 129), none while
// the player rides an object.
TEST_F(PlyEffTest, WalkingDustEverySixtyFourFramesUnlessRiding) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  const auto dust = [] {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      n += o->kind == kGmEffKind && !(o->flags & kGmObjKill) && zone(reinterpret_cast<GM_EFF_WORK*>(o), 2);
    return n;
  };
  for (const bool riding : {false, true}) {
    GM_PLY_WORK* p = runner(0, 0);
    GM_OBJ_WORK* ride = gmObjCreate(0x1200, 4, 0, sizeof(GM_OBJ_WORK));
    if (riding) p->obj.rideOn = gmObjHandle(ride);
    p->obj.groundSpeed = 1.0f;
    p->obj.moveFlags |= kGmMoveGround;
    p->state = 0;
    gmPlyChangeState(p, 1);
    for (int i = 0; i < 130; ++i) p->stateFunc(p);
    EXPECT_EQ(dust(), riding ? 0 : 3) << riding;
    killObjects();
  }
}

// The spin dash's charge dust comes with each entry from another state, not
// with a press inside the charge.
TEST_F(PlyEffTest, SpinDashChargeDustOnEntryOnly) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = runner(0, 0);
  p->held = kGmPlyDown;
  p->obj.moveFlags |= kGmMoveGround;
  p->state = 7;
  gmPlyChangeState(p, 11);
  EXPECT_EQ(countCommon(75), 1);
  gmPlyChangeState(p, 11);  // a press in the charge itself
  EXPECT_EQ(countCommon(75), 1);
  p->state = 12;  // back from the hold
  gmPlyChangeState(p, 11);
  EXPECT_EQ(countCommon(75), 2);
}

// Invincibility starts the sparkles on a player only while its timer was
// not running; the barrier gives the other player its layers again even
// when the first player already had one.
TEST_F(PlyEffTest, ItemsPutTheirEffectsOnBothPlayers) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* lead = runner(0, 0);
  GM_PLY_WORK* partner = runner(1, 1, 176, 300);
  gmPlyItemInvincible(lead);
  EXPECT_EQ(countOn(46, lead), 1);
  EXPECT_EQ(countOn(46, partner), 1);
  lead->invincibleTimer = 5.0f;
  gmPlyItemInvincible(lead);  // the timers restart, no new sparkles
  EXPECT_EQ(countOn(46, lead), 1);
  EXPECT_EQ(countOn(46, partner), 1);

  gmPlyItemBarrier(lead);
  EXPECT_EQ(countOn(4, lead), 1);
  EXPECT_EQ(countOn(5, lead), 1);
  EXPECT_EQ(countOn(4, partner), 1);
  gmPlyItemBarrier(lead);  // the lead has one: only the partner's layers again
  EXPECT_EQ(countOn(4, lead), 1);
  EXPECT_EQ(countOn(4, partner), 2);
}

}  // namespace
}  // namespace plyeff
