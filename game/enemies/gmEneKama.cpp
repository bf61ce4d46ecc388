/*
 * Drives the walker and its two blades, which are separate objects tied to it by handles; main2
 * holds the current state of each. The Kama walks and turns until the player is near in front,
 * then attacks, throws and waits. From there it alternates between waiting and pace turns until a
 * near player sets off the warning and the blast. The link runs both ways: kamaThrow raises
 * throwFlag, which bladeHeld reads, and bladeFly raises bladeDone, which kamaWait reads. The
 * Kama's states reuse count as their one timer.
 */
#include "game/enemies/gmEneKama.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace {

constexpr int32_t kKamaNearDistSq = 0x3100;  // 112 x 112
constexpr float kKamaWalk = 0.5f;
constexpr int32_t kKamaWarnFrames = 180;
constexpr int32_t kKamaBlownFrames = 180;
constexpr int32_t kKamaNodeRight = 9;
constexpr int32_t kKamaNodeLeft = 6;
constexpr float kBladeSpeed = 1.75f;
constexpr float kBladeClamp = 724.0f;
constexpr int32_t kBladeFlyFrames = 120;
constexpr int32_t kBladeTurn = 182;
constexpr int32_t kBladeSpin = 2730;
constexpr float kBladeDropGravity = 0.2f;
constexpr uint32_t kKamaNoLockOn = 0x8000;

struct KamaFlash {
  float strength, duration;
};
// The warning: all red, ever brighter and quicker.
constexpr KamaFlash kKamaFlash[28] = {
    {0.02f, 30}, {0.8f, 4}, {0.05f, 30}, {0.8f, 4}, {0.1f, 20}, {0.8f, 4}, {0.15f, 20}, {0.8f, 4},
    {0.15f, 10}, {0.8f, 4}, {0.2f, 10},  {0.8f, 4}, {0.3f, 5},  {0.9f, 4}, {0.3f, 5},   {0.9f, 4},
    {0.3f, 5},   {0.9f, 4}, {0.3f, 5},   {0.9f, 4}, {0.4f, 2},  {1.0f, 4}, {0.4f, 2},   {1.0f, 4},
    {0.4f, 2},   {1.0f, 4}, {0.4f, 2},   {1.0f, 4}};
constexpr float kKamaRed[3] = {1.0f, 0.0f, 0.0f};

GM_ENE_KAMA* kama(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_KAMA*>(o); }
GM_ENE_KAMA_BLADE* blade(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_KAMA_BLADE*>(o); }

// Compared bit for bit as integers. Equal limits mean a Kama that stands still: kamaWalkEnter
// gives it no speed and kamaWalk starts no turn.
bool kamaLimitsEqual(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].i == o->word[kGmEneSecondTimer].i; }
// Upside down on a ceiling (display flag 0x2) the facing reads reversed.
bool kamaLooksLeft(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) != ((o->dispFlags & kGmDispMirrorY) != 0); }
// A player at exactly the same x is in front of neither facing, and without a player the answer is
// false.
bool kamaInFront(GM_OBJ_WORK* o) {
  const GM_OBJ_WORK* p = gmEnePlayer();
  return p && (kamaLooksLeft(o) ? p->pos.x < o->pos.x : p->pos.x > o->pos.x);
}
bool kamaNear(GM_OBJ_WORK* o) { return gmEneDistSqToPlayer(o) <= kKamaNearDistSq; }
float kamaSpeed(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) ? -kKamaWalk : kKamaWalk; }
int kamaStep(GM_OBJ_WORK* o) { return gmEneSwimStep(o, kGmEneSwimKama, kama(o)->accel, kama(o)->brake); }
void kamaFade(GM_OBJ_WORK* o, float step) {
  if (o->model) o->model->blendStep = step;
}

void kamaWalk(GM_OBJ_WORK* o);
void kamaTurn(GM_OBJ_WORK* o);
void kamaAttack(GM_OBJ_WORK* o);
void kamaThrow(GM_OBJ_WORK* o);
void kamaWait(GM_OBJ_WORK* o);
void kamaPaceTurn(GM_OBJ_WORK* o);
void kamaWarn(GM_OBJ_WORK* o);
void kamaBlown(GM_OBJ_WORK* o);

void kamaWalkEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(7, 6, o);
  o->dispFlags |= kGmDispLoop;
  o->moveFlags &= ~0x4u;
  o->speed.x = kamaSpeed(o);
  if (kamaLimitsEqual(o)) {
    o->speed.x = 0.0f;
    gmEneSetMotionByFacing(9, 8, o);
    o->dispFlags |= kGmDispLoop;
  }
  o->main2 = kamaWalk;
}

void kamaWalk(GM_OBJ_WORK* o) {
  if (kamaInFront(o) && kamaNear(o)) {
    GM_ENE_KAMA* k = kama(o);
    gmEneSetMotionByFacing(3, 2, o);
    o->speed.x = 0.0f;
    o->moveFlags &= ~0x4u;
    // The delay starts to run only once the motion set above has ended; see kamaAttack.
    k->count = k->throwDelay;
    o->main2 = kamaAttack;
    return;
  }
  // On the ceiling the pull is applied by hand: the gravity flag is off, and while the Kama has no
  // contact its upward speed grows by the gravity on each call.
  if (o->dispFlags & kGmDispMirrorY) {
    o->moveFlags &= ~kGmMoveGravity;
    if (!(o->moveFlags & kGmMoveGround)) o->speed.y -= o->gravity;
  }
  if (!kamaLimitsEqual(o) && kamaStep(o)) {
    kamaFade(o, 0.1f);
    gmEneBlendMotion(o, gmEneFacesLeft(o) ? 5 : 4, false);
    o->speed.x = 0.0f;
    o->main2 = kamaTurn;
  }
}

void kamaTurn(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  kamaFade(o, 1.0f);
  kamaStep(o);
  kamaWalkEnter(o);
}

void kamaAttack(GM_OBJ_WORK* o) {
  GM_ENE_KAMA* k = kama(o);
  if (!gmEneMotionEnded(o)) return;
  if (k->count > 0) {
    --k->count;
    return;
  }
  gmEneSetMotionByFacing(1, 0, o);
  // Seven calls of kamaThrow count down and the eighth sets throwFlag.
  k->count = 7;
  o->main2 = kamaThrow;
}

void kamaThrow(GM_OBJ_WORK* o) {
  GM_ENE_KAMA* k = kama(o);
  if (k->count > 0) {
    --k->count;
    return;
  }
  // Both blades poll this in bladeHeld. It is not lowered again and no later state leads back to
  // the walk, so a Kama throws once.
  k->throwFlag = 1;
  o->main2 = kamaWait;
}

void kamaWarnEnter(GM_OBJ_WORK* o) {
  GM_ENE_KAMA* k = kama(o);
  o->speed.x = 0.0f;
  // kamaWait may have left the motion at double speed.
  if (o->model) o->model->motionSpeed[0] = 1.0f;
  gmObjResetFlash(o);
  o->dispFlags |= kGmDispRenderState;
  k->colorIndex = 0;
  k->colorTime = 0.0f;
  kamaFade(o, 0.125f);
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? 11 : 10, true);
  k->count = kKamaWarnFrames;
  o->main2 = kamaWarn;
}

// A blade that is killed in flight (or never spawned) never reports that it
// has dropped; with neither blade left there is nothing more to wait for.
bool kamaBladesLeft(const GM_ENE_KAMA* k) {
  for (GM_OBJ_HANDLE h : k->blades) {
    const GM_OBJ_WORK* b = gmObjGet(h);
    if (b && !(b->flags & (kGmObjKill | kGmObjKillNext))) return true;
  }
  return false;
}

void kamaWait(GM_OBJ_WORK* o) {
  GM_ENE_KAMA* k = kama(o);
  // Whichever blade drops first raises bladeDone, so the wait does not need both to finish.
  if (!k->bladeDone && kamaBladesLeft(k)) return;
  if (k->count > 0) {
    --k->count;
    return;
  }
  // Only the distance counts here, not the facing.
  if (kamaNear(o)) {
    kamaWarnEnter(o);
    return;
  }
  if (o->model) o->model->motionSpeed[0] = 2.0f;
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? 5 : 4, false);
  o->moveFlags &= ~0x4u;
  o->speed.x = 0.0f;
  // 15 frames, or a random 10 to 29, counted down in kamaWait once the turn has ended.
  k->count = k->fixedPace ? 15 : 10 + int32_t(gmRand() % 20);
  o->main2 = kamaPaceTurn;
}

// Pacing after the throw: the Kama walks on past its limits until the
// countdown ends.
void kamaPaceTurn(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  kamaStep(o);
  gmEneSetMotionByFacing(7, 6, o);
  o->dispFlags |= kGmDispLoop;
  o->speed.x = kamaSpeed(o);
  o->main2 = kamaWait;
}

// The table's entries add up to 204 frames, more than the 180 of the warning, so at a time step of
// 1 it does not wrap.
void kamaFlashStep(GM_OBJ_WORK* o) {
  GM_ENE_KAMA* k = kama(o);
  k->colorTime += gmObjSys.timeStep;
  // The remainder carries over, so a long step can pass several entries: 35 on the clock uses up
  // the first two (30 and 4) and leaves 1 in the third.
  while (kKamaFlash[k->colorIndex].duration <= k->colorTime) {
    k->colorTime -= kKamaFlash[k->colorIndex].duration;
    k->colorIndex = (k->colorIndex + 1) % 28;
  }
  gmObjSetFlashColor(kKamaRed, o, kKamaFlash[k->colorIndex].strength, 0.0f, 10000.0f);
}

void kamaWarn(GM_OBJ_WORK* o) {
  GM_ENE_KAMA* k = kama(o);
  kamaFlashStep(o);
  if (--k->count > 0) return;
  GM_STAGE_OBJ_WORK* so = &k->e.so;
  if (GM_EFF_WORK* eff = gmEffSpawn(9, o)) {
    gmEffSetOffset(eff, 0.0f, (o->dispFlags & kGmDispMirrorY) ? 20.0f : -20.0f, 0.0f);
  }
  so->stageFlags |= kGmStageObjGone;
  gsSndPlayCue(o->cue, "Boss2_03", 0);
  o->dispFlags |= kGmDispHidden;
  // The blast box is short-lived: the first kamaBlown call switches it off, and the hidden object
  // then lives on until its 180 calls are over.
  gmEneBoxOn(o, kGmEneBoxAttack, -30, -30, 30, 10);
  if (const auto fn = gmStageHooks().gmkSpawnAnimal) fn(o, 0.0f, 0.0f, 0.0f, 0);
  gmEneBoxActive(o, kGmEneBoxBody, false);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  k->count = kKamaBlownFrames;
  o->main2 = kamaBlown;
}

void kamaBlown(GM_OBJ_WORK* o) {
  GM_ENE_KAMA* k = kama(o);
  gmEneBoxActive(o, kGmEneBoxAttack, false);
  if (--k->count <= 0) o->flags |= kGmObjKillNext;
}

// --- blades ---

void bladeHeld(GM_OBJ_WORK* o);
void bladeFly(GM_OBJ_WORK* o);
// Nothing to do: the fall rests on the gravity flag and value that bladeFall set.
void bladeDrop(GM_OBJ_WORK*) {}

// Only the sideways speed is stopped, so a vertical speed from the flight carries into the fall.
// Also the way out for a held blade whose Kama is gone.
void bladeFall(GM_OBJ_WORK* o) {
  o->moveFlags |= kGmMoveGravity;
  o->gravity = kBladeDropGravity;
  o->speed.x = 0.0f;
  o->main2 = bladeDrop;
}

void bladeFlyEnter(GM_OBJ_WORK* o, GM_OBJ_WORK* parent) {
  GM_ENE_KAMA_BLADE* b = blade(o);
  const GM_OBJ_WORK* p = gmEnePlayer();
  o->speed.x = o->speed.y = 0.0f;
  if (p) {
    // Each axis is clamped by itself before the direction is taken, which can bend the aim at a
    // far player: 1448 across and 724 down become 724 and 724, a plain diagonal.
    const float dx = std::clamp(p->pos.x - o->pos.x, -kBladeClamp, kBladeClamp);
    const float dy = std::clamp(p->pos.y - o->pos.y, -kBladeClamp, kBladeClamp);
    const float len = std::sqrt(dx * dx + dy * dy);
    // Guards the division. With no player, or one at the same point, the speed stays 0, and as
    // bladeFly only turns the speed, the blade hangs there until it drops.
    if (len > 0.0f) {
      o->speed.x = kBladeSpeed * dx / len;
      o->speed.y = kBladeSpeed * dy / len;
    }
  }
  b->count = kBladeFlyFrames;
  o->dispFlags = (o->dispFlags & ~kGmDispMirrorY) | (parent->dispFlags & kGmDispMirrorY);
  b->spinStep = gmEneFacesLeft(parent) ? -kBladeSpin : kBladeSpin;
  gmEneBoxOn(o, kGmEneBoxAttack, -8, -8, 8, 8);
  // From now on the blade may outlive its Kama; gmEneKamaBladeCreate clears this flag for the time
  // in the hand.
  o->flags |= kGmObjKeepOnParentKill;
  o->pos.z = gmDepthLayer(4);
  gsSndPlayCue(parent->cue, "Kama", 0);
  o->main2 = bladeFly;
}

void bladeHeld(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* parent = gmObjGet(o->parent);
  if (!parent) {
    bladeFall(o);
    return;
  }
  const int32_t node = blade(o)->hand ? kKamaNodeRight : kKamaNodeLeft;
  // Until the Kama's model was first posed, its hands are nowhere.
  if (!gmEneNodeKnown(parent, node)) return;
  const GM_VEC3 n = gmEneNodePos(parent, node);
  o->pos.x = n.x;
  o->pos.y = n.y;
  // The blade turns with the hand: the hand's rotation is the model's extra one.
  if (o->model) gmMatRotationOnly(gmSnmNode(&kama(parent)->snm, node), &o->model->postMatrix);
  o->dispFlags |= kGmDispPostMatrix;
  // Tested after the position was copied, so the flight starts and aims from where the hand is
  // now.
  if (kama(parent)->throwFlag) bladeFlyEnter(o, parent);
}

void bladeFly(GM_OBJ_WORK* o) {
  GM_ENE_KAMA_BLADE* b = blade(o);
  b->spin += b->spinStep;
  // The offset, (-10, 0) or mirrored (10, 10), is turned along with the spin, so the model swings
  // about the object's position.
  const float ox = (o->dispFlags & kGmDispMirrorY) ? 10.0f : -10.0f;
  const float oy = (o->dispFlags & kGmDispMirrorY) ? 10.0f : 0.0f;
  const float s = qxSinAngle(b->spin), c = qxCosAngle(b->spin);
  o->drawOffset.x = ox * c - oy * s;
  o->drawOffset.y = ox * s + oy * c;
  // spin is never wrapped and reaches 327600 after 120 steps of 2730; the cast brings it into 16
  // bits.
  o->angle[2] = uint16_t(b->spin);
  if (b->count > 0) {
    float ux = o->speed.x / kBladeSpeed, uy = o->speed.y / kBladeSpeed;
    float tx = 0.0f, ty = 0.0f;
    if (const GM_OBJ_WORK* p = gmEnePlayer()) {
      tx = p->pos.x - o->pos.x;
      ty = p->pos.y - o->pos.y;
      const float len = std::sqrt(tx * tx + ty * ty);
      if (len > 0.0f) {
        tx /= len;
        ty /= len;
      }
    }
    // The sign tells on which side the player lies. Flying along (1, 0) with the player at (0, 1)
    // gives -1, hence a positive turn towards growing y. A result of 0, dead ahead or without a
    // player, still turns the negative way.
    const float cross = tx * uy - ty * ux;
    const int32_t a = cross < 0.0f ? kBladeTurn : -kBladeTurn;
    const float sa = qxSinAngle(a), ca = qxCosAngle(a);
    // The new x goes into the y line, as the blade always turned.
    const float nx = ux * ca - uy * sa;
    const float ny = uy * ca + nx * sa;
    ux = nx;
    uy = ny;
    o->speed.x = kBladeSpeed * ux;
    o->speed.y = kBladeSpeed * uy;
    if (--b->count > 0) return;
  }
  bladeFall(o);
  // Lets kamaWait go on; if the Kama is gone there is nobody to tell.
  if (GM_OBJ_WORK* parent = gmObjGet(o->parent)) kama(parent)->bladeDone = 1;
}

const GM_ENE_STATE_NAME kKamaStates[] = {
    {kamaWalk, "KamaWalk"},   {kamaTurn, "KamaTurn"},         {kamaAttack, "KamaAttack"}, {kamaThrow, "KamaThrow"},
    {kamaWait, "KamaWait"},   {kamaPaceTurn, "KamaPaceTurn"}, {kamaWarn, "KamaWarn"},     {kamaBlown, "KamaBlown"},
    {bladeHeld, "BladeHeld"}, {bladeFly, "BladeFly"},         {bladeDrop, "BladeDrop"}};

void kamaBodyBoxes(GM_ENE_WORK* e) {
  gmHitBoxInit(&e->so.box[kGmEneBoxAttack], -11, -24, 11, 0);
  gmHitBoxInit(&e->so.box[kGmEneBoxBody], -19, -32, 19, 0);
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -19, -32, 19, 0);
}

}  // namespace

GM_OBJ_WORK* gmEneKamaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kKamaStates, int32_t(sizeof(kKamaStates) / sizeof(kKamaStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_KAMA), {kGmEneKamaMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_KAMA* k = kama(o);
  k->accel = 0.025f;
  k->brake = 5.0f;
  kamaBodyBoxes(e);
  gmEneBoxActive(o, kGmEneBoxAttack, true);
  gmEneBoxActive(o, kGmEneBoxBody, true);
  gmEneWalker(o, -4, -8, 4, 0);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  const uint16_t flags = p.flags;
  gmEneFacingAndLimits(o, p, x);
  // The facing is flipped because kamaLooksLeft reads it reversed under the mirror flag: placed
  // facing left, the Kama now stores right and still looks left. This must follow
  // gmEneFacingAndLimits, which sets the facing.
  if (flags & 0x2) {
    o->moveFlags &= ~(kGmMoveGravity | kGmMoveNoMap);
    o->angle[2] = 0x7FFF;
    o->dispFlags |= kGmDispMirrorY;
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  }
  // The bits add up: 0x4 with 0x10 gives 40 frames, all three give 60.
  k->throwDelay = ((flags & 0x4) ? 10 : 0) + ((flags & 0x8) ? 20 : 0) + ((flags & 0x10) ? 30 : 0);
  k->fixedPace = (flags & 0x20) ? 1 : 0;
  gmEneSnmInit(o, &k->snm, 32);
  gmEneNodePos(o, kKamaNodeRight);
  gmEneNodePos(o, kKamaNodeLeft);
  gmObjSoundRenew(o);
  kamaWalkEnter(o);
  const uint8_t none[4] = {0, 0, 0, 0};
  int i = 0;
  for (uint16_t type : {kGmEneKamaBladeRight, kGmEneKamaBladeLeft}) {
    GM_OBJ_WORK* b = gmEvtSpawnObj(type, o->pos.x, o->pos.y, 0, none, 0);
    // Without its parent handle, bladeHeld would let the blade fall on its first call.
    if (b) b->parent = gmObjHandle(o);
    k->blades[i++] = gmObjHandle(b);
  }
  return o;
}

GM_OBJ_WORK* gmEneKamaBladeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint16_t type = rec ? rec->type : kGmEneKamaBladeRight;
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_KAMA_BLADE),
                                   {kGmEneKamaMotionSlot, type == kGmEneKamaBladeRight ? 1 : 2});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_KAMA_BLADE* b = blade(o);
  b->hand = type == kGmEneKamaBladeRight ? 1 : 0;
  e->so.stageFlags |= kKamaNoLockOn;
  o->dispFlags |= kGmDispNoFacing;
  kamaBodyBoxes(e);
  o->drawOffset = GM_VEC3{0.0f, 0.0f, 0.0f};
  b->spin = 0;
  o->angle[2] = 0;
  o->flags &= ~kGmObjKeepOnParentKill;
  o->main2 = bladeHeld;
  return o;
}
