/*
 * Holds the table of player entries through which gimmicks act on a player. Start-up fills it with
 * defaults that point at the player's own functions, directly or through small lambdas where the
 * arguments differ. gmGmkPly hands out the live table, and gmGmkPlySet replaces it whole, taking
 * the default for each slot the given table leaves null. A gimmick can therefore call any slot
 * that has a default without testing it first.
 */
#include "game/gimmicks/common/gmGmkPly.h"

#include "framework/kyStreak.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/react/gmPlyItems.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactBoard.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/react/gmPlyReactCatch.h"
#include "game/player/react/gmPlyReactJet.h"
#include "game/player/react/gmPlyReactPath.h"
#include "game/player/react/gmPlyReactRoll.h"
#include "game/player/react/gmPlyReactSpring.h"
#include "game/player/react/gmPlyReactTornado.h"
#include "game/player/react/gmPlyReactTube.h"
#include "game/player/base/gmPlyScore.h"
#include "game/player/moves/gmPlyScripted.h"
#include "game/player/base/gmPlyState.h"

namespace {

// Filled by a call during static initialisation, so other files' static initialisers must not
// count on it: the order between files is not fixed, and they could still read null slots.
GM_GMK_PLY gGmkPlyEntries = gmGmkPlyDefaults();

// Keeps a slot that is set and fills a null one. Both arguments deduce the same F, so a default of
// another signature does not compile.
template <class F>
void gmkPlyTake(F& slot, F fallback) {
  if (!slot) slot = fallback;
}

}  // namespace

// Builds a fresh table on each call and leaves the live one alone, so it serves both the start-up
// value and the fallbacks of gmGmkPlySet. A new slot needs a line here and one there: without the
// first its default is null, without the second a partly filled table leaves it null.
GM_GMK_PLY gmGmkPlyDefaults() {
  GM_GMK_PLY e{};
  e.changeState = gmPlyChangeState;
  e.switchState = gmPlySwitchState;
  e.stateExit = gmPlyStateExit;
  e.addRings = gmPlyAddRings;
  e.addLife = gmPlyAddLife;
  e.addScore = gmPlyAddScore;
  e.giveShield = gmPlyItemBarrier;
  e.giveSpeedUp = gmPlyItemSpeedUp;
  e.giveInvincible = gmPlyItemInvincible;
  e.giveRings10 = gmPlyItemTenRings;
  e.coopGather = gmPlyStartDoubleMove;
  e.goalEnd = gmPlyGoalRun;
  e.clearPowerUps = gmPlyClearPowerUps;
  e.eventLock = gmPlyEventLock;
  e.springLaunch = gmPlySpringLaunch;
  e.setMotion = gmPlySetMotion;
  e.launch = gmPlyLaunch;
  e.hopLaunch = gmPlyLaneSpring;
  e.dashPanelBoost = gmPlyDashPanel;
  e.capsuleClear = gmPlyWalkToPoint;
  e.revertForm = gmPlyRevertForm;
  e.catapultLoad = gmPlyCatapultLoad;
  e.catapultFire = gmPlyCatapultFire;
  e.pullIn = gmPlyPullIn;
  e.pullInRelease = gmPlyPullInRelease;
  e.catchBounce = gmPlyCatch;
  e.catcherHold = gmPlyCatcherHold;
  e.catcherSpin = gmPlyCatcherSpin;
  e.cannonEnter = gmPlyCannonEnter;
  e.cannonFire = gmPlyCannonFire;
  e.fluidHold = gmPlyFluidHold;
  e.fluidFloat = gmPlyFluidFloat;
  // The slot takes the player's work but the function takes its object. Null is passed on as null,
  // since forming a member's address from a null pointer is undefined.
  e.rebound = [](GM_PLY_WORK* ply) { gmPlyRebound(ply ? &ply->obj : nullptr); };
  e.jetCatch = gmPlyJetWallFloat;
  e.pulleyHang = gmPlyPulleyHang;
  e.holdStill = gmPlyHoldStill;
  e.waterSlide = gmPlyWaterSlide;
  e.bubbleBreathe = gmPlyBubbleBreathe;
  e.breathReset = gmPlyBreathe;
  e.gulpEffect = gmPlyGulpEffect;
  e.forceSpin = gmPlyForceRoll;
  e.wallEnter = gmPlyTubeEnter;
  e.wallRun = gmPlyTubeInside;
  e.wallLeave = gmPlyTubeExit;
  e.rollForce = gmPlyBowlRoll;
  e.rollForceSlow = gmPlyBowlRollSlow;
  e.rollLeave = gmPlyRollLeave;
  e.rollLeaveAir = gmPlyBowlLaunch;
  e.flipFacing = gmPlyFlipFacing;
  e.rotaryHop = gmPlyRotarySwitchJump;
  e.rideWheel = gmPlyGearRide;
  e.placeAt = gmPlyPlaceAt;
  e.cartExit = gmPlyCartRideEnd;
  e.cartBoard = gmPlyLorryBoard;
  e.cartThrow = gmPlyLorrySpring;
  e.cardRide = gmPlyCardRide;
  // The slot carries only the kind; the burst also wants a descriptor, so it gets a
  // value-initialised one that lives just for this call.
  e.particleBurst = [](int32_t kind) {
    KY_STREAK_DESC desc{};
    gmPlyParticleBurst(kind, &desc);
  };
  e.oilSlide = gmPlyOilSlide;
  e.slideSparks = [](GM_PLY_WORK* ply) { gmPlyEffReaction3(ply); };
  // Gimmicks land a player with the second argument fixed at 0; the slot offers no way to pass
  // another.
  e.land = [](GM_PLY_WORK* ply) { gmPlyLand(ply, 0); };
  e.sinkFormEnter = gmPlyEnterSlowMode;
  e.sinkFormLeave = gmPlyLeaveSlowMode;
  e.rockPush = gmPlyRockPush;
  e.rockRide = gmPlyRockRide;
  e.barHang = gmPlySandBranchThrow;
  e.kill = gmPlyKill;
  e.avalancheRide = gmPlyAvalancheBoard;
  e.snowBallPush = gmPlySnowBallPush;
  e.snowBallCatch = gmPlySnowBallRide;
  e.steamPush = gmPlySteamLaunch;
  e.seesawCatch = gmPlySeesawHold;
  e.seesawRelease = gmPlySeesawThrow;
  e.stickStrength = gmPlyStickStrength;
  e.pipeEnter = gmPlyPipeEnter;
  e.setLaunchSpeed = gmPlySetLaunchSpeed;
  e.pipeExit = gmPlyPipeExit;
  // One slot serves four player functions, chosen by the state number: 151 holds, 152 releases,
  // 153 rides and 154 carries. Another number does nothing, so a caller with a wrong state sees no
  // effect and gets no error.
  e.tornadoEnter = [](GM_PLY_WORK* p, GM_OBJ_WORK* t, int32_t state) {
    switch (state) {
      case 151: gmPlyTornadoHold(p, t); break;
      case 152: gmPlyTornadoRelease(p, t); break;
      case 153: gmPlyTornadoRide(p, t); break;
      case 154: gmPlyTornadoCarry(p, t); break;
      default: break;
    }
  };
  // Any nonzero `on` sets the tornado boxes and 0 ends them, so a caller that turns them on must
  // call again with 0.
  e.tornadoRam = [](GM_PLY_WORK* p, int32_t on) {
    if (on) gmPlySetTornadoBoxes(p);
    else gmPlyEndTornadoBoxes(p);
  };
  e.propellerRide = gmPlyPropellerHang;
  e.lightRingApproach = gmPlyLightRingJump;
  e.lightRingHold = gmPlyLightRingHold;
  e.lightRingTakeOver = gmPlyLightRingShot;
  return e;
}

// Returns the live table, not a copy: a reference kept across gmGmkPlySet shows the new entries.
const GM_GMK_PLY& gmGmkPly() { return gGmkPlyEntries; }

// Null slots fall back to the defaults, not to the entries in force before. If one call sets only
// `kill` and the next only `land`, `kill` is the default again after the second. An empty table
// restores all the defaults, which is how a test can undo its own entries.
void gmGmkPlySet(const GM_GMK_PLY& entries) {
  const GM_GMK_PLY d = gmGmkPlyDefaults();
  // Works on a copy, since the caller's table is const and may even be the live one that gmGmkPly
  // returned.
  GM_GMK_PLY e = entries;
  gmkPlyTake(e.changeState, d.changeState);
  gmkPlyTake(e.switchState, d.switchState);
  gmkPlyTake(e.stateExit, d.stateExit);
  gmkPlyTake(e.addRings, d.addRings);
  gmkPlyTake(e.addLife, d.addLife);
  gmkPlyTake(e.addScore, d.addScore);
  gmkPlyTake(e.giveShield, d.giveShield);
  gmkPlyTake(e.giveSpeedUp, d.giveSpeedUp);
  gmkPlyTake(e.giveInvincible, d.giveInvincible);
  gmkPlyTake(e.giveRings10, d.giveRings10);
  gmkPlyTake(e.coopGather, d.coopGather);
  gmkPlyTake(e.goalEnd, d.goalEnd);
  gmkPlyTake(e.clearPowerUps, d.clearPowerUps);
  gmkPlyTake(e.eventLock, d.eventLock);
  gmkPlyTake(e.springLaunch, d.springLaunch);
  gmkPlyTake(e.setMotion, d.setMotion);
  gmkPlyTake(e.launch, d.launch);
  gmkPlyTake(e.hopLaunch, d.hopLaunch);
  gmkPlyTake(e.dashPanelBoost, d.dashPanelBoost);
  gmkPlyTake(e.capsuleClear, d.capsuleClear);
  gmkPlyTake(e.revertForm, d.revertForm);
  gmkPlyTake(e.catapultLoad, d.catapultLoad);
  gmkPlyTake(e.catapultFire, d.catapultFire);
  gmkPlyTake(e.pullIn, d.pullIn);
  gmkPlyTake(e.pullInRelease, d.pullInRelease);
  gmkPlyTake(e.catchBounce, d.catchBounce);
  gmkPlyTake(e.catcherHold, d.catcherHold);
  gmkPlyTake(e.catcherSpin, d.catcherSpin);
  gmkPlyTake(e.cannonEnter, d.cannonEnter);
  gmkPlyTake(e.cannonFire, d.cannonFire);
  gmkPlyTake(e.fluidHold, d.fluidHold);
  gmkPlyTake(e.fluidFloat, d.fluidFloat);
  gmkPlyTake(e.rebound, d.rebound);
  gmkPlyTake(e.jetCatch, d.jetCatch);
  gmkPlyTake(e.pulleyHang, d.pulleyHang);
  gmkPlyTake(e.holdStill, d.holdStill);
  gmkPlyTake(e.waterSlide, d.waterSlide);
  gmkPlyTake(e.bubbleBreathe, d.bubbleBreathe);
  gmkPlyTake(e.breathReset, d.breathReset);
  gmkPlyTake(e.gulpEffect, d.gulpEffect);
  gmkPlyTake(e.forceSpin, d.forceSpin);
  gmkPlyTake(e.wallEnter, d.wallEnter);
  gmkPlyTake(e.wallRun, d.wallRun);
  gmkPlyTake(e.wallLeave, d.wallLeave);
  gmkPlyTake(e.placeAt, d.placeAt);
  gmkPlyTake(e.cartExit, d.cartExit);
  gmkPlyTake(e.cartBoard, d.cartBoard);
  gmkPlyTake(e.cartThrow, d.cartThrow);
  gmkPlyTake(e.cardRide, d.cardRide);
  gmkPlyTake(e.particleBurst, d.particleBurst);
  gmkPlyTake(e.rollForce, d.rollForce);
  gmkPlyTake(e.rollForceSlow, d.rollForceSlow);
  gmkPlyTake(e.rollLeave, d.rollLeave);
  gmkPlyTake(e.rollLeaveAir, d.rollLeaveAir);
  gmkPlyTake(e.flipFacing, d.flipFacing);
  gmkPlyTake(e.rotaryHop, d.rotaryHop);
  gmkPlyTake(e.rideWheel, d.rideWheel);
  gmkPlyTake(e.oilSlide, d.oilSlide);
  gmkPlyTake(e.slideSparks, d.slideSparks);
  gmkPlyTake(e.land, d.land);
  gmkPlyTake(e.sinkFormEnter, d.sinkFormEnter);
  gmkPlyTake(e.sinkFormLeave, d.sinkFormLeave);
  gmkPlyTake(e.rockPush, d.rockPush);
  gmkPlyTake(e.rockRide, d.rockRide);
  gmkPlyTake(e.barHang, d.barHang);
  gmkPlyTake(e.kill, d.kill);
  gmkPlyTake(e.avalancheRide, d.avalancheRide);
  gmkPlyTake(e.snowBallPush, d.snowBallPush);
  gmkPlyTake(e.snowBallCatch, d.snowBallCatch);
  gmkPlyTake(e.steamPush, d.steamPush);
  gmkPlyTake(e.seesawCatch, d.seesawCatch);
  gmkPlyTake(e.seesawRelease, d.seesawRelease);
  gmkPlyTake(e.stickStrength, d.stickStrength);
  gmkPlyTake(e.pipeEnter, d.pipeEnter);
  gmkPlyTake(e.setLaunchSpeed, d.setLaunchSpeed);
  gmkPlyTake(e.pipeExit, d.pipeExit);
  gmkPlyTake(e.tornadoEnter, d.tornadoEnter);
  gmkPlyTake(e.tornadoRam, d.tornadoRam);
  gmkPlyTake(e.propellerRide, d.propellerRide);
  gmkPlyTake(e.lightRingApproach, d.lightRingApproach);
  gmkPlyTake(e.lightRingHold, d.lightRingHold);
  gmkPlyTake(e.lightRingTakeOver, d.lightRingTakeOver);
  // Stored only once each null slot has been filled, so the live table never holds a half-filled
  // set on this thread.
  gGmkPlyEntries = e;
}
