/*
 * Builds spring objects from event records and steps them between idle, launching and, when a
 * switch controls them, waiting. Create turns the record's type into a row of the variant table,
 * which supplies the angle, touch box, model and motions. A player's touch reaches the hit
 * handler, which starts the launch state and then sends the player off through the spring launch
 * or, for the tilted types, a hop. The launch step goes back to idle when its motion ends. The
 * switch is polled from the idle and waiting steps, so a switch turned off during a launch takes
 * effect after it.
 */
#include "game/gimmicks/course/gmGmkLauncher.h"

#include <algorithm>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageObj.h"
#include "game/player/react/gmPlyReactSpring.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

// The values 0x1 to 0x20 down to kLauncherFlagCart are bits of the event record's flag word;
// kLauncherRivalLate is also 0x20 but is tested in the rival fight's own word.
constexpr uint32_t kLauncherFlagHideIdle = 0x1;
constexpr uint32_t kLauncherFlagNoLower = 0x2;
constexpr uint32_t kLauncherFlagInvisible = 0x4;
constexpr uint32_t kLauncherFlagClearSpeeds = 0x8;
constexpr uint32_t kLauncherFlagSwitch = 0x10;
constexpr uint32_t kLauncherFlagCart = 0x20;
constexpr uint32_t kLauncherNoHoming = 0x8000;  // stage-object flag
constexpr uint32_t kLauncherHomingTarget = 0x2000;
constexpr uint32_t kLauncherNoFacingTurn = 0x400000;
constexpr uint32_t kLauncherTwoLanes = 0x20000000;
// Any one of these bits in the second player's status keeps that player's contact mark set during
// a launch.
constexpr uint32_t kLauncherLeadBusy = 0x1300400;
constexpr uint32_t kLauncherRivalLate = 0x20;

// Angles count 0x10000 to a full turn: 0 throws towards negative y (up) and 0x4000 towards
// positive x. The box is left, top, right, bottom relative to the object. Campaign stages read the
// earlier triple, the others read zone.
struct LauncherVariant {
  uint16_t angle;
  int16_t box[4];
  int8_t zone[3];     // model, idle motion, launch motion
  int8_t earlier[3];
};

// Indexed by gmGmkLauncherVariant, so the row order must match its arithmetic. Rows 0 to 7 serve
// both stage groups, 8 to 11 the campaign, and 12 to 16 the tilted types, whose lean is added in
// create because their angle here is 0.
constexpr LauncherVariant kLauncherVariants[17] = {
    {0x0000, {-8, -18, 8, 0}, {0, 0, 1}, {0, 0, 1}},   {0x2000, {0, -20, 20, 0}, {1, 2, 3}, {1, 2, 3}},
    {0x4000, {0, -8, 18, 8}, {0, 0, 1}, {0, 0, 1}},    {0x6000, {0, 0, 20, 20}, {2, 4, 5}, {2, 2, 3}},
    {0x8000, {-8, 0, 8, 18}, {0, 0, 1}, {0, 0, 1}},    {0xA000, {-20, 0, 0, 20}, {1, 2, 3}, {1, 2, 3}},
    {0xC000, {-18, -8, 0, 8}, {0, 0, 1}, {0, 0, 1}},   {0xE000, {-20, -20, 0, 0}, {2, 4, 5}, {2, 2, 3}},
    {0x2000, {-4, -14, 14, 4}, {0, 0, 1}, {0, 0, 1}},  {0xE000, {-14, -14, 4, 4}, {0, 0, 1}, {0, 0, 1}},
    {0x2000, {-4, -14, 14, 4}, {0, 0, 1}, {0, 0, 1}},  {0xE000, {-14, -14, 4, 4}, {0, 0, 1}, {0, 0, 1}},
    {0x0000, {-8, -18, 8, 0}, {3, 6, 7}, {3, 6, 7}},   {0x0000, {-8, -18, 8, 0}, {3, 6, 7}, {3, 6, 7}},
    {0x0000, {-8, -18, 8, 0}, {3, 6, 7}, {3, 6, 7}},   {0x0000, {-8, -18, 8, 0}, {3, 6, 7}, {3, 6, 7}},
    {0x0000, {-8, -18, 8, 0}, {3, 6, 7}, {3, 6, 7}},
};

// The two motion numbers are copied from the variant row at creation, so the state functions need
// not work out the stage group again.
struct GM_GMK_LAUNCHER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t idleMotion;
  int32_t launchMotion;
};

GM_GMK_LAUNCHER* launcherOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_LAUNCHER>(obj); }

// Without a record the type reads as 0, which matches no launcher type, and the two readers below
// likewise fall back to 0.
uint32_t launcherType(GM_OBJ_WORK* obj) {
  const GM_EVT_REC* rec = gmStageObj(obj)->rec;
  return rec ? rec->type : 0;
}
uint16_t launcherFlags(GM_OBJ_WORK* obj) {
  const GM_EVT_REC* rec = gmStageObj(obj)->rec;
  return rec ? rec->flags : 0;
}
uint8_t launcherParam(GM_OBJ_WORK* obj, int i) {
  const GM_EVT_REC* rec = gmStageObj(obj)->rec;
  return rec ? rec->param[i] : 0;
}

// These five types are the ones mapped to variants 12 to 16; the two lists have to change
// together.
bool launcherTilted(uint32_t type) { return type == 604 || type == 605 || type == 624 || type == 629 || type == 630; }
bool launcherStage7Hop(uint32_t type) { return gmStageNo == 7 && (type == 604 || type == 605); }
bool launcherSideways(uint16_t angle) { return angle == 0x4000 || angle == 0xC000; }

// Byte 9: 1..4 give the four quarter headings, anything else none.
int32_t launcherCartHeading(uint8_t b) { return b >= 1 && b <= 4 ? int32_t(b - 1) * 0x4000 : -1; }

// Besides choosing the z value, the default case outside the campaign takes the launcher off layer
// 1 when the two-lane bit is set, which later decides the lane test in gmGmkLauncherAccept.
float launcherDepth(const GM_EVT_REC* rec, GM_OBJ_WORK* o, uint32_t type) {
  if (gmStageIsCampaign()) return type == 78 || type == 79 ? gmDepthEntry(20) : gmDepthEntry(2);
  switch (rec ? gmEvtRecLayer(rec) : 0) {
    case 1: return gmDepthEntry(22);
    case 2: return -48.0f;
    default:
      if (gmMainStatus & kLauncherTwoLanes) o->flags &= ~kGmObjLayer1;
      return gmDepthEntry(25);
  }
}

// Yaw for the tilted models in the same 0x10000 units, so 38229 is about 210 degrees. For 629 and
// 630 the sign of the strength picks the side, and zero counts with the negative values.
uint16_t launcherTurnY(uint32_t type, int8_t strength) {
  switch (type) {
    case 605: return 0x8000;
    case 624: return 38229;
    case 629: return strength > 0 ? 0xE000 : 0x2000;
    case 630: return strength > 0 ? 0xA000 : 0x6000;
    default: return 0;
  }
}

// The zone-2 rival fight keeps its flag word in its controller's first
// general word.
bool launcherRivalLate() {
  const GM_OBJ_WORK* fight = gmGmkHookRivalFightObj();
  return fight && (fight->word[0].u & kLauncherRivalLate);
}

// The sum is formed as int, so it cannot overflow, and the division rounds towards zero: edges -18
// and 0 give -9.
int16_t launcherCentre(int16_t a, int16_t b) { return int16_t((a + b) / 2); }

bool launcherHitsPlayer(const GM_HIT_BOX* own, const GM_HIT_BOX* other) {
  return own && other && own->owner && other->owner && other->owner->kind == kGmObjKindPlayer;
}

void launcherMotion(GM_OBJ_WORK* obj, int32_t motion) { gmGmkSetMotion(obj, motion, false); }

}  // namespace

// Each range is shifted onto its table rows: in the campaign 91 gives 10, elsewhere 604 gives 12
// and 629 gives 15. The stage group is tested first, so a type from the other group ends at -1 and
// create returns null.
int32_t gmGmkLauncherVariant(uint32_t type) {
  if (gmStageIsCampaign()) {
    if (type >= 70 && type <= 79) return int32_t(type - 70);
    if (type == 91 || type == 92) return int32_t(type - 81);
    return -1;
  }
  if (type == 624) return 14;
  if (type == 629 || type == 630) return int32_t(type - 614);
  if (type == 604 || type == 605) return int32_t(type - 592);
  if (type >= 480 && type <= 487) return int32_t(type - 480);
  return -1;
}

// Outside the campaign the strength counts in halves: 10 becomes 5, giving 5 x 1.5 + 7.5 = 15.
// Negative strengths clamp to 0, so the result runs from 7.5 to 18, or to 15 for sideways
// launchers, whose s is capped at 5.
float gmGmkLauncherSpeed(int8_t strength, uint16_t angle) {
  float s = gmStageIsCampaign() ? float(std::clamp<int32_t>(strength, 0, 7))
                                : std::clamp(float(strength) * 0.5f, 0.0f, 7.0f);
  if (launcherSideways(angle)) s = std::min(s, 5.0f);
  return s * 1.5f + 7.5f;
}

// A null record gives type 0 and variant -1, so past that check rec is known to be non-null and
// its parameters can be read.
GM_OBJ_WORK* gmGmkLauncherCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 0;
  const int32_t variant = gmGmkLauncherVariant(type);
  if (variant < 0) return nullptr;
  if (launcherStage7Hop(type)) {
    const bool oddShift = gmEvtRecLayer(rec) == 0 && (gmGmkScrollShiftCount & 1);
    if (oddShift || launcherRivalLate()) return nullptr;
  }
  GM_GMK_LAUNCHER* w = gmGmkCreate<GM_GMK_LAUNCHER>(rec, x, y);
  if (!w) return nullptr;
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_OBJ_WORK* o = &so->obj;
  const LauncherVariant& v = kLauncherVariants[variant];
  // On stage 7 types 604 and 605 keep this bit for good, because gmGmkLauncherStateIdle skips them
  // when it clears it.
  if (launcherStage7Hop(type)) so->stageFlags |= kLauncherNoHoming;
  const int8_t* m = gmStageIsCampaign() ? v.earlier : v.zone;
  int32_t count = 0;
  GM_MODEL* set = gmModelSetKept(kGmGmkLauncherModelSlot, &count);
  if (gmGmkAttachModel(o, &w->model, set, count, m[0], -1)) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkLauncherMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
  }
  w->idleMotion = m[1];
  w->launchMotion = m[2];
  o->pos.z = launcherDepth(rec, o, type);

  GM_HIT_BOX& launch = so->box[0];
  gmGmkTouchBox(&launch, kGmHitOnce, 0, gmGmkLauncherHit);
  gmHitBoxInit(&launch, v.box[0], v.box[1], v.box[2], v.box[3]);
  so->box[1].flags &= ~kGmHitActive;
  so->box[2].flags &= ~kGmHitActive;
  // Box 2 stays inactive but gets the same rectangle, which gmGmkLauncherWaitMain uses to centre
  // the appearance effect.
  gmHitBoxInit(&so->box[2], v.box[0], v.box[1], v.box[2], v.box[3]);
  // Outside the campaign each player has a box of their own, box for the first and box2 for the
  // second, and both pass through the accept test. Campaign launchers get no accept test here.
  if (!gmStageIsCampaign()) {
    gmStageObjSetHitSide(so, 0);
    so->box[0].accept = gmGmkLauncherAccept;
    so->box2[0].accept = gmGmkLauncherAccept;
  }
  o->dispFlags |= kLauncherNoFacingTurn;
  o->angle[2] = v.angle;
  // 5461 is about 30 degrees of lean about x; the yaw then turns that lean towards the lane the
  // hop goes to.
  if (variant >= 12) {
    o->angle[0] = 5461;
    o->angle[1] = launcherTurnY(type, int8_t(rec->param[0]));
  }
  so->stageFlags |= kLauncherHomingTarget;
  if (rec && (rec->flags & kLauncherFlagSwitch)) {
    // An out-of-range switch number is replaced by 0 in the record itself, because the idle and
    // waiting steps read it from there again.
    if (rec->param[2] >= kGmGmkSwitchCount) rec->param[2] = 0;
    if (!gmGmkSwitchIsOn(rec->param[2])) {
      gmGmkLauncherStateWait(o);
      return o;
    }
  }
  gmGmkLauncherStateIdle(o);
  return o;
}

// Also the way back from a launch and from waiting. It can set the hidden bit but never clears it,
// so callers that want the model shown clear the bit beforehand. Launchers without a switch need
// no step function while idle.
void gmGmkLauncherStateIdle(GM_OBJ_WORK* obj) {
  launcherMotion(obj, launcherOf(obj)->idleMotion);
  const uint16_t flags = launcherFlags(obj);
  obj->main2 = (flags & kLauncherFlagSwitch) ? gmGmkLauncherIdleMain : nullptr;
  if (flags & (kLauncherFlagHideIdle | kLauncherFlagInvisible)) obj->dispFlags |= kGmDispHidden;
  if (!launcherStage7Hop(launcherType(obj))) gmStageObj(obj)->stageFlags &= ~kLauncherNoHoming;
}

void gmGmkLauncherIdleMain(GM_OBJ_WORK* obj) {
  if (!gmGmkSwitchIsOn(launcherParam(obj, 2))) gmGmkLauncherStateWait(obj);
}

// Hides the launcher and marks it defeated while its switch is off; gmGmkLauncherWaitMain undoes
// both marks, so the two must stay in step.
void gmGmkLauncherStateWait(GM_OBJ_WORK* obj) {
  launcherMotion(obj, launcherOf(obj)->idleMotion);
  obj->dispFlags |= kGmDispHidden;
  obj->flags |= kGmObjDefeated;
  obj->main2 = gmGmkLauncherWaitMain;
}

void gmGmkLauncherWaitMain(GM_OBJ_WORK* obj) {
  if (!gmGmkSwitchIsOn(launcherParam(obj, 2))) return;
  obj->dispFlags &= ~kGmDispHidden;
  obj->flags &= ~kGmObjDefeated;
  const GM_HIT_BOX& b = gmStageObj(obj)->box[2];
  if (GM_EFF_WORK* e = gmEffSpawn(80, obj)) {
    gmEffSetOffset(e, float(launcherCentre(b.xMin, b.xMax)), float(launcherCentre(b.yMin, b.yMax)), 16.0f);
  }
  // Comes after the hidden bit was cleared, so that a launcher flagged to be hidden while idle is
  // hidden again.
  gmGmkLauncherStateIdle(obj);
}

// The model is shown even if it was hidden while idle, unless the invisible flag is set. The
// no-homing bit set here lasts until idle returns.
void gmGmkLauncherStateLaunch(GM_OBJ_WORK* obj) {
  launcherMotion(obj, launcherOf(obj)->launchMotion);
  obj->main2 = gmGmkLauncherLaunchMain;
  if (launcherFlags(obj) & kLauncherFlagInvisible)
    obj->dispFlags |= kGmDispHidden;
  else
    obj->dispFlags &= ~kGmDispHidden;
  gmStageObj(obj)->stageFlags |= kLauncherNoHoming;
}

// Drops a contact mark once its player has left the launch states, and returns to idle when the
// motion has ended. With no first player the state reads -1 and the mark is dropped; with no
// second player that mark is left as it is.
void gmGmkLauncherLaunchMain(GM_OBJ_WORK* obj) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(obj);
  if (so->box[0].flags & kGmHitContact) {
    const GM_OBJ_WORK* lead = gmPlayerObjects[0];
    const int32_t state = lead ? gmPlyWork(const_cast<GM_OBJ_WORK*>(lead))->state : -1;
    if (state != 101 && state != 54) so->box[0].flags &= ~kGmHitContact;
  }
  if (so->box2[0].flags & kGmHitContact) {
    if (GM_OBJ_WORK* second = gmPlayerObjects[1]) {
      const GM_PLY_WORK* p = gmPlyWork(second);
      if (!(p->status & kLauncherLeadBusy) && p->state != 101) so->box2[0].flags &= ~kGmHitContact;
    }
  }
  if (obj->dispFlags & kGmDispEnded) gmGmkLauncherStateIdle(obj);
}

// The launcher enters its launch state first, then the player is placed, then thrown. Both box and
// box2 hits use the geometry of box 0.
void gmGmkLauncherHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!launcherHitsPlayer(own, other)) return;
  GM_OBJ_WORK* o = own->owner;
  GM_PLY_WORK* p = gmPlyWork(other->owner);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  gmGmkLauncherStateLaunch(o);
  const uint32_t type = launcherType(o);
  const uint16_t flags = launcherFlags(o);
  const int8_t strength = int8_t(launcherParam(o, 0));
  const uint16_t angle = o->angle[2];
  const float v = gmGmkLauncherSpeed(strength, angle);
  // Sine and negated cosine turn the heading into a velocity: angle 0 gives (0, -v) and 0x4000
  // gives (v, 0).
  const float vx = v * qxSinAngle(angle);
  const float vy = -v * qxCosAngle(angle);
  const GM_HIT_BOX& b = so->box[0];
  const float cx = float(launcherCentre(b.xMin, b.xMax)), cy = float(launcherCentre(b.yMin, b.yMax));
  if (gmStageIsCampaign()) {
    if (launcherSideways(angle) && !(flags & kLauncherFlagNoLower)) p->obj.pos.y += 2.0f;
  } else {
    // Snapping to the box centre makes each throw start from the same point wherever the player
    // touched; for variant 0 that is 9 above the launcher's origin.
    p->obj.pos.x = o->pos.x + cx;
    p->obj.pos.y = o->pos.y + cy;
  }
  if (!launcherTilted(type)) {
    // The lock byte is signed, and negative values are passed on as 0.
    const int8_t lock = int8_t(launcherParam(o, 1));
    gmGmkPly().springLaunch(p, vx, vy, (flags & kLauncherFlagClearSpeeds) ? 1 : 0, float(std::max<int32_t>(lock, 0)),
                      launcherCartHeading(launcherParam(o, 3)), (flags & kLauncherFlagCart) ? 1 : 0);
  } else {
    p->obj.pos.y -= 8.0f;
    // Turn is 1 for the types that gmGmkLauncherAccept opens to players off layer 1, and 0 for
    // those that need layer 1.
    const uint8_t turn = (type == 604 || type == 629) ? 1 : 0;
    if (type == 629 || type == 630) {
      // The signed strength counts in tenths here, so -20 becomes -2.0; the speed v is not used
      // for these types.
      gmGmkPly().hopLaunch(p, turn, strength == 0 ? 0.0f : float(strength) / 10.0f);
    } else if (type == 604 || type == 605) {
      gmGmkPly().hopLaunch(p, turn, 0.0f);
    } else {
      // The fixed 45 degrees, less what the hop adds for a pushed player.
      const float carried = (p->status & kGmPlyStPush) ? p->pushValue : 0.0f;
      // With strength 10, v is 15 and both parts are about 10.6; a push value of 3 leaves 7.6
      // across. The upward part is at least 8, which matters at strength 0, where it would be
      // about 5.3.
      const float h = std::max(v * qxSinAngle(0x2000) - carried, 0.0f);
      const float u = std::min(-v * qxCosAngle(0x2000), -8.0f);
      gmGmkPly().hopLaunch(p, 0, h);
      // Written after hopLaunch so that this upward speed is the one that stays.
      p->obj.speed.y = u;
    }
  }
  gmEffSpawnOn80(o, cx, cy, 0.0f);
}

// Returns 1 to let the touch through. While the two-lane bit is set, launcher and player must be
// on the same lane.
int gmGmkLauncherAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!launcherHitsPlayer(own, other)) return 0;
  GM_OBJ_WORK* o = own->owner;
  GM_PLY_WORK* p = gmPlyWork(other->owner);
  const bool playerFront = (p->obj.flags & kGmObjLayer1) != 0;
  if ((gmMainStatus & kLauncherTwoLanes) && ((o->flags & kGmObjLayer1) != 0) != playerFront) return 0;
  const uint32_t type = launcherType(o);
  // A tilted launcher takes players from one lane only, the lane its hop leaves, and refuses state
  // 157; state 159 is refused by every type that gets here.
  if ((type == 604 || type == 629) && (p->state == 157 || playerFront)) return 0;
  if ((type == 605 || type == 624 || type == 630) && (p->state == 157 || !playerFront)) return 0;
  return p->state == 159 ? 0 : 1;
}
