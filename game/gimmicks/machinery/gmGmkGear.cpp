/*
 * Runs a stage's turning machinery: cogs that carry whoever stands on them, a large gear driven by
 * a rolling wheel, and hidden markers on the wheel's path. gmGmkGearBuild fills the shared profile
 * and model tables that creation reads, so it has to come first; gmGmkGearRelease empties them.
 * Creation picks each object's per-frame function and stores it in main2. For the large gear,
 * contact with a ridden wheel at its limit leads from bigGearMesh through gmGmkBigGearAlign to
 * gmGmkBigGearDrive, which turns the wheel's step into progress and a switch value. The high byte
 * of a record's last field remembers finished winding when objects are created again.
 */
#include "game/gimmicks/machinery/gmGmkGear.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/machinery/gmGmkGearWheel.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyWork.h"

GM_GMK_PROFILE gmGmkGearParts[kGmGmkGearPairs];

namespace {

constexpr int32_t kGearDepth = 2;
constexpr uint32_t kGearSolidFlags = 0x18000020;
constexpr uint32_t kGearDispFlag = 0x400000;
constexpr uint32_t kGearNoSqueeze = 0x4000;
constexpr uint16_t kGearSizes[kGmGmkGearPairs][2] = {{176, 176}, {176, 176}, {176, 176}, {176, 176}, {176, 176},
                                                     {176, 176}, {176, 176}, {176, 176}, {176, 176}};

struct GEAR_SET {
  GM_MODEL* models;
  int32_t count;
};
GEAR_SET gGearSets[4];
GM_GMK_LIGHT gGearLight;

KY_ARCHIVE* gearArchive(int32_t slot) {
  GM_RES_SLOT* s = gmResSlot(slot);
  return s ? static_cast<KY_ARCHIVE*>(s->data) : nullptr;
}

// The count is read from the newest row of the model set table, so nothing may register another
// set between the two calls. A failed registration leaves a null array with count 0.
void gearRegister(int32_t which, int32_t models) {
  GEAR_SET& set = gGearSets[which];
  set.models = gmModelSetRegister(0, gearArchive(models), gearArchive(kGmGmkGearTexSlot), 0, 0, nullptr);
  set.count = set.models ? gmModelSetRow(gmModelSetRows() - 1)->count : 0;
}

GM_GMK_GEAR* gearOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_GEAR>(o); }
uint8_t gearParam(const GM_GMK_GEAR* w, int i) { return w->so.rec ? w->so.rec->param[i] : 0; }
uint16_t gearFlags(const GM_GMK_GEAR* w) { return w->so.rec ? w->so.rec->flags : 0; }
// Sets the high byte to 1 and keeps the low byte: 0x0005 becomes 0x0105. Without a record nothing
// is stored.
void gearMarkDone(GM_GMK_GEAR* w) {
  if (w->so.rec) w->so.rec->last = uint16_t((w->so.rec->last & 0xFF) | 0x100);
}

// Camera distance: the camera keeps its y negated.
void gearVolumeFromCamera(GM_OBJ_WORK* o, float reach2, float cut) {
  if (!o->cue || (o->flags & (kGmObjKill | kGmObjKillNext))) return;
  const GM_CAMERA* c = gmCameraGet(0);
  if (!c) return;
  o->cue->fade.baseVolume = gmGmkGearVolume(o->pos.x - c->base.x, o->pos.y + c->base.y, reach2, cut);
  gsSndApplyVolume(o->cue);
}

// 160000 is 400 squared: the volume is full up to about 265 units and reaches 0 at 400.
void gearSoundNear(GM_OBJ_WORK* o) { gearVolumeFromCamera(o, 160000.0f, 400.0f); }

// A wheel sounds by its own step plus an eighth of its rock angle. The big gear borrows the step
// of its linked wheel, so without a link the control drops to 0.
void gearSound(GM_OBJ_WORK* o) {
  if (!o->cue || (o->flags & (kGmObjKill | kGmObjKillNext))) return;
  GM_GMK_GEAR* w = gearOf(o);
  float a = 0.0f;
  if (gmGmkType(o) == kGmGmkGearWheelType) {
    a = float(std::abs(int32_t(w->step)) + std::abs(int32_t(w->rockAngle) >> 3));
  } else if (GM_OBJ_WORK* wheel = gmObjGet(w->wheel)) {
    a = float(std::abs(int32_t(gearOf(wheel)->step)));
  }
  gmGmkCueSetControl(o->cue, "Speed", gmGmkGearSpeedControl(a));
  gearVolumeFromCamera(o, 360000.0f, 600.0f);
}

// Links to objects being released are dropped (the handles already read
// as none once they are gone; this is the object's main).
void gearLinks(GM_OBJ_WORK* o) { gmStageObjMain(o); }

void gearDestroy(GS_TASK_HEAD* head) { gmStageObjRelease(head); }

// Snaps the running angle to steps of 0x400, 64 to a turn, so the drawn angle and the collision
// profile change together. The profiles repeat after eight steps, hence the three-bit index. When
// speed is not positive, the added 1023 rounds a positive angle up: 2500 gives 2048 and tooth 2
// going forward, but 3072 and tooth 3 going backward.
void gearPose(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  int32_t z = int32_t(qxRoundAway(w->acc)) + (w->speed <= 0.0f ? 1023 : 0);
  z = (z / 0x400) * 0x400;
  o->angle[2] = uint16_t(z);
  w->tooth = (o->angle[2] >> 10) & 7;
  const GM_GMK_PROFILE& p = gmGmkGearParts[w->tooth];
  w->so.solid.heights = p.heights;
  w->so.solid.angles = p.angles;
}

}  // namespace

void gmGmkBigGearAlign(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = gearOf(o);
  GM_OBJ_WORK* wheel = gmObjGet(w->wheel);
  if (!wheel) {
    // Full progress with no main2 is the idle state bigGearMesh tests for, so losing the wheel
    // leaves the gear ready to mesh again.
    w->progress = 0x10000;
    o->main2 = nullptr;
    return;
  }
  const int32_t a = gearOf(wheel)->turn;
  const int32_t g = w->angle;
  // 0x1555 is a twelfth of a turn. Both angles are reduced to an even sector number, and the
  // gear's angle is rewritten only if the numbers differ. With turn 0 and angle 0, b is 0 and c is
  // -2, so the angle becomes 0xAAA / 2 = 1365.
  const int16_t b = int16_t(((a - 0xAAA) / 0x1555) * 2);
  const int16_t c = int16_t(((g - 0x1555) / 0x1555) * 2);
  if (c != b) w->angle = uint16_t((0xAAA - b * 0x1555) / 2 - a);
  o->main2 = gmGmkBigGearDrive;
}

void gmGmkBigGearDrive(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = gearOf(o);
  GM_OBJ_WORK* wheel = gmObjGet(w->wheel);
  if (!wheel) {
    w->progress = 0x10000;
    o->flags &= ~kGmObjNoCull;
    o->main2 = nullptr;
    return;
  }
  const GM_GMK_GEAR* ww = gearOf(wheel);
  int32_t s = ww->step;
  const int16_t k = ww->rockAngle;
  // The gear turns against the wheel. The model is drawn at twice this angle, which is why a
  // player on it is carried by -2 * s.
  w->angle = uint16_t(w->angle - s);
  w->rock = int16_t(-k);
  gmGmkGearSpin(&w->model, uint16_t(-k + 2 * w->angle));
  GM_OBJ_WORK* rider = gmObjGet(w->so.solid.rider);
  if (!rider || rider->kind != kGmObjKindPlayer) rider = gmObjGet(w->so.solid.pusher);
  if (rider && rider->kind == kGmObjKindPlayer) gmGmkGearCarryPlayer(rider, o, -2 * s);
  const uint16_t wf = wheel && gmStageObj(wheel)->rec ? gmStageObj(wheel)->rec->flags : 0;
  // Exactly one of the wheel's direction flags reverses the sign, so that cranking lowers progress
  // whichever way the path runs. wheelRewind makes the same test to raise it again.
  if (((wf & 0x1u) != 0) != ((wf & 0x2u) != 0)) s = -s;
  w->progress += s;
  // Through the switch accessor: a number outside 0..63 writes nothing.
  if (GM_GMK_SWITCH* sw = gmGmkSwitchAt(gearParam(w, 2))) {
    sw->analogFlag = 1;
    // Progress can step past either end before it is checked below, so the value is clamped first;
    // 0x4000 gives 0.25.
    sw->analog = float(std::clamp(w->progress, 0, 0x10000)) / 65536.0f;
    sw->on = s <= 0 ? 1 : 0;
  }
  if (w->progress <= 0) {
    // Parameter 3 is the rewind setting. At 0 the winding is final: the record is marked and the
    // wheel let go. Otherwise main2 stays, since this same function must follow the wheel back up
    // to 0x10000.
    if (gearParam(w, 3) == 0) {
      gearMarkDone(w);
      o->main2 = nullptr;
      w->wheel = {};
    } else {
      o->flags |= kGmObjNoCull;
    }
  } else if (w->progress >= 0x10000) {
    w->progress = 0x10000;
    w->wheel = {};
    o->flags &= ~kGmObjNoCull;
    o->main2 = nullptr;
  }
}

namespace {

// Links the two sides once a wheel with a rider, the same parameter 2 and a position at its limit
// touches the teeth. Before the limit is reached the hit is cancelled. The wheel's own link back
// to this gear is set separately, in wheelContact.
void bigGearMesh(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* wheel = other->owner;
  if (!o || !wheel || wheel->kind != kGmObjKindOther || gmGmkType(wheel) != kGmGmkGearWheelType ||
      !gmObjGet(gearOf(wheel)->rider)) {
    gmHitCancel(self, other);
    return;
  }
  GM_GMK_GEAR* w = gearOf(o);
  if (gearParam(gearOf(wheel), 2) != gearParam(w, 2)) return;  // another pair: the hit stands
  if (!gmGmkGearWheelAtLimit(wheel)) {
    gmHitCancel(self, other);
    return;
  }
  // Read before main2 changes, so the cue plays when meshing from rest and not when the wheel is
  // meshed again partway.
  const bool idle = o->main2 == nullptr && w->progress == 0x10000;
  w->wheel = gmObjHandle(wheel);
  gmGmkGearWheelMesh(wheel, float(int8_t(gearParam(w, 0))), -float(int8_t(gearParam(w, 1))));
  if (idle) gsSndPlayCue(nullptr, "Gear2", 0);
  o->main2 = gmGmkBigGearAlign;
}

void gearMarkerHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* wheel = other->owner;
  if (!o || !wheel || wheel->kind != kGmObjKindOther || gmGmkType(wheel) != kGmGmkGearWheelType) {
    gmHitCancel(self, other);
    return;
  }
  GM_GMK_GEAR* w = gearOf(o);
  if (gearFlags(w) & 0x1u) w->wheel = gmObjHandle(wheel);
}

// Waits until the wheel's record is marked done, then marks the marker's own record. A later
// creation of the marker then puts the finished wheel here instead of at its starting place.
void gearMarkerWatch(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = gearOf(o);
  GM_OBJ_WORK* wheel = gmObjGet(w->wheel);
  const GM_EVT_REC* wr = wheel ? gmStageObj(wheel)->rec : nullptr;
  if (!wr || !(wr->last >> 8)) return;
  gearMarkDone(w);
  o->flags |= kGmObjNoCull;
  o->parent = gmObjHandle(wheel);
  o->main2 = nullptr;
}

// The second box of the big gear and the marker: the gear teeth boxes.
void gearToothBox(GM_STAGE_OBJ_WORK* so, int16_t half, GM_HIT_FUNC onAttack) {
  GM_HIT_BOX& b = so->box[1];
  gmHitBoxInit(&b, int16_t(-half), int16_t(-half), half, half);
  b.attackMask = 8;
  b.guardMask = 0xFFFF;
  b.strength = 2;
  b.resistance = 1;
  b.group = 0;
  b.hitGroups = 0x4;
  b.flags = (b.flags & ~0x10300u) | kGmHitOnce | kGmHitActive;
  b.owner = &so->obj;
  b.onAttack = onAttack;
}

}  // namespace

// The fade covers 90000 squared units: with reach2 360000, a squared distance of 315000 gives 0.5.
// The cut on either axis forces 0 first.
float gmGmkGearVolume(float dx, float dy, float reach2, float cut) {
  if (std::fabs(dx) >= cut || std::fabs(dy) >= cut) return 0.0f;
  return std::clamp((reach2 - (dx * dx + dy * dy)) / 90000.0f, 0.0f, 1.0f);
}

// Amounts below 4 count as standing still; 434 gives 0.5, and 864 or more gives 1.
float gmGmkGearSpeedControl(float a) { return a < 4.0f ? 0.0f : std::min((a - 4.0f) / 860.0f, 1.0f); }

// Rotates the player's offset around the gear's centre and adds the difference to the ride
// displacement, not to the position. A player who neither stands on this gear nor touches its side
// is left alone.
void gmGmkGearCarryPlayer(GM_OBJ_WORK* p, GM_OBJ_WORK* g, int32_t a) {
  const float dx = p->pos.x - g->pos.x;
  const float dy = p->pos.y - g->pos.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // 10430.378 converts radians to 65536 units a turn. Positions grow downward, so y is negated
  // going in and coming out; with a = 0 the result is the old offset.
  const uint16_t e = uint16_t(a - int32_t(qxAtan2(-dy, dx) * -10430.378f));
  const float X = d * qxCosAngle(e);
  const float Y = -d * qxSinAngle(e);
  float l = (X - dx) * 1.25f;
  // The sideways push is at least 1 unit: 0.3 becomes 1, and -0.3 becomes -1 unless the player is
  // running in the positive direction.
  if (std::fabs(l) < 1.0f) l = (l > 0.0f || p->groundSpeed > 0.0f) ? 1.0f : -1.0f;
  if (p->rideOn == g->handle) {
    p->rideDisp.x += l;
    p->rideDisp.y += Y - dy;
    return;
  }
  if (p->rideX != g->handle) return;
  const float gs = p->groundSpeed;
  // Running faster than 8 against the turn on the matching half takes the player off the ground
  // without a push.
  if ((a > 0 && gs < -8.0f && p->pos.y > g->pos.y) || (a < 0 && gs > 8.0f && p->pos.y < g->pos.y)) {
    p->moveFlags &= ~kGmMoveGround;
    return;
  }
  if (!(p->moveFlags & kGmMoveGround)) return;
  // A grounded player who is not moving away from the gear is detached and pushed by double the
  // sideways amount, including the gear's own movement.
  if ((a < 0 && gs >= 0.0f && p->pos.x > g->pos.x) || (a > 0 && gs <= 0.0f && p->pos.x < g->pos.x)) {
    p->moveFlags &= ~kGmMoveGround;
    p->rideDisp.x += (l + g->moveDisp.x) * 2.0f;
    p->rideDisp.y += Y - dy;
  }
}

void gmGmkGearBuild() {
  gmGmkProfilesFromSlot(kGmGmkGearArchiveSlot, gmGmkGearParts, kGearSizes, kGmGmkGearPairs);
  GEAR_SET& cog = gGearSets[kGmGmkGearSetCog];
  cog.models = gmModelSetRegisterSlot(kGmGmkGearCogSlot, 0);
  cog.count = cog.models ? gmModelSetRow(gmModelSetRows() - 1)->count : 0;
  gearRegister(kGmGmkGearSetWheel, kGmGmkGearWheelSlot);
  gearRegister(kGmGmkGearSetBig, kGmGmkGearWheelSlot);
  gearRegister(kGmGmkGearSetParts, kGmGmkGearPartsSlot);
}

void gmGmkGearRelease() {
  gmModelSetReleaseSlot(kGmGmkGearCogSlot);
  // The cog set was released through its slot above, so the loop starts after it.
  for (int32_t i = kGmGmkGearSetWheel; i <= kGmGmkGearSetParts; ++i) {
    if (gGearSets[i].models) gmModelSetQueueRelease(gGearSets[i].models, gGearSets[i].count);
  }
  for (GEAR_SET& s : gGearSets) s = GEAR_SET{};
  for (GM_GMK_PROFILE& p : gmGmkGearParts) p = GM_GMK_PROFILE{};
}

// An index out of range returns null and leaves count untouched, so callers set count to 0
// beforehand.
const GM_MODEL* gmGmkGearModels(int32_t which, int32_t* count) {
  if (which < 0 || which > kGmGmkGearSetParts) return nullptr;
  if (count) *count = gGearSets[which].count;
  return gGearSets[which].models;
}

void gmGmkGearLightSet() {
  const QX_VECTOR raw{-0.35f, 2.25f, -0.9f};
  gGearLight.color = QX_RGBA{1.0f, 1.0f, 1.0f, 1.0f};
  gGearLight.intensity = 1.0f;
  qxVecNormalize(&gGearLight.direction, &raw);
  gmLightSetParallel(1, &gGearLight.color, gGearLight.intensity, &gGearLight.direction);
  gGearLight.active = 1;
}

const GM_GMK_LIGHT& gmGmkGearLight() { return gGearLight; }

GM_OBJ_WORK* gmGmkGearCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  const int32_t type = rec ? rec->type : kGmGmkCogType;
  if (type != kGmGmkCogType && type != kGmGmkGearWheelType && type != kGmGmkBigGearType) return nullptr;
  GM_GMK_CREATE c{};
  c.priority = type == kGmGmkBigGearType ? kGmGmkPriority : kGmGmkCarrierPriority;
  c.moveSet = 0;
  GM_GMK_GEAR* w = gmGmkCreate<GM_GMK_GEAR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  // A wheel already finished stays hidden at its starting place, with no model, sound or main2;
  // the marker supplies the visible one.
  if (type == kGmGmkGearWheelType && rec && (rec->last >> 8)) {
    o->dispFlags |= kGmDispHidden;
    o->moveFlags |= 0x2100u;
    o->flags |= kGmObjDefeated;
    return o;
  }
  o->main = gearLinks;
  o->task->destroy = gearDestroy;
  gmGmkCuePlay(o, "Gear");
  int32_t count = 0;
  if (type == kGmGmkCogType) {
    const GM_MODEL* set = gmGmkGearModels(kGmGmkGearSetCog, &count);
    gmGmkAttachModel(o, &w->model, set, count, 0, kGearDepth);
    o->post = gearSoundNear;
    gmGmkCueSetControl(o->cue, "Speed", float(std::clamp<int32_t>(int8_t(gearParam(w, 0)), 0, 3) + 1) * 0.2f);
  } else {
    const GM_MODEL* set = gmGmkGearModels(type == kGmGmkGearWheelType ? kGmGmkGearSetWheel : kGmGmkGearSetBig, &count);
    gmGmkAttachModel(o, &w->model, set, count, 0, kGearDepth);
    int32_t parts = 0;
    const GM_MODEL* p = gmGmkGearModels(kGmGmkGearSetParts, &parts);
    if (p && parts > 0) gmModelCopy(&p[0], &w->part1);
    if (p && parts > 1) gmModelCopy(&p[1], &w->part2);
    o->post = gearSound;
    w->part2.drawFlagsB = (w->part2.drawFlagsB & ~0x1u) | 0x2u;
  }
  GM_SOLID& s = w->so.solid;
  s.flags |= kGearSolidFlags;
  s.owner = o;
  s.width = s.height = 176;
  s.boxLeft = s.boxTop = -88;
  o->moveFlags &= ~kGmMoveGravity;
  o->dispFlags |= kGearDispFlag;
  w->so.stageFlags |= kGearNoSqueeze;
  w->model.drawFlagsB = (w->model.drawFlagsB & ~0x1u) | 0x2u;

  if (type == kGmGmkCogType) {
    o->moveFlags |= 0x2100u;
    const int32_t p0 = std::clamp<int32_t>(int8_t(gearParam(w, 0)), 0, 3);
    const int32_t p1 = std::clamp<int32_t>(int8_t(gearParam(w, 1)), 0, 3);
    w->speed = float(p0 * 32 + 32) * ((gearFlags(w) & 0x1u) ? -1.0f : 1.0f);
    // The pose is a function of the stage's frame counter: a cog made again
    // stands as it would have.
    const uint32_t period = uint32_t(65536.0f / std::fabs(w->speed));
    // The period is the number of frames in a turn. At speed 64 it is 1024, so frame 1500 counts
    // as 476 and gives 30464 before the phase offset.
    w->acc = w->speed * float(uint32_t(gmStageFrame) % period) + float(p1 * 0x800);
    const float turns = w->acc / 65536.0f;
    // The offset can carry the sum past a turn: 65504 + 6144 = 71648 becomes 6112.
    if (std::fabs(turns) >= 1.0f) w->acc -= 65536.0f * std::trunc(turns);
    gearPose(w);
    w->tooth = 0;
    s.heights = gmGmkGearParts[0].heights;
    s.angles = gmGmkGearParts[0].angles;
    w->lastAngle = o->angle[2];
    o->main2 = gmGmkGearTurn;
  } else if (type == kGmGmkGearWheelType) {
    gmGmkGearWheelSetUp(o, extra);
  } else {
    s.heights = gmGmkGearParts[kGmGmkGearBodyPair].heights;
    s.angles = gmGmkGearParts[kGmGmkGearBodyPair].angles;
    // The teeth box reaches 92 from the centre, 4 beyond the solid's 88, so a wheel can touch it
    // from outside the solid.
    gearToothBox(&w->so, 92, bigGearMesh);
    o->dispFlags |= 0x1000100u;
    o->moveFlags |= 0x2100u;
    w->progress = 0x10000;
    const int32_t p3 = gearParam(w, 3);
    // Zero avoids the division and also tells the wheel that no rewind follows. A parameter of 4
    // gives 65536 / 120 = 546.
    w->rewindRate = p3 ? 0x10000 / (p3 * 30) : 0;
    o->main2 = nullptr;
    o->draw = gmGmkGearWheelDraw;
  }
  return o;
}

GM_OBJ_WORK* gmGmkGearMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c{};
  c.priority = kGmGmkCarrierPriority;
  c.dispSet = kGmDispHidden;
  GM_GMK_GEAR* w = gmGmkCreate<GM_GMK_GEAR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  if (rec && (rec->last >> 8)) {
    // A finished wheel stands at its marker, which goes when it goes.
    const uint8_t none[4] = {};
    GM_OBJ_WORK* wheel = gmEvtSpawnObj(kGmGmkGearWheelType, x, y, 0, none, 1);
    o->flags |= 0x12u;
    o->parent = gmObjHandle(wheel);
    return o;
  }
  o->main = gearLinks;
  gearToothBox(&w->so, 32, gearMarkerHit);
  if (rec && (rec->flags & 0x1u)) o->main2 = gearMarkerWatch;
  return o;
}

// The pose moves in jumps: at speed 32 the angle changes once in 32 frames, and a standing player
// is rotated only on those frames.
void gmGmkGearTurn(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = gearOf(o);
  w->acc += w->speed;
  if (w->acc < -65536.0f) w->acc += 65536.0f;
  if (w->acc > 65536.0f) w->acc -= 65536.0f;
  w->lastAngle = o->angle[2];
  gearPose(w);
  // The signed 16-bit difference survives the wrap: from 0xFC00 to 0 is +0x400, not almost a full
  // turn back.
  const int16_t change = int16_t(o->angle[2] - w->lastAngle);
  if (change == 0) return;
  GM_OBJ_WORK* p = gmObjGet(w->so.solid.rider);
  if (!p || p->kind != kGmObjKindPlayer) return;
  const float ox = p->pos.x - o->pos.x;
  const float oy = -(p->pos.y - o->pos.y);
  const float c = qxCosAngle(uint16_t(change));
  const float s = qxSinAngle(uint16_t(change));
  // The old position is saved before the move, so moveDisp holds just this rotation.
  p->prevPos = p->pos;
  p->pos.x = o->pos.x + ox * c - oy * s;
  p->pos.y = o->pos.y - (ox * s + oy * c);
  p->moveDisp = GM_VEC3{p->pos.x - p->prevPos.x, p->pos.y - p->prevPos.y, 0.0f};
}
