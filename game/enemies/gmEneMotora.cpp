/*
 * Patrols by switching main2 between two states: motoraDrive moves until the shared swim step
 * reports a turn, then motoraTurn plays the turn motion, flips the facing and goes back through
 * motoraDriveEnter. gmEneMotoraCreate must set limits and facing before the first enter.
 */
#include "game/enemies/gmEneMotora.h"

#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"

namespace {

// The Motora keeps its limits as floats (low in the second timer, high in
// the kind flags), unlike the integer limits of the other patrols.
float motoraLow(GM_OBJ_WORK* o) { return o->word[kGmEneSecondTimer].f; }
float motoraHigh(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].f; }

GM_ENE_MOTORA* motora(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_MOTORA*>(o); }

void motoraDrive(GM_OBJ_WORK* o);
void motoraTurn(GM_OBJ_WORK* o);

int motoraStep(GM_OBJ_WORK* o) {
  GM_ENE_MOTORA* m = motora(o);
  return gmEneSwimStepBy(o, kGmEneSwimMotora, m->accel, m->brake, motoraLow(o), motoraHigh(o));
}

void motoraDriveEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(2, 1, o);
  o->dispFlags |= kGmDispLoop;
  o->moveFlags &= ~0x4u;
  o->speed.x = gmEneFacesLeft(o) ? -0.5f : 0.5f;
  o->main2 = motoraDrive;
}

void motoraDrive(GM_OBJ_WORK* o) {
  if (!motoraStep(o)) return;
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? 4 : 3, false);
  o->main2 = motoraTurn;
}

void motoraTurn(GM_OBJ_WORK* o) {
  // The step keeps running during the turn motion so the speed goes on easing; its result is
  // ignored because the turn is already under way.
  motoraStep(o);
  if (gmEneMotionEnded(o)) {
    // Flipped only once the motion has ended, and before motoraDriveEnter, which takes motion and
    // speed sign from the facing.
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
    motoraDriveEnter(o);
  }
}

const GM_ENE_STATE_NAME kMotoraStates[] = {{motoraDrive, "MotoraDrive"}, {motoraTurn, "MotoraTurn"}};

}  // namespace

GM_OBJ_WORK* gmEneMotoraCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kMotoraStates, 2);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_MOTORA), {kGmEneMotoraMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_MOTORA* m = motora(o);
  m->accel = 0.025f;
  m->brake = 5.0f;
  gmEneBoxesStd(o, 11, -24, 0, 19, -32, 0);
  gmEneWalker(o, -4, -8, 4, -2);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  gmEneSetFacesLeft(o, !(p.flags & 0x1));
  // p0 is the offset of the low limit and p2 the width: x 1000, p0 20, p2 100 give 1020 and 1120.
  o->word[kGmEneSecondTimer].f = x + float(p.p0);
  o->word[kGmEneKindFlags].f = x + float(p.p0) + float(p.p2);
  motoraDriveEnter(o);
  return o;
}
