/*
 * Turns falling drops into pairs of waves on a stretch of floor, lets players there lose little
 * speed, and starts chute slides and their sound. Box callbacks begin the work: a drop in box 0 of
 * a stretch claims a manager slot and spawns two waves, which rise and run through their own state
 * functions. An end object sets a stop bit that the wave reads on its next step; the wave then
 * dissolves, and its destroy hook starts the countdown that frees the slot. The slot arrays are
 * shared by the whole file and cleared whenever a manager is made.
 */
#include "game/gimmicks/zone/gmGmkOil.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kOilWaveStop = 0x1;
constexpr uint32_t kOilBoxMarks = kGmHitNoAttackMark | kGmHitNoDefenceMark;  // 0xC0
constexpr int32_t kOilWaveFreeFrames = 60;
constexpr float kOilScrollU = 0.0078f, kOilScrollV = 0.02f;

struct OilChuteRow {
  int32_t model, matAnim;
  bool box;
  int16_t x0, y0, x1, y1;
  float speed;
};
// Indexed by record type minus kGmGmkOilSliderFirst. The sign of the speed matches the side the
// box lies on: type 643 gives row 2, a box from x 0 to 64 and speed 10, while type 644 gives row
// 3, x -64 to 0 and speed -10.
constexpr OilChuteRow kOilChutes[7] = {
    {0, 0, false, 0, 0, 0, 0, 0.0f},     {1, 1, false, 0, 0, 0, 0, 0.0f},  {2, 2, true, 0, -16, 64, 64, 10.0f},
    {3, 3, true, -64, -16, 0, 64, -10.0f}, {4, 4, true, 0, -16, 64, 32, 8.0f}, {5, 5, true, -64, -16, 0, 32, -8.0f},
    {6, 6, false, 0, 0, 0, 0, 0.0f}};

// The wave manager and its remembered drops. The drops are handles: a new
// drop made at the address of a forgotten one is not taken for it.
GM_OBJ_HANDLE gOilManager;
GM_OBJ_HANDLE gOilDrop[kGmGmkOilSlots];
int32_t gOilTimer[kGmGmkOilSlots];
GM_GMK_ONE<GM_GMK_OIL_SOUND> gOilSound;

// The area of a stretch or end: x p6..p6+p8, y p7..p7+p9 (p6, p7 signed).
void oilArea(GM_HIT_BOX* b, const GM_EVT_REC* rec) {
  const int32_t x = rec ? int8_t(rec->param[0]) : 0, y = rec ? int8_t(rec->param[1]) : 0;
  // Width and height stay unsigned, so they reach 255 where the offsets stop at 127. Bytes 0xF0,
  // 0, 200, 32 give x -16 to 184 and y 0 to 32; without a record the box is empty.
  const int32_t w = rec ? rec->param[2] : 0, h = rec ? rec->param[3] : 0;
  gmHitBoxInit(b, int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h));
}

bool oilModelEnded(const GM_OBJ_WORK* o) { return !o->model || (o->dispFlags & kGmDispEnded); }

void oilManagerMain(GM_OBJ_WORK* m) {
  bool busy = false;
  for (int i = 0; i < kGmGmkOilSlots; ++i) {
    // A claimed slot sits at -1, which this countdown passes over, so it stays busy until
    // oilWaveDestroy writes 60. The drop is forgotten on the same step that brings the timer to 0.
    if (gOilTimer[i] > 0) --gOilTimer[i];
    if (gOilTimer[i] == 0) gOilDrop[i] = {};
    if (gOilTimer[i] != 0) busy = true;
  }
  if (busy) return;
  m->flags |= kGmObjKill;
  m->main2 = nullptr;
  // Cleared at once, so a drop that lands before this object is really gone gets a new manager
  // instead of one marked to die.
  if (gOilManager == m->handle) gOilManager = {};
}

void oilManagerDestroy(GS_TASK_HEAD* head) {
  auto* m = static_cast<GM_OBJ_WORK*>(head->extra);
  // Covers a manager destroyed before its slots ran out. The comparison keeps a late destroy from
  // wiping the handle of a newer manager.
  if (m && gOilManager == m->handle) gOilManager = {};
  gmGmkEffectDestroy(head);
}

GM_OBJ_WORK* oilManagerCreate() {
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  if (!e) return nullptr;
  GM_OBJ_WORK& m = e->obj;
  m.pos = GM_VEC3{gmCameraViewCenterX(), gmCameraViewCenterY(), 0.0f};
  m.flags |= kGmObjDefeated | kGmObjNoCull;
  m.moveFlags |= kGmMoveNoMap;
  m.dispFlags |= 0x400000u | kGmDispHidden;
  // Slots may still be set from a manager that went early, and a leftover -1 would block its slot
  // for good.
  for (int i = 0; i < kGmGmkOilSlots; ++i) {
    gOilDrop[i] = {};
    gOilTimer[i] = 0;
  }
  m.main2 = oilManagerMain;
  m.task->destroy = oilManagerDestroy;
  gOilManager = gmObjHandle(&m);
  return &m;
}

// ---- the wave ----

void oilWaveFade(GM_GMK_OIL_WAVE* w);

void oilWaveEnd(GM_GMK_OIL_WAVE* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // Half the wave speed becomes the play rate of the dissolve: a wave at speed 10 plays it at 5,
  // one at speed 2 at 1.
  const float half = o->word[2].f * 0.5f;
  gmGmkSetMotion(o, 2, false);
  if (o->model) {
    gmGmkSelectMatAnim(o->model, 1);
    o->model->motionSpeed[0] = half;
    o->model->texAnimSpeed = half;
  }
  gmGmkBoxOff(o, 1);
  w->state = oilWaveFade;
}

void oilWaveMain(GM_GMK_OIL_WAVE* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (o->word[0].u & kOilWaveStop) {
    oilWaveEnd(w);
    if (o->cue) gsSndStopCue(o->cue, 0);
    return;
  }
  // The wave rises in place until its material animation is done; without
  // one it runs at once.
  bool risen = true;
  if (o->model && o->model->motion) {
    const float last = kyMatAnimLastFrame(o->model->motion) - kyMatAnimFirstFrame(o->model->motion);
    // One frame early counts as done: with a length of 30 the wave sets off at frame 29.
    risen = o->model->texAnimFrame + 1.0f >= last;
  }
  if (risen) {
    // Read from word[2] on each step and not at creation, because gmGmkOilRoadDrop fills in the
    // speed only after the spawn has returned.
    o->speed.x = w->side == 0 ? o->word[2].f : -o->word[2].f;
    if (o->model) o->model->texAnimSpeed = 1.0f;
  }
  if (o->model && (o->dispFlags & kGmDispEnded)) gmGmkSetMotion(o, 0, false);
}

void oilWaveFade(GM_GMK_OIL_WAVE* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // A wave without a model counts as ended and goes on the first step here; otherwise it would
  // wait forever for a flag no animation sets.
  if (!oilModelEnded(o)) return;
  o->flags |= kGmObjKill;
  o->dispFlags |= kGmDispHidden;
}

void oilWaveDraw(GM_OBJ_WORK* o) {
  GM_GMK_OIL_WAVE* w = gmGmkWork<GM_GMK_OIL_WAVE>(o);
  if (!(gmObjSys.sysFlags & kGmSysPaused)) {
    // The scroll follows the wave's speed and side: speed 10 moves u by 0.078 a frame, down for
    // side 1 and up for side 0. Steps this small need only one wrap to stay within 0 to 1. A
    // paused game still draws the wave but holds the scroll.
    const float du = o->word[2].f * kOilScrollU;
    if (w->side == 1) {
      w->u -= du;
      if (w->u < 0.0f) w->u += 1.0f;
    } else {
      w->u += du;
      if (w->u > 1.0f) w->u -= 1.0f;
    }
    w->v += kOilScrollV;
    if (w->v > 1.0f) w->v -= 1.0f;
  }
  gmObjDraw(o);
}

void oilWaveDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    const int32_t slot = o->word[1].i;
    // Only one wave of a pair carries a slot number; its partner has -1 and is passed over here.
    // The slot is not freed at once: for 60 more manager steps the same drop is still recognised
    // and makes no second pair.
    if (slot >= 0 && slot < kGmGmkOilSlots) gOilTimer[slot] = kOilWaveFreeFrames;
  }
  gmStageObjRelease(head);
}

// ---- the sound singleton ----

void oilSoundMain(GM_OBJ_WORK* o) {
  GM_GMK_OIL_SOUND* w = gmGmkWork<GM_GMK_OIL_SOUND>(o);
  for (int s = 0; s < 2; ++s) {
    const GM_PLY_WORK* p = gmPlyOfSlot(s);
    if (!p) continue;
    const bool sliding = p->state == 160 || (p->state == 53 && (p->extra & kGmGmkOilSparksOff));
    // A cue that has run out while the player still slides is no longer busy, so it is started
    // again here.
    const bool busy = gmGmkCueBusy(w->cue[s]) != 0;
    if (sliding && !busy) {
      gmGmkCuePlay(&w->cue[s], "OilSlider01");
    } else if (!sliding && busy) {
      // Stopped and given back: the singleton outlives the chutes, so it
      // holds a cue player only while a player slides.
      gmGmkCueRelease(&w->cue[s]);
    }
  }
}

void oilSoundDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_OIL_SOUND* w = gmGmkWork<GM_GMK_OIL_SOUND>(o);
    // The cues belong to this object and are given back before the release, while its work can
    // still be read.
    for (GS_SND_CUE*& c : w->cue) gmGmkCueRelease(&c);
    gOilSound.forget(o);
  }
  gmStageObjRelease(head);
}

}  // namespace

float gmGmkOilRoadSpeed(uint16_t flags) {
  // Bits 0 and 1 hold the direction and are shifted out. Flags 0x5 give 1, so speed 10; flags 0x9
  // give 2, so 2.5; flags 0x1 fall to the default, 3.
  switch ((flags >> 2) & 0x3) {
    case 1:
      return 10.0f;
    case 2:
      return 2.5f;
    case 3:
      return 2.0f;
    default:
      return 3.0f;
  }
}

GM_OBJ_WORK* gmGmkOilRoadCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMoveCb | kGmMoveNoMap | kGmMoveWallFlag;
  c.dispSet = kGmDispHidden;
  GM_GMK_OIL_ROAD* w = gmGmkCreate<GM_GMK_OIL_ROAD>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_HIT_BOX& drop = w->so.box[0];
  oilArea(&drop, rec);
  drop.attackMask = 0;
  drop.guardMask = 0xFFFD;
  drop.strength = 2;
  drop.resistance = 1;
  drop.group = 0;
  drop.hitGroups = 4;
  drop.flags |= kGmHitActive;
  drop.onDefence = gmGmkOilRoadDrop;
  drop.accept = gmGmkOilRoadAcceptDrop;
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& floor = w->so.box[2];
  oilArea(&floor, rec);
  floor.attackMask = 0;
  floor.guardMask = 0xFFFE;
  floor.strength = 2;
  floor.resistance = 0;
  floor.group = 2;
  floor.hitGroups = 1;
  floor.flags |= kGmHitActive | kOilBoxMarks;
  floor.onDefence = gmGmkOilRoadFloor;
  const uint16_t flags = rec ? rec->flags : 0;
  // Bit 0x1 wins when both direction bits are set.
  w->direction = (flags & 0x1) ? 1 : (flags & 0x2) ? 2 : 0;
  w->slot = -1;
  w->speed = gmGmkOilRoadSpeed(flags);
  // The stretch has no step of its own; whatever it does happens in the callbacks of its two
  // boxes, which cover the same area.
  o->main2 = nullptr;
  return o;
}

int gmGmkOilRoadAcceptDrop(GM_HIT_BOX*, GM_HIT_BOX* other) {
  return other && other->owner && other->owner->kind == kGmEffKind ? 1 : 0;
}

void gmGmkOilRoadDrop(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* e = other ? other->owner : nullptr;
  if (!o || !e || e->kind != kGmEffKind) return;
  // A drop whose parent is already gone still counts; only a living parent of another type rules
  // it out.
  if (GM_OBJ_WORK* parent = gmObjGet(e->parent)) {
    if (gmGmkType(parent) != kGmGmkOilDropParentType) return;
  }
  // The manager has to exist before the slots are read, since making one clears them.
  if (!gmGmkOilManager() && !oilManagerCreate()) return;
  int free = -1;
  for (int i = 0; i < kGmGmkOilSlots; ++i) {
    // The whole table is searched before the free slot is used, because the same drop may be
    // remembered at a higher index. When no slot is free the drop makes no waves.
    if (gOilTimer[i] != 0 && gOilDrop[i] == e->handle) return;
    if (free < 0 && gOilTimer[i] == 0) free = i;
  }
  if (free < 0) return;
  gOilDrop[free] = e->handle;
  gOilTimer[free] = -1;
  GM_GMK_OIL_ROAD* w = gmGmkWork<GM_GMK_OIL_ROAD>(o);
  w->slot = free;
  const GM_HIT_BOX& area = w->so.box[0];
  float x = e->pos.x;
  // Keeps the start off the edge the waves set out from. With the stretch at x 100 and xMin 0, a
  // drop at 120 is under 132 and starts at 136; direction 2 mirrors this at xMax.
  if (w->direction == 1 && x < o->pos.x + area.xMin + 32.0f) x = o->pos.x + area.xMin + 36.0f;
  if (w->direction == 2 && x > o->pos.x + area.xMax - 32.0f) x = o->pos.x + area.xMax - 36.0f;
  const float y = o->pos.y + area.yMax;
  const GM_EVT_REC* rec = w->so.rec;
  const uint8_t none[4] = {};
  for (int32_t extra = 0; extra < 2; ++extra) {
    GM_OBJ_WORK* wave =
        gmEvtSpawnObj(kGmGmkOilWaveType, x, y, rec ? rec->flags : 0, rec ? rec->param : none, extra);
    if (!wave) continue;
    wave->parent = gmObjHandle(o);
    wave->word[2].f = w->speed;
    // The wave running away from the start holds the slot.
    const bool holds = (w->direction == 1) == (extra == 1);
    // With direction 1 the right-moving wave (extra 1) holds the slot. With 2, and also with 0,
    // the left-moving one does.
    wave->word[1].i = holds ? free : -1;
  }
}

void gmGmkOilRoadFloor(GM_HIT_BOX*, GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (!gmPlyOnGround(p)) return;
  p->extra |= kGmGmkOilFloorBit;
  p->floorOil = kGmGmkOilFloorValue;
  const float step = gmObjSys.timeStep;
  const bool right = gmPlyInputRight(p) != 0, left = gmPlyInputLeft(p) != 0;
  // Steering against the motion costs 0.02 per time step and no input 0.04, so a player at 6 drops
  // to 5.98 or 5.96. Steering along with the motion costs nothing here.
  if ((right && po->groundSpeed < 0.0f) || (left && po->groundSpeed > 0.0f)) {
    po->groundSpeed = gmDecelZero(po->groundSpeed, 0.02f * step);
  } else if (!right && !left) {
    po->groundSpeed = gmDecelZero(po->groundSpeed, 0.04f * step);
  }
}

GM_OBJ_WORK* gmGmkOilWaveCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMap;
  GM_GMK_OIL_WAVE* w = gmGmkCreate<GM_GMK_OIL_WAVE>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const bool right = extra == 1;
  w->side = right ? 0 : 1;
  o->word[0].u = 0;
  // Slot and speed are placeholders that the stretch overwrites right after the spawn.
  o->word[1].i = -1;
  o->word[2].f = 0.0f;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkOilWaveModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, right ? 1 : 0, -1)) {
    gmGmkBindSlotMotions(m, kGmGmkOilWaveMotionSlot);
    gmGmkBindSlotMatAnims(m, kGmGmkOilWaveMatSlot);
    gmGmkSetMotion(o, 1, false);
    gmGmkSelectMatAnim(m, 0);
    m->flags |= 0x10000000u;
    m->motionSpeed[0] = 1.0f;
    m->texAnimSpeed = 1.0f;
  }
  // Offsets are mirrored by side. Moving right, the body box spans x -40 to 0 behind the origin
  // and the stop box -16 to 24, so the stop box reaches an end object first.
  const int16_t d = right ? -20 : 20, e = right ? 4 : -4;
  GM_HIT_BOX& body = w->so.box[1];
  gmHitBoxInit(&body, int16_t(d - 20), -32, int16_t(d + 20), 0);
  body.flags |= kGmHitActive;
  GM_HIT_BOX& stop = w->so.box[2];
  gmHitBoxInit(&stop, int16_t(e - 20), -32, int16_t(e + 20), 0);
  stop.guardMask = 0;
  stop.resistance = 0;
  stop.group = 2;
  stop.hitGroups = 1;
  stop.flags |= kGmHitActive | kOilBoxMarks;
  stop.onAttack = nullptr;
  stop.onDefence = nullptr;
  gmGmkBoxOff(o, 0);
  o->pos.z = gmDepthEntry(2) - 24.0f;
  o->flags |= kGmObjKeepOnParentKill;
  o->dispFlags |= 0x8400000u;
  o->draw = oilWaveDraw;
  gmGmkCuePlay(o, "OilRoad01");
  w->state = oilWaveMain;
  o->main2 = gmGmkRunState<GM_GMK_OIL_WAVE>;
  o->task->destroy = oilWaveDestroy;
  return o;
}

GM_OBJ_WORK* gmGmkOilEndCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMoveCb | kGmMoveNoMap | kGmMoveWallFlag;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = so->box[2];
  oilArea(&b, rec);
  b.guardMask = 0;
  b.resistance = 0;
  b.group = 0;
  b.hitGroups = 4;
  b.flags = (b.flags & ~kGmHitOnce) | kGmHitActive;
  b.onDefence = gmGmkOilEndHit;
  b.accept = gmGmkOilEndAccept;
  o->main2 = gmObjNop;
  return o;
}

void gmGmkOilEndHit(GM_HIT_BOX*, GM_HIT_BOX* other) {
  GM_OBJ_WORK* wave = other ? other->owner : nullptr;
  // Only leaves a request. The wave changes state in its own step, not in the middle of the box
  // tests, and setting the bit twice changes nothing.
  if (wave && wave->kind == kGmObjKindOther && gmGmkType(wave) == kGmGmkOilWaveType) wave->word[0].u |= kOilWaveStop;
}

int gmGmkOilEndAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  // The request is made inside the filter, because returning 0 turns the contact down.
  gmGmkOilEndHit(self, other);
  return 0;
}

GM_OBJ_WORK* gmGmkOilSliderCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The range check also guards the table index below.
  if (!rec || rec->type < kGmGmkOilSliderFirst || rec->type > kGmGmkOilSliderLast) return nullptr;
  const OilChuteRow& row = kOilChutes[rec->type - kGmGmkOilSliderFirst];
  GM_GMK_OIL_SLIDER* w = gmGmkCreate<GM_GMK_OIL_SLIDER>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkOilSliderModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, row.model, -1)) {
    gmGmkBindSlotMatAnims(m, kGmGmkOilSliderMatSlot);
    gmGmkSelectMatAnim(m, row.matAnim);
    if (m->motion) {
      const float len = std::trunc(kyMatAnimLastFrame(m->motion) - kyMatAnimFirstFrame(m->motion));
      // Takes the phase from the stage clock, so chutes created at different moments move in step:
      // stage frame 130 with a length of 60 starts at frame 10. A length of 0 is kept out, as fmod
      // would give NaN.
      if (len > 0.0f) m->texAnimFrame = float(std::fmod(double(uint32_t(gmStageFrame)), double(len)));
    }
  }
  o->pos.z = 32.0f;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  w->speed = row.speed;
  if (row.box) {
    GM_HIT_BOX& b = w->so.box[2];
    gmHitBoxInit(&b, row.x0, row.y0, row.x1, row.y1);
    b.flags |= kGmHitActive;
    b.resistance = 0;
    b.onDefence = gmGmkOilSliderHit;
    o->flags &= ~kGmObjDefeated;
  } else {
    gmGmkBoxOff(o, 2);
    o->flags |= kGmObjDefeated;
  }
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags |= 0x400000u | kGmDispLoop;
  o->main2 = gmObjNop;
  // The first chute brings the sound object; later ones find it and spawn nothing.
  if (!gmGmkOilSliderSound()) {
    const uint8_t none[4] = {};
    gmEvtSpawnObj(kGmGmkOilSoundType, 0.0f, 0.0f, 0, none, 0);
  }
  return o;
}

void gmGmkOilSliderHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (!(p->mode & kGmPlyMdCoopHold)) {
    if (p->state == 160) {
      // A player already sliding only changes holder, so crossing from one chute to the next does
      // not start the slide again or reset its speed.
      p->holder = gmObjHandle(o);
    } else if (gmPlyOnGround(p)) {
      gmGmkPly().oilSlide(p, o, gmGmkWork<GM_GMK_OIL_SLIDER>(o)->speed);
    }
    return;
  }
  // Held pairs do not enter the slide: only the player in slot 0 is marked and throws sparks.
  if (p->slot != 0 || !gmPlyOnGround(p)) return;
  p->status |= kGmGmkOilFloorBit;
  if (!(p->status & kGmGmkOilSparksOff)) gmGmkPly().slideSparks(p);
}

GM_OBJ_WORK* gmGmkOilSliderSoundCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = 0x400000u | kGmDispLoop | kGmDispHidden;
  GM_GMK_OIL_SOUND* w = gmGmkCreate<GM_GMK_OIL_SOUND>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  w->cue[0] = w->cue[1] = nullptr;  // taken when a player starts to slide
  gOilSound.set(w);
  o->main2 = oilSoundMain;
  o->task->destroy = oilSoundDestroy;
  return o;
}

GM_OBJ_WORK* gmGmkOilManager() { return gmObjGet(gOilManager); }
GM_OBJ_WORK* gmGmkOilSlotDrop(int i) { return i >= 0 && i < kGmGmkOilSlots ? gmObjGet(gOilDrop[i]) : nullptr; }
int32_t gmGmkOilSlotTimer(int i) { return i >= 0 && i < kGmGmkOilSlots ? gOilTimer[i] : 0; }
GM_OBJ_WORK* gmGmkOilSliderSound() { return gmGmkObj(gOilSound.get()); }
