/*
 * Runs two objects, a nest and the Scara it spawns. The nest waits in nestWatch until nestSearch,
 * its search box callback, meets a player; it then opens, spawns a Scara, sets the release bit in
 * its kind flags, closes and rearms. The Scara emerges, waits in scaraReady for that bit, runs
 * until its timer ends, blinks, explodes through a separate effect object and is killed. The
 * parent handle set in nestOpenEnter links the two and is dropped when the run starts.
 */
#include "game/enemies/gmEneScara.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace {

constexpr uint32_t kScaraNoLockOn = 0x8000;
constexpr uint32_t kScaraCeiling = 0x2;
constexpr int32_t kNestRearm = 120;
constexpr int32_t kNestRelease = 26;
constexpr int32_t kScaraBlinkFrames = 30;
constexpr int32_t kScaraBlastFrames = 30;
constexpr float kScaraSandDrag = 0.92f;
constexpr float kScaraSandGravity = 0.015f;
constexpr float kScaraGravity = 0.1640625f;
constexpr uint8_t kScaraSandAttr = 0x20;

GM_ENE_SCARA* scara(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SCARA*>(o); }

// On a ceiling contact the object stops where it is for good.
void scaraFreeze(GM_OBJ_WORK* o) {
  if (!(o->moveFlags & kScaraCeiling)) return;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap | kGmMoveNoMoveCb;
}

// --- nest ---

void nestIdle(GM_OBJ_WORK* o);
void nestWatch(GM_OBJ_WORK* o);
void nestOpen(GM_OBJ_WORK* o);
void nestRelease(GM_OBJ_WORK* o);
void nestClose(GM_OBJ_WORK* o);

// The nest's motions are 2 to 7; each has the material animation two below
// it, shown from its start.
constexpr uint32_t kNestMatBelowMotion = 2;

// Motion 4 thus shows material animation 2, and motion 7 shows 5.
void nestMotion(GM_OBJ_WORK* o, uint32_t left, uint32_t right) {
  gmEneSetMotionByFacing(left, right, o);
  gmEneSetMatAnim(o, int32_t((gmEneFacesLeft(o) ? left : right) - kNestMatBelowMotion));
}

void nestIdleEnter(GM_OBJ_WORK* o, int32_t delay) {
  nestMotion(o, 2, 3);
  o->dispFlags |= kGmDispLoop;
  o->timer = float(delay);
  // Off during the wait, so a player already standing there cannot open the nest before nestWatch.
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  o->main2 = nestIdle;
}

// The object layer counts the timer down before the state runs.
void nestIdle(GM_OBJ_WORK* o) {
  scaraFreeze(o);
  if (o->timer > 0.0f) return;
  o->timer = 0.0f;
  gmEneBoxActive(o, kGmEneBoxSearch, true);
  o->main2 = nestWatch;
}

void nestWatch(GM_OBJ_WORK* o) { scaraFreeze(o); }

void nestOpenEnter(GM_OBJ_WORK* o) {
  nestMotion(o, 4, 5);
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  const uint8_t none[4] = {0, 0, 0, 0};
  // The Scara takes the nest's own flags and parameters, so the nest's placement sets its
  // direction, speed and run time.
  if (GM_OBJ_WORK* s = gmEvtSpawnObj(kGmEneScaraType, o->pos.x, o->pos.y, rec ? rec->flags : 0,
                                     rec ? rec->param : none, 0)) {
    s->parent = gmObjHandle(o);
  }
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  // The bit stays set from the last cycle, so it has to be cleared before the new Scara looks at
  // it in scaraReady.
  o->word[kGmEneKindFlags].i &= ~kGmEneScaraRelease;
  o->main2 = nestOpen;
}

void nestOpen(GM_OBJ_WORK* o) {
  scaraFreeze(o);
  if (!gmEneMotionEnded(o)) return;
  nestMotion(o, 6, 7);
  // The release is timed from the start of this motion; nestClose then waits for the motion's end.
  o->timer = float(kNestRelease);
  o->main2 = nestRelease;
}

void nestRelease(GM_OBJ_WORK* o) {
  scaraFreeze(o);
  if (o->timer > 0.0f) return;
  o->timer = 0.0f;
  o->word[kGmEneKindFlags].i |= kGmEneScaraRelease;
  o->main2 = nestClose;
}

void nestClose(GM_OBJ_WORK* o) {
  scaraFreeze(o);
  if (gmEneMotionEnded(o)) nestIdleEnter(o, kNestRearm);
}

// A player at or behind the nest's x opens it.
void nestSearch(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  const GM_OBJ_WORK* p = other->owner;
  // The nestWatch check also limits one opening to one Scara: nestOpenEnter changes main2, so a
  // second player touched in the same frame is ignored.
  if (!o || !p || p->kind != kGmObjKindPlayer || o->main2 != nestWatch) return;
  if (gmEneFacesLeft(o) ? p->pos.x < o->pos.x : p->pos.x > o->pos.x) return;
  nestOpenEnter(o);
}

// --- Scara ---

void scaraEmerge(GM_OBJ_WORK* o);
void scaraReady(GM_OBJ_WORK* o);
void scaraRun(GM_OBJ_WORK* o);
void scaraInSand(GM_OBJ_WORK* o);
void scaraBlink(GM_OBJ_WORK* o);
void scaraGone(GM_OBJ_WORK* o);

// The attack box as an s x s square around the body node.
// Until the model was first posed the body is taken to be at the position.
GM_VEC3 scaraBody(GM_OBJ_WORK* o) {
  const GM_VEC3 b = gmEneNodePos(o, 0);
  return (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f) ? o->pos : b;
}

void scaraBoxAtBody(GM_OBJ_WORK* o, int16_t s) {
  const GM_VEC3 b = scaraBody(o);
  GM_HIT_BOX* box = &gmStageObj(o)->box[kGmEneBoxAttack];
  // s 32 gives -16 to 16; s 0 gives a box without size, used while the Scara is still emerging.
  box->xMin = box->yMin = int16_t(-s / 2);
  box->xMax = box->yMax = int16_t(s / 2);
  box->offset[0] = b.x - o->pos.x;
  box->offset[1] = b.y - o->pos.y;
  box->offset[2] = b.z - o->pos.z;
}

// The body rolls by this frame's travel: r x 500 about z, on top of the
// pose it came out of the ground with.
void scaraRoll(GM_OBJ_WORK* o) {
  const float dx = o->pos.x - o->prevPos.x, dy = o->pos.y - o->prevPos.y;
  // On the ground the height change counts, in the air only the x travel: dx 3, dy 4 gives 5 or 3.
  // Moving right makes the angle negative. At 65536 units a turn, the factor 500 makes a full roll
  // about every 131 units of travel.
  float r = (o->moveFlags & kGmMoveGround) ? std::sqrt(dx * dx + dy * dy) : std::sqrt(dx * dx);
  if (dx > 0.0f) r = -r;
  if (o->model) qxMatrixRotateZ(&o->model->postMatrix, &o->model->postMatrix, QX_ANGLE(r * 500.0f));
}

// Both cells one unit below the map box's bottom corners on map layer 1
// carry the sand attribute.
bool scaraInSandCells(const GM_OBJ_WORK* o) {
  // With a map box from -5 to 5 and its bottom at 20, an object at (100, 200) tests (95, 221) and
  // (105, 221); standing half on sand does not count.
  const float y = o->pos.y + float(o->mapBox[3]) + 1.0f;
  return (gmMapGetAttr(y, o->pos.x + float(o->mapBox[0]), 1) & kScaraSandAttr) &&
         (gmMapGetAttr(y, o->pos.x + float(o->mapBox[2]), 1) & kScaraSandAttr);
}

void scaraEmergeEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(0, 1, o);
  o->word[kGmEneSecondTimer].i = 0;
  if (GM_EFF_WORK* eff = gmEffSpawnExt(75, nullptr)) {
    eff->obj.pos = o->pos;
    eff->obj.pos.x += gmEneFacesLeft(o) ? 16.0f : -16.0f;
  }
  gsSndPlayCue(o->cue, "Scara01", 0);
  o->main2 = scaraEmerge;
}

void scaraEmerge(GM_OBJ_WORK* o) {
  scaraFreeze(o);
  scaraBoxAtBody(o, 0);
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionByFacing(8, 8, o);
  // The motion has carried the body away from the position, so the position moves to the body and
  // the post matrix takes over the node's rotation; scaraRoll goes on from there.
  o->pos = scaraBody(o);
  if (o->model) gmMatRotationOnly(gmSnmNode(&scara(o)->snm, 0), &o->model->postMatrix);
  o->dispFlags |= kGmDispNoFacing;
  o->main2 = scaraReady;
}

void scaraReady(GM_OBJ_WORK* o) {
  scaraFreeze(o);
  scaraBoxAtBody(o, 32);
  const GM_OBJ_WORK* nest = gmObjGet(o->parent);
  // Waits until the nest sets the release bit; a nest that no longer exists counts as not
  // released.
  if (!nest || !(nest->word[kGmEneKindFlags].i & kGmEneScaraRelease)) return;
  const float s = float(scara(o)->runSpeed);
  // The run goes right when the facing is left, and the other way round.
  o->groundSpeed = gmEneFacesLeft(o) ? s : -s;
  o->moveFlags = (o->moveFlags & ~(kGmMoveNoMap | kGmMoveNoMoveCb)) | kGmMoveSlopeAccel | kGmMoveGravity;
  o->timer = float(scara(o)->runTime);
  // From here the Scara no longer depends on its nest, which may clear the bit for a new one.
  o->parent = GM_OBJ_HANDLE{};
  const bool left = gmEneFacesLeft(o);
  if (GM_EFF_WORK* eff = gmEffSpawnExt(left ? 74 : 73, nullptr)) {
    eff->obj.pos = GM_VEC3{o->pos.x + (left ? -4.0f : 4.0f), o->pos.y - 4.0f, o->pos.z + 32.0f};
  }
  if (GM_EFF_WORK* eff = gmEffSpawnExt(72, o)) {
    gmEffSetOffset(eff, 0.0f, 16.0f, 0.0f);
    eff->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  }
  gsSndPlayCue(o->cue, "Scara02", 0);
  o->main2 = scaraRun;
}

void scaraBlinkEnter(GM_OBJ_WORK* o) {
  o->timer = float(kScaraBlinkFrames);
  o->main2 = scaraBlink;
}

// The run's step in and out of sand: roll, keep the box on the body and
// blink when the run time is up.
void scaraRunStep(GM_OBJ_WORK* o) {
  if (o->moveFlags & kScaraCeiling) {
    scaraFreeze(o);
    gsSndStopCue(o->cue, 0);
  } else {
    scaraRoll(o);
  }
  scaraBoxAtBody(o, 32);
  if (o->timer > 0.0f) return;
  o->timer = 0.0f;
  gsSndStopCue(o->cue, 0);
  scaraBlinkEnter(o);
}

void scaraRun(GM_OBJ_WORK* o) {
  if (scaraInSandCells(o)) {
    o->speed.y = 0.0f;
    // About a tenth of kScaraGravity, so the fall in sand is slow; scaraInSand restores the normal
    // value on leaving it.
    o->gravity = kScaraSandGravity;
    gsSndStopCue(o->cue, 0);
    o->main2 = scaraInSand;
  }
  // Called last, because at the end of the run time it installs scaraBlink over the state chosen
  // above.
  scaraRunStep(o);
}

void scaraInSand(GM_OBJ_WORK* o) {
  if (scaraInSandCells(o)) {
    // The drag compounds: by itself it brings a speed of 4 down to about 1.74 in ten steps.
    o->groundSpeed *= kScaraSandDrag;
  } else {
    o->gravity = kScaraGravity;
    gsSndPlayCue(o->cue, "Scara02", 0);
    o->main2 = scaraRun;
  }
  scaraRunStep(o);
}

// The blast's step: it hurts on each of its kScaraBlastFrames steps (its
// own count: the object timer has already been counted down when the first
// step runs).
void scaraBlast(GM_OBJ_WORK* o) {
  // A count of 30 lets 30 steps pass; the next one reads 0, sets back the flag scaraExplode
  // cleared and ends the stepping.
  if (o->word[0].i-- > 0) return;
  o->flags |= 0x2u;
  o->main2 = nullptr;
}

void scaraExplode(GM_OBJ_WORK* o) {
  gsSndPlayCue(o->cue, "Scara03", 0);
  GM_EFF_WORK* eff = gmEffSpawnExt(71, nullptr);
  // Without an effect object there is a sound but no blast; scaraBlink removes the Scara either
  // way.
  if (!eff) return;
  GM_OBJ_WORK* b = &eff->obj;
  b->pos = o->pos;
  b->flags &= ~0x2u;
  const uint16_t attack[2] = {0, 6}, guard[2] = {0xFFFB, 0xFFFB};
  gmObjSetHitMasks(b, attack, guard, 3);
  // Box 1 becomes a 64 x 64 square around the blast; an effect without exactly two boxes gets no
  // such area.
  if (b->boxes && b->boxCount == 2) {
    GM_HIT_BOX* box = &b->boxes[1];
    box->xMin = box->yMin = -32;
    box->xMax = box->yMax = 32;
    box->flags = (box->flags | kGmHitActive) & ~kGmHitDisabled;
  }
  b->timer = float(kScaraBlastFrames);
  b->word[0].i = kScaraBlastFrames;
  b->main2 = scaraBlast;
}

void scaraBlink(GM_OBJ_WORK* o) {
  if (o->moveFlags & kScaraCeiling) {
    scaraFreeze(o);
  } else {
    scaraRoll(o);
  }
  // One colour cycle lasts 8 frames, as 0x1FFF is about an eighth of a turn. Timer 2 gives s near
  // 1 and a white flash colour; timer 6 gives s near 0 and pure red.
  const float s = 0.5f + 0.5f * qxSinAngle(QX_ANGLE((int32_t(o->timer) % 8) * 0x1FFF));
  const float rgb[3] = {1.0f, s, s};
  gmObjSetFlashColor(rgb, o, 0.7f, 0.0f, 10000.0f);
  if (o->timer > 0.0f) return;
  o->timer = 0.0f;
  scaraExplode(o);
  // The kill flag is set one step later, by scaraGone.
  o->main2 = scaraGone;
}

void scaraGone(GM_OBJ_WORK* o) {
  scaraFreeze(o);
  o->flags |= kGmObjKill;
}

const GM_ENE_STATE_NAME kScaraStates[] = {
    {nestIdle, "NestIdle"},       {nestWatch, "NestWatch"},     {nestOpen, "NestOpen"},
    {nestRelease, "NestRelease"}, {nestClose, "NestClose"},     {scaraEmerge, "ScaraEmerge"},
    {scaraReady, "ScaraReady"},   {scaraRun, "ScaraRun"},       {scaraInSand, "ScaraInSand"},
    {scaraBlink, "ScaraBlink"},   {scaraGone, "ScaraGone"},     {scaraBlast, "ScaraBlast"}};

void scaraNames() { gmEneStateNamesAdd(kScaraStates, int32_t(sizeof(kScaraStates) / sizeof(kScaraStates[0]))); }

}  // namespace

GM_OBJ_WORK* gmEneScaraNestCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  scaraNames();
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_SCARA_NEST),
                                   {kGmEneScaraMotionSlot, 0, kGmEneScaraMatSlot});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  gmEneSetFacesLeft(o, (gmEneParams(rec).flags & 0x1) != 0);
  o->pos.z = gmDepthEntry(22);
  gmEneBoxOn(o, kGmEneBoxAttack, -4, -4, 4, 4);
  gmEneBoxOn(o, kGmEneBoxBody, -16, -16, 16, 16);
  e->so.box[kGmEneBoxAttack].offset[1] = -8.0f;
  e->so.box[kGmEneBoxBody].offset[1] = -8.0f;
  gmEneBoxOn(o, kGmEneBoxSearch, -128, -72, 128, 56);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  e->so.box[kGmEneBoxSearch].onDefence = nestSearch;
  gmEneWalker(o, -8, -8, 8, 0);
  // Delay 0 lets a fresh nest start watching on its first step, while later waits take kNestRearm.
  nestIdleEnter(o, 0);
  return o;
}

GM_OBJ_WORK* gmEneScaraCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  scaraNames();
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_SCARA), {kGmEneScaraMotionSlot, 1});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_SCARA* s = scara(o);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  // The nest passes extra 0, so its Scaras face by the flag; a nonzero low byte forces left.
  gmEneSetFacesLeft(o, (p.flags & 0x1) || (extra & 0xFF));
  s->runSpeed = p.p0;
  // In frames, with p1 counting blocks of 60: p1 3, p2 30 gives 210.
  s->runTime = int32_t(p.p1) * 60 + int32_t(p.p2);
  o->dispFlags |= kGmDispPostMatrix | kGmDispRenderState;
  o->moveFlags |= kGmMoveSlopeAccel | kGmMoveGroundSpeed;
  e->so.stageFlags |= kScaraNoLockOn;
  o->pos.z = gmDepthEntry(22);
  // Without size at first; scaraBoxAtBody sets the extent and follows the body on each step.
  gmEneBoxOn(o, kGmEneBoxAttack, 0, 0, 0, 0);
  gmEneBoxActive(o, kGmEneBoxBody, false);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  o->slopeAccelWith = 0.125f;
  o->slopeAccelAgainst = 0.125f;
  o->groundSpeedMax = 15.0f;
  o->mapBox[0] = -5;
  o->mapBox[1] = -20;
  o->mapBox[2] = 5;
  o->mapBox[3] = 20;
  o->moveFlags &= ~kGmMoveNoMap;
  gmEneSnmInit(o, &s->snm, 8);
  gmEneNodePos(o, 0);
  gmObjSoundRenew(o);
  scaraEmergeEnter(o);
  return o;
}
