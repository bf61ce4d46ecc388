/*
 * Holds the lead player in a cup, pulls the cup back under a held jump button and launches him on
 * release. One maker builds the three directions, which differ only in contact box and angle. The
 * object's main2 runs the current state: waiting until the hit callback stores a rider, holding
 * while he sits in the cup, and a short recoil after the shot. The cup's distance, pull, decides
 * his place, the launch speed and when motion and sound begin.
 */
#include "game/gimmicks/casino/gmGmkCatapult.h"

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/casino/gmGmkCasino.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModelSlots.h"
#include "game/player/base/gmPlyState.h"

namespace {

constexpr int32_t kCatapultMotionSlot = kGmSlotGmkCatapult + 2;
constexpr int32_t kCatapultMatSlot = kGmSlotGmkCatapult + 3;
// About 0.7071, the sine and cosine of 45 degrees, which splits a length evenly between x and y
// for the two slanted variants.
constexpr float kCatapultSlant = 2896.3093f / 4096.0f;
// 14/19 a frame: 57 frames from rest to the full pull.
constexpr float kCatapultPullStep = 0.7368421f;
constexpr uint32_t kCatapultNoContact = 0x200 | 0x40000;
constexpr uint32_t kCatapultNoButtons = kGmStStartDemo | 0x1000000;
constexpr uint16_t kCatapultJump = 0x1000 | 0x2000;
constexpr uint32_t kCatapultFlagAngle = kGmDispNoFacing;

struct CatapultBox {
  int16_t x0, y0, x1, y1;
};
// Indexed by variant. Each box is 4 or 16 units wide and lies on its arm's line, centred at (0,
// -56), (37, -37) and (-37, -37).
constexpr CatapultBox kCatapultBoxes[3] = {{-2, -64, 2, -48}, {29, -45, 45, -29}, {-45, -45, -29, -29}};

void catapultWait(GM_GMK_CATAPULT* w);
void catapultHold(GM_GMK_CATAPULT* w);
void catapultRecoil(GM_GMK_CATAPULT* w);

GM_PLY_WORK* catapultRider(const GM_GMK_CATAPULT* w) { return gmGmkPlayerOf(w->rider); }

void catapultCueFree(GM_GMK_CATAPULT* w) { gmGmkCueRelease(&w->pullCue); }

// The cue pointer lives in the object's work, so it is released before the object itself.
void catapultDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) catapultCueFree(gmGmkWork<GM_GMK_CATAPULT>(o));
  gmStageObjRelease(head);
}

void catapultHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = other->owner;
  if (!own->owner || !o || o->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(o);
  if ((p->status & kGmPlyStCarried) || (o->flags & kGmObjDefeated) || p->slot != 0) return;
  if (gmStageFlags & kCatapultNoContact) return;
  GM_GMK_CATAPULT* w = gmGmkWork<GM_GMK_CATAPULT>(own->owner);
  gmGmkPly().catapultLoad(p, own->owner);
  // The flag on the player makes a repeated contact return at the test above. The one on the
  // catapult stays until catapultRecoil clears it.
  o->flags |= kGmObjDefeated;
  own->owner->flags |= kGmObjDefeated;
  w->rider = gmObjHandle(o);
}

// Puts the player at distance pull from the pivot, up being negative y. At rest (78) that is (0,
// -78) for the straight arm and about (55.2, -55.2) for the right one.
void catapultPlace(const GM_GMK_CATAPULT* w, GM_PLY_WORK* p) {
  const GM_OBJ_WORK* o = &w->so.obj;
  const float l = w->pull;
  float dx = 0.0f, dy = -l;
  if (w->variant == 1) {
    dx = l * kCatapultSlant;
    dy = -l * kCatapultSlant;
  } else if (w->variant == 2) {
    dx = -l * kCatapultSlant;
    dy = -l * kCatapultSlant;
  }
  p->obj.pos.x = o->pos.x + dx;
  p->obj.pos.y = o->pos.y + dy;
}

void catapultWait(GM_GMK_CATAPULT* w) {
  GM_PLY_WORK* p = catapultRider(w);
  if (!p || p->slot != 0) return;
  w->state = catapultHold;
  // The hold runs at once, so the player is placed in the cup in the same frame the rider is
  // found.
  catapultHold(w);
}

void catapultFire(GM_GMK_CATAPULT* w, GM_PLY_WORK* p) {
  GM_OBJ_WORK* o = &w->so.obj;
  float vx = 0.0f, up = 0.0f;
  // Both this and the ground speed below read pull, so they must come before it is set back to
  // rest.
  gmGmkCatapultLaunchSpeed(w->angle, w->pull, &vx, &up);
  p->obj.groundSpeed = (kGmGmkCatapultRest - w->pull) * 0.5f;
  gmGmkSelectMatAnim(o->model, 1);
  gmGmkSetMotion(o, 2, false);
  w->pull = kGmGmkCatapultRest;
  p->obj.angle[2] = uint16_t(w->angle - 0x4000);
  // The launch speed is positive up while y grows downward, hence the minus sign.
  gmGmkPly().catapultFire(p, vx, -up);
  gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
  w->state = catapultRecoil;
  // catapultRecoil counts down before it tests, so its fourth call makes the catapult ready again.
  w->recoil = 4;
  w->rider = {};
  catapultCueFree(w);
}

// Release is tested before hold, so letting go of a jump button fires at whatever pull was
// reached. While buttons are barred the arm stays as it is, but the player is still placed.
void catapultHold(GM_GMK_CATAPULT* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_PLY_WORK* p = catapultRider(w);
  if (!p || (p->status & kGmPlyStCarried) || (gmStageFlags & kCatapultNoContact)) return;
  if (!(gmStageFlags & kCatapultNoButtons)) {
    if (p->released & kCatapultJump) {
      catapultFire(w, p);
    } else if (p->held & kCatapultJump) {
      // The exact float compare works because pull is only ever assigned this same constant before
      // it starts to shrink. It marks the first frame of a pull, so the motion and cue start once.
      if (w->pull == kGmGmkCatapultRest) {
        gmGmkSelectMatAnim(o->model, 0);
        gmGmkSetMotion(o, 1, false);
        gmGmkCueRelease(&w->pullCue);
        gmGmkCuePlay(&w->pullCue, "Catapult1");
      }
      if (w->pull > kGmGmkCatapultFull) {
        w->pull -= kCatapultPullStep;
        // Holds the pull at 36 when a step, or rounding over the 57 steps, takes it past.
        if (w->pull < kGmGmkCatapultFull) w->pull = kGmGmkCatapultFull;
      }
    }
  }
  catapultPlace(w, p);
}

void catapultRecoil(GM_GMK_CATAPULT* w) {
  if (--w->recoil > 0) return;
  w->so.obj.flags &= ~kGmObjDefeated;
  w->state = catapultWait;
}

GM_OBJ_WORK* catapultMake(GM_EVT_REC* rec, float x, float y, uint16_t variant, uint16_t angle) {
  GM_GMK_CATAPULT* w = gmGmkCreate<GM_GMK_CATAPULT>(
      rec, x, y, GM_GMK_CREATE{.moveSet = kGmMoveNoMap, .moveClear = 0, .dispSet = kCatapultFlagAngle});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCasinoSet(kGmGmkCatapultSetSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, 4);
  o->pos.z -= 1.0f;
  o->task->destroy = catapultDestroy;
  w->variant = variant;
  w->angle = angle;
  // The init: motions, material animations, the contact box.
  gmGmkBindSlotMotions(o->model, kCatapultMotionSlot);
  gmGmkSetMotion(o, 0, false);
  gmGmkBindSlotMatAnims(o->model, kCatapultMatSlot);
  gmGmkSelectMatAnim(o->model, 1);
  if (o->model) o->model->texAnimSpeed = 1.0f;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  // The variant indexes a table of three, so it must be 0, 1 or 2.
  const CatapultBox& b = kCatapultBoxes[variant];
  GM_HIT_BOX& box = w->so.box[2];
  gmHitBoxInit(&box, b.x0, b.y0, b.x1, b.y1);
  box.flags |= kGmHitActive;
  box.attackMask = 1;
  box.guardMask = 0xFFFE;
  box.strength = 2;
  box.resistance = 1;
  box.onDefence = nullptr;
  box.onAttack = catapultHit;
  o->flags &= ~kGmObjDefeated;
  w->pull = kGmGmkCatapultRest;
  o->angle[2] = angle;
  w->rider = {};
  w->state = catapultWait;
  o->main2 = gmGmkRunState<GM_GMK_CATAPULT>;
  return o;
}

}  // namespace

void gmGmkCatapultLaunchSpeed(uint16_t angle, float pull, float* vx, float* up) {
  // Half the pulled distance: 0 at rest, 21 at the full pull of 42 units.
  const float a = (kGmGmkCatapultRest - pull) * 0.5f;
  // The slanted arms have no minimum: the full pull gives 21 * 0.7071, about 14.8, on each axis.
  if (angle == 0x2000 || angle == 0xE000) {
    const float d = a * kCatapultSlant;
    *vx = angle == 0x2000 ? d : -d;
    *up = d;
    return;
  }
  *vx = 0.0f;
  // The straight arm gives at least 2. A pull of 66 gives 6, and the full pull gives 9 + 9 * 21 /
  // 21 = 18.
  if (a < 2.0f)
    *up = 2.0f;
  else if (a <= 9.0f)
    *up = a;
  else
    *up = 9.0f + 9.0f * a / 21.0f;
}

GM_OBJ_WORK* gmGmkCatapultCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return catapultMake(rec, x, y, 0, 0);
}
GM_OBJ_WORK* gmGmkCatapultRightCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return catapultMake(rec, x, y, 1, 0x2000);
}
GM_OBJ_WORK* gmGmkCatapultLeftCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return catapultMake(rec, x, y, 2, 0xE000);
}
