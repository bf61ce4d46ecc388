/*
 * Switches a player between form variants and keeps the tables, parameters, look, collision boxes
 * and music in step with the form. The variant is worked out from the status and extra bits, then
 * handed to formApply, which the form changes here share. gmPlySuperDrain counts rings down and
 * ends the super form through gmPlyRevertKeepMotion, which wraps gmPlyRevertForm in a motion
 * snapshot and its restore. The cart ride comes as a pair: what the start swaps in for callbacks,
 * map box and probes, the end takes out again.
 */
#include "game/player/moves/gmPlyForms.h"

#include <cfloat>
#include <cstring>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/manager/scenery/gmLight.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"
#include "game/player/moves/gmPlyCartStates.h"

namespace {

constexpr uint32_t kFormExSlowMode = 0x40000;
constexpr uint32_t kFormMdOnCart = 0x40000000;
constexpr uint32_t kFormAcCartRaised = 0x20000000;
constexpr uint32_t kFormMoveSlopeWhenMoving = 0x40000;
constexpr uint32_t kFormMoveCartStand = 0x400000;
constexpr uint32_t kFormMdCoopHeld = 0x40000;
// Copied whole into mapProbe on mounting, and replaced by kFormStdProbes on dismounting. Both
// tables must keep the length of that array, since the copies take their size from the table.
constexpr uint8_t kFormCartProbes[kGmObjMapProbes] = {3, 4, 3, 4, 3, 4, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3};
// The object layer's defaults, which the player has outside the cart.
constexpr uint8_t kFormStdProbes[kGmObjMapProbes] = {2, 4, 2, 4, 2, 4, 2, 4, 1, 1, 1, 1, 1, 1, 2, 2};

// The online partner of stages below 28 has a form of its own.
bool formOnlinePartner(const GM_PLY_WORK* p) {
  return p->kind == 1 && !gmStageIsCampaign(gmStageNo) && (gmGameFlags & kGmGfOnline);
}

// gmPlyLoadParams is given only the player, so the form and both tables are stored before it runs.
void formApply(GM_PLY_WORK* p, int32_t form) {
  p->form = form;
  p->stateTbl = gmPlyStateTable(p->kind, form);
  p->attrTbl = gmPlyAttrTable(p->kind, form);
  gmPlyLoadParams(p);
}

}  // namespace

void gmPlyTransformSuper(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyStateReset(p);
  if (p->mode & kFormMdOnCart) {
    p->action |= kFormAcCartRaised;
    o.pos.z = -8.0f;
  }
  int32_t form = kGmPlyFormSuper;
  // The order sets the precedence: riding wins over the cart and the cart over the slow mode. A
  // player in a cart during slow mode gets the cart's super form.
  if (p->status & kGmPlyStRidingA) form = kGmPlyFormRidingSuper;
  else if (p->status & kGmPlyStCart) form = kGmPlyFormCartSuper;
  else if (p->extra & kFormExSlowMode) form = kGmPlyFormSlowSuper;
  p->status |= kGmPlyStSuper;
  // Stored ahead of formApply because gmPlySetLook runs first and receives only the player and a
  // look number.
  p->form = form;
  gmPlySetLook(p, 1);
  formApply(p, form);
  o.flags |= kGmObjDefeated;
  o.moveFlags = (o.moveFlags & ~0x8fu) | 0x10u;
  gmPlyEffSuperAura(p);
  gmPlyEffSuperAuraStand(p);
  // FLT_MAX is too large for a frame's decrement to change it, so gmPlySuperDrain takes no ring
  // until a real count is written here.
  p->superDrainTimer = FLT_MAX;
  p->superValue[0] = p->superValue[1] = 0.0f;
  gmStageFlags |= kGmPlyStageSuperActive;
  gsSndPlayCue(o.cue, "Transform", 0);
  // Only slot 0 switches the music, and stage 25 keeps the music it has.
  if (p->slot == 0 && gmStageNo != 25) gmSoundStartSuper();
}

void gmPlyRevertForm(GM_PLY_WORK* p) {
  int32_t form = kGmPlyFormNormal;
  if (p->status & kGmPlyStCart) form = kGmPlyFormCart;
  else if (p->extra & kFormExSlowMode) form = kGmPlyFormSlow;
  // Cleared before the look and the tables change, so nothing called from here on still finds the
  // player marked as super.
  p->status &= ~kGmPlyStSuper;
  p->form = form;
  gmPlySetLook(p, 0);
  formApply(p, form);
  gmPlyEffRevert(p);
  gmPlyLightReapply();
  gmEnvApplyPlayer(&p->obj, p->models);
  if (p->slot != 0) return;
  // Invincibility that is still running takes over the music. If its tune is already flagged as
  // playing, the condition fails and the branch below can still stop the super tune.
  if (p->invincibleTimer != 0.0f && !(gmMusicState & kGmMusicOver0Invincible)) gmSoundStartInvincible();
  else if (gmMusicState & kGmMusicOver0Super) gmSoundStopSuper();
}

void gmPlyRevertKeepMotion(GM_PLY_WORK* p) {
  GM_PLY_MOTION_SNAPSHOT snap{};
  // Taken before the revert, because the form change replaces the tables and may disturb the
  // running motion.
  gmPlyMotionSnapshot(&snap, p);
  gmPlyRevertForm(p);
  // The kGmMoveNoMoveCb flag counts as airborne even when the ground test succeeds. State 139 is
  // exempt from the switch to motion 42 and gets its old motion back.
  const bool aloft = !gmPlyOnGround(p) || (p->obj.moveFlags & kGmMoveNoMoveCb);
  if (aloft && (p->motion == 21 || p->motion == 22) && p->state != 139) {
    gmPlySetMotion(p, 42);
    p->obj.dispFlags |= kGmDispLoop;
  } else {
    gmPlyRestoreMotion(&snap, p);
  }
}

// Each test can only refuse, so all of them must pass: 49 rings refuse and 50 allow. A null player
// or a kind other than 0 is turned away first, before other fields are read.
int gmPlyCanTransform(GM_PLY_WORK* p) {
  if (!p || p->kind != 0) return 0;
  if (gmStageFlags & kGmPlyStageNoTransform) return 0;
  if (p->status & (kGmPlyStGoalRun | kGmPlyStCarried)) return 0;
  if (p->carryFlightTimer > 0.0f || p->linkCooldown > 0.0f) return 0;
  if (gmGameFlags & kGmGfSpecial) return 0;
  if (!(gmGameFlags & kGmPlyGameSuperAllowed)) return 0;
  if (gmRingCount < 50) return 0;
  return (p->status & kGmPlyStSuper) ? 0 : 1;
}

void gmPlySuperDrain(GM_PLY_WORK* p) {
  if (!(p->status & kGmPlyStSuper)) return;
  p->superDrainTimer = gmTimerDec(p->superDrainTimer);
  if (p->superDrainTimer != 0.0f) return;
  const int16_t before = gmRingCount;
  // The last ring and the form go together: from 3 rings, successive drains leave 2, then 1, then
  // 0 with the revert. Counts already at zero or below are set to 0 and revert as well. The timer
  // isn't restarted on this path, since the cleared super status ends later calls at the top.
  if (before <= 1) {
    gmRingCount = 0;
    gmPlyRevertKeepMotion(p);
    return;
  }
  gmRingCount = int16_t(before - 1);
  p->superDrainTimer = kGmPlySuperDrainFrames;
}

void gmPlySpecialStageSetup(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags = (o.moveFlags & ~kFormMoveSlopeWhenMoving) | 0x22100u;
  // Passing the current form changes no variant; it fetches the tables and loads the parameters
  // afresh.
  formApply(p, p->form);
  gmPlySetMotion(p, 39);
  o.dispFlags |= kGmDispLoop;
}

void gmPlyEnterSlowMode(GM_PLY_WORK* p) {
  // An online partner takes the super variant of the slow form even without the super status.
  const bool slowSuper = (p->status & kGmPlyStSuper) || formOnlinePartner(p);
  p->extra |= kFormExSlowMode;
  formApply(p, slowSuper ? kGmPlyFormSlowSuper : kGmPlyFormSlow);
}

void gmPlyLeaveSlowMode(GM_PLY_WORK* p) {
  int32_t form = kGmPlyFormNormal;
  // Super status is checked before the partner case, so a partner that is super returns to the
  // super form and not to its own one.
  if (p->status & kGmPlyStSuper) form = kGmPlyFormSuper;
  else if (formOnlinePartner(p)) form = kGmPlyFormOnlinePartner;
  p->extra &= ~kFormExSlowMode;
  formApply(p, form);
}

void gmPlySetOnlinePartnerForm(GM_PLY_WORK* p) { formApply(p, kGmPlyFormOnlinePartner); }

void gmPlyCartRideStart(GM_OBJ_WORK* cart, GM_PLY_WORK* p, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (!cart || !p) return;
  GM_OBJ_WORK& o = p->obj;
  p->form = (p->status & kGmPlyStSuper) ? kGmPlyFormCartSuper : kGmPlyFormCart;
  o.moveFlags &= ~kFormMoveSlopeWhenMoving;
  p->extra &= ~kGmPlyExCartLeft;
  p->mode |= kFormMdOnCart;
  p->status |= kGmPlyStCart;
  p->cart = gmObjHandle(cart);
  o.collide = gmPlyCartCollide;
  o.mapCollide = gmPlyCartMapCollide;
  qxMatrixIdentity(&p->cartMatrix);
  o.pos = cart->pos;
  o.angle[2] = 0;
  gmPlyLand(p, 0);
  o.moveFlags |= kFormMoveCartStand | kGmMoveGround;
  formApply(p, p->form);
  gmObjSetMapBox(&o, x0, y0, x1, y1);
  std::memcpy(o.mapProbe, kFormCartProbes, sizeof(kFormCartProbes));
  // With y1 at 13 the touch box runs from -19 to 13, the same height as on foot, while the body
  // box sits 16 higher, from -35 to -3.
  gmPlyBoxExtent(&p->box[kGmPlyBoxTouch], -8, 8, int16_t(y1 - 32), y1);
  gmPlyBoxExtent(&p->box[kGmPlyBoxBody], -8, 8, int16_t(y1 - 48), int16_t(y1 - 16));
  gmPlyBoxExtent(&p->box[kGmPlyBoxAttack], -16, 16, int16_t(y1 - 48), int16_t(y1 - 16));
  p->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
  if (gmPlyFacingLeft(p)) gmPlyFlipFacing(p);
  // The state is read before gmPlyChangeState overwrites it; a player who was in state 111 goes on
  // to the lorry idle after state 0 has been set up.
  const int32_t before = p->state;
  gmPlyChangeState(p, 0);
  if (before == 111) gmPlyLorryIdle(p);
}

void gmPlyCartRideEnd(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  p->form = (p->status & kGmPlyStSuper) ? kGmPlyFormSuper : kGmPlyFormNormal;
  o.moveFlags |= kFormMoveSlopeWhenMoving;
  p->mode &= ~kFormMdOnCart;
  p->status &= ~kGmPlyStCart;
  o.angle[2] = 0;
  o.collide = nullptr;
  o.mapCollide = nullptr;
  formApply(p, p->form);
  // Puts back fixed on-foot values rather than ones saved at mounting, so a change to the player's
  // normal box has to be made here too.
  gmObjSetMapBox(&o, -6, -12, 6, 13);
  std::memcpy(o.mapProbe, kFormStdProbes, sizeof(kFormStdProbes));
  gmPlyBoxExtent(&p->box[kGmPlyBoxTouch], -8, 8, -19, 13);
  gmPlyBoxExtent(&p->box[kGmPlyBoxBody], -8, 8, -19, 13);
  gmPlyAttackBoxOff(p);
  o.moveAngle = 0;
  // This is a global rather than a field of the player, so one player's dismount resets it for
  // everyone.
  gmPlyCartGravity = 0;
}

void gmPlyClearPowerUps(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStSuper) gmPlyRevertKeepMotion(p);
  // Must run before the timer is zeroed: a player hidden at that moment would otherwise stay
  // hidden, with no running timer left to show that the flag needs clearing. A carried player
  // keeps its flag.
  if (p->hurtTimer != 0.0f && !(p->status & kGmPlyStCarried)) p->obj.dispFlags &= ~kGmDispHidden;
  p->hurtTimer = 0.0f;
  p->invincibleTimer = 0.0f;
  p->box[kGmPlyBoxBody].resistance = 255;
  if (p->mode & kFormMdOnCart) gmPlyBoxExtent(&p->box[kGmPlyBoxTouch], 0, 16, -37, -5);
  if (p->mode & kGmPlyMdCoopHold) {
    // The held player is the other one when slot 0 is cleaned up, and the player itself for any
    // other slot. There may be no other player, hence the null test.
    GM_PLY_WORK* held = p->slot == 0 ? gmPlyOtherPlayer(p) : p;
    if (held) held->mode |= kFormMdCoopHeld;
  }
  // From here on gmPlyEnterFlyTurn ignores turn requests, because it tests this bit through
  // flyOutOfPlay.
  p->status |= kGmPlyStActDone;
}

// Flag and value change together: gmPlyFlightPhysics checks the flag and then reads pushValue.
// When switching off, the value passed in is ignored and zero is stored.
void gmPlySetPush(GM_PLY_WORK* p, float value, int on) {
  if (on) {
    p->status |= kGmPlyStPush;
    p->pushValue = value;
  } else {
    p->status &= ~kGmPlyStPush;
    p->pushValue = 0.0f;
  }
}

void gmPlyLightReapply() {
  if (gmStageIsCampaign(gmStageNo)) {
    gmLightSet(6);
  } else {
    gmLightSet(2);
    gmLightSet(3);
  }
}
