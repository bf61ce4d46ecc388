/*
 * Runs a box that is broken open for an item, from creation through opening to the handing over. A
 * hit passes the accept test and then the open callback, which marks the event record, drops the
 * box and links the receiving player. The box's next watch step sees the mark, swaps the model or
 * hides it, sends up the icon and starts a delay, after which the give step pays out once. The
 * mark outlives the object, so a later creation yields an empty shell or no box. Word 0 holds the
 * fresh and opened flags and word 1 the content number, which the draw also reads.
 */
#include "game/gimmicks/course/gmGmkItemBox.h"

#include "framework/gsSnd.h"
#include "framework/kyDraw.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"

namespace {

constexpr uint32_t kItemBoxStageHomingTarget = 0x2000;
constexpr uint32_t kItemBoxStageNoCarry = 0x4000;
constexpr uint32_t kItemBoxRecStill = 0x1;  // record flag: no fall, no bump box
constexpr uint32_t kItemBoxStageDepthPlane = 0x20000000;
constexpr uint32_t kItemBoxMoveFalling = 0x90;  // gravity and rising
constexpr uint32_t kItemBoxMoveStill = 0x2100;
constexpr uint32_t kItemBoxSolidBound = 0x200;
constexpr uint32_t kItemBoxModeActing = 0x80000;  // acting for the partner
constexpr uint32_t kItemBoxModeCoop = 0x400;      // co-op linked
constexpr int32_t kItemBoxStateSpin = 10;
constexpr int32_t kItemBoxStateHoming = 19;
constexpr int32_t kItemBoxStateDash = 106;
constexpr int32_t kItemBoxSparkle = 43;
constexpr int32_t kItemBoxBreak = 42;
constexpr float kItemBoxIconRise = -2.5f;
// 2.5 / 0.078125 = 32, so the rise is braked away in about 32 steps before the hold begins.
constexpr float kItemBoxIconBrake = 0.078125f;
constexpr float kItemBoxIconHold = 30.0f;
constexpr uint16_t kItemBoxVibStrength = 0x2000;
constexpr float kItemBoxVibFrames = 30.0f;

// Mesh tags: always drawn, drawn only on a fresh box.
constexpr uint32_t kItemBoxTagFrame = 64;
constexpr uint32_t kItemBoxTagSeal = 63;

// The content number of each code.
constexpr int32_t kItemBoxContents[6] = {kGmGmkItemSpeedUp, kGmGmkItemInvincible, kGmGmkItemTenRings,
                                         kGmGmkItemShield,  kGmGmkItemLife,       kGmGmkItemDouble};

// The 17 types: content code, model group, single-use.
struct ItemBoxType {
  uint16_t type;
  // Index into kItemBoxContents, before gmGmkItemBoxContent makes its exchanges.
  int8_t code;
  int8_t group;
  bool singleUse;
};
// A type missing here reads as code 0, group 0 and not single-use in the lookups below.
constexpr ItemBoxType kItemBoxTypes[] = {
    {63, 0, 0, false},  {64, 1, 0, false},  {65, 2, 0, false},  {66, 3, 0, false},  {67, 4, 0, false},
    {453, 0, 1, false}, {454, 1, 1, false}, {455, 2, 1, false}, {456, 3, 1, false}, {457, 4, 1, false},
    {458, 0, 1, true},  {459, 1, 1, true},  {460, 2, 1, true},  {461, 3, 1, true},  {462, 4, 1, true},
    {566, 5, 2, false}, {567, 5, 2, true},
};

const ItemBoxType* itemBoxTypeOf(uint32_t type) {
  for (const ItemBoxType& t : kItemBoxTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

// What the draw hands the material callback for one frame.
struct ItemBoxDrawData {
  // A copy for one frame, so the material callback does not read the object's words itself.
  int32_t content;
  uint32_t fresh;
};
static_assert(sizeof(ItemBoxDrawData) == 8);

GM_GMK_ITEMBOX* itemBoxOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_ITEMBOX>(obj); }

uint32_t itemBoxType(const GM_STAGE_OBJ_WORK* so) { return so->rec ? so->rec->type : 0; }

// Byte 11 of the record: 1 once the box was opened; kept while the stage
// runs, so single-use boxes stay gone and the others come back as shells.
uint8_t* itemBoxMark(GM_STAGE_OBJ_WORK* so) { return so->rec ? reinterpret_cast<uint8_t*>(so->rec) + 11 : nullptr; }
// A box without a record has nowhere to keep the mark and reads as unopened.
bool itemBoxMarked(GM_STAGE_OBJ_WORK* so) {
  const uint8_t* m = itemBoxMark(so);
  return m && *m != 0;
}

bool itemBoxSwitchedPlane() { return (gmStageFlags & kItemBoxStageDepthPlane) != 0; }

// The model of the given mode in the work's own instance, drawn with its own
// matrix lifted by one drawing unit.
void itemBoxAttach(GM_OBJ_WORK* o, GM_MODEL* buffer, int32_t group, int32_t mode) {
  // Mode 0 is the closed box, 1 the opened shell and 2 the icon. The callback argument stays null
  // until the first itemBoxDraw fills it.
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkItemBoxModelSlot, &count);
  GM_MODEL* m = gmGmkAttachModel(o, buffer, set, count, gmGmkItemBoxModelIndex(group, mode), -1);
  if (!m) return;
  m->matCb = gmGmkItemBoxMaterialCb;
  m->matCbArg = nullptr;
}

void itemBoxLift(GM_OBJ_WORK* o) {
  o->dispFlags |= kGmDispPostMatrix;
  if (!o->model) return;
  const float sy = gmObjSys.axisScale[1];
  // Dividing by the axis scale keeps the lift at one drawing unit: a scale of 2 gives -0.5. A zero
  // scale gives no lift rather than a division by zero. The matrix belongs to the model, so this
  // is repeated after each new attachment to the box.
  qxMatrixTranslation(&o->model->postMatrix, 0.0f, sy != 0.0f ? -1.0f / sy : 0.0f, 0.0f);
}

float itemBoxDepth(const GM_STAGE_OBJ_WORK* so) {
  // The campaign test comes first, so the record's layer counts just outside it, with the plane
  // flag set and for objects of the placed kind.
  if (gmStageIsCampaign(gmStageNo)) return gmDepthEntry(26);
  if (itemBoxSwitchedPlane() && so->obj.kind == kGmObjKindOther) {
    switch (gmEvtRecLayer(so->rec)) {
      case 0:
        return gmDepthEntry(23);
      case 1:
        return gmDepthEntry(20);
      case 2:
        return -56.0f;
      default:
        return gmDepthEntry(23);
    }
  }
  return gmDepthEntry(20);
}

// The icon sits two units in front of the movable group's centre; with the
// depth planes switched a box of a placed kind puts it by its record's layer.
float itemBoxIconDepth(const GM_STAGE_OBJ_WORK* so) {
  if (!gmStageIsCampaign(gmStageNo) && itemBoxSwitchedPlane() && so->obj.kind == kGmObjKindOther) {
    const int32_t layer = gmEvtRecLayer(so->rec);
    return (layer == 1 || layer == 2 ? gmDepthEntry(22) : gmDepthEntry(25)) + 2.0f;
  }
  return gmDepthEntry(22) + 2.0f;
}

// A world vector in the box's frame (its y along the box's down axis).
void itemBoxToLocal(uint16_t rotation, float x, float y, float* ox, float* oy) {
  gmRotate2DTo(uint16_t(-rotation), x, y, ox, oy);
}

GM_PLY_WORK* itemBoxPlayerOf(GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = other ? other->owner : nullptr;
  return o && o->kind == kGmObjKindPlayer ? gmPlyWork(o) : nullptr;
}

// Decides whether contact alone breaks the box. The dash state counts outside the campaign stages
// only.
bool itemBoxAttacking(const GM_PLY_WORK* p) {
  return p->state == kItemBoxStateHoming || p->state == kItemBoxStateSpin ||
         (p->mode & (kItemBoxModeActing | kItemBoxModeCoop)) ||
         (!gmStageIsCampaign(gmStageNo) && p->state == kItemBoxStateDash);
}

// Both boxes' world rectangles meet, edges included.
bool itemBoxRectsMeet(const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  int32_t ax, ay, bx, by;
  uint16_t aw, ah, bw, bh;
  gmHitBoxGetMin(a, &ax, &ay, nullptr);
  gmHitBoxGetSize(a, &aw, &ah, nullptr);
  gmHitBoxGetMin(b, &bx, &by, nullptr);
  gmHitBoxGetSize(b, &bw, &bh, nullptr);
  return ax <= bx + bw && bx <= ax + aw && ay <= by + bh && by <= ay + ah;
}

// The landing test every step ends with: a box that fell and touches the
// ground again stops and takes hits again.
void itemBoxLandTest(GM_OBJ_WORK* o) {
  // Both bits are needed: a box at rest has no gravity bit and is left alone, so its hit flags do
  // not change here.
  if ((o->moveFlags & kGmMoveGravity) && (o->moveFlags & kGmMoveGround)) {
    o->moveFlags &= ~kItemBoxMoveFalling;
    o->flags &= ~kGmObjDefeated;
    o->speed.y = 0.0f;
    o->accel.y = 0.0f;
  }
}

void itemBoxSparkleMain(GM_OBJ_WORK* obj) {
  const GM_OBJ_WORK* box = gmObjGet(obj->parent);
  // If the box is gone the handle gives null, and the sparkle then lasts until its own animation
  // ends.
  if ((box && (box->word[0].u & kGmGmkItemBoxOpened)) || (obj->dispFlags & kGmDispEnded)) obj->flags |= kGmObjKill;
}

void itemBoxBreakEffect(GM_OBJ_WORK* o) {
  GM_EFF_WORK* e = nullptr;
  if (gmStageNo == 37) {
    e = gmEffSpawnZone(1, o, 6);
  } else {
    // A level of 0xFFFF is taken as no water. The box counts as under water when its top, 48 units
    // above its origin, is below the surface: at level 500 a box at y 560 is (512), one at 540 is
    // not (492).
    const bool underWater = gmWaterLevel != 0xFFFF && float(gmWaterLevel) < o->pos.y - 48.0f;
    const int32_t zone = gmStageZone(gmStageNo);
    if (underWater && zone == 0) {
      e = gmEffSpawnZone(20, o, 0);
    } else if (underWater && zone == 1) {
      e = gmEffSpawnZone(29, o, 1);
    } else if (underWater && zone == 8) {
      e = gmEffSpawnZone(20, o, 8);
    } else {
      e = gmEffSpawn(kItemBoxBreak, o);
    }
  }
  // Turned by hand so that the burst follows a box mounted on a wall or ceiling.
  if (e && o->moveAngle != 0) e->obj.moveAngle = o->moveAngle;
}

void itemBoxDraw(GM_OBJ_WORK* obj);

void itemBoxIconMain(GM_OBJ_WORK* obj) {
  auto* icon = reinterpret_cast<GM_GMK_ITEMBOX_ICON*>(obj);
  // A speed other than zero means the icon is still rising; zero means it is holding, and the
  // timer runs in that phase alone.
  if (obj->speed.y != 0.0f) {
    // Looks one step ahead and stops the icon before its speed would reach zero or turn, so it
    // does not sink back.
    if (obj->speed.y + obj->accel.y >= 0.0f) {
      obj->speed.y = 0.0f;
      obj->accel.y = 0.0f;
      obj->moveFlags |= kGmMoveNoMoveCb;
      icon->timer = kItemBoxIconHold;
    }
    return;
  }
  icon->timer = gmTimerDec(icon->timer);
  if (icon->timer <= 0.0f) obj->flags |= kGmObjKill;
}

void itemBoxSpawnIcon(GM_GMK_ITEMBOX* w, int32_t content, uint32_t fresh) {
  GM_OBJ_WORK* box = &w->so.obj;
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_GMK_ITEMBOX_ICON), nullptr);
  if (!e) return;
  auto* icon = reinterpret_cast<GM_GMK_ITEMBOX_ICON*>(e);
  GM_OBJ_WORK* o = &e->obj;
  const uint16_t r = box->moveAngle;
  o->pos = box->pos;
  if (r != 0) {
    // Places the icon 21 units up the box's own axis. At 0x4000 the sine of the negated angle is
    // -1 and the cosine 0, so it sits 21 units toward larger x at the same height.
    o->pos.x = box->pos.x - 21.0f * qxSinAngle(uint16_t(-r));
    o->pos.y = box->pos.y - 21.0f * qxCosAngle(uint16_t(-r));
    o->moveAngle = r;
    o->dispFlags &= ~kGmDispNoRotate;
  } else {
    o->pos.y = box->pos.y - 21.0f;
  }
  o->pos.z = itemBoxIconDepth(&w->so);
  itemBoxAttach(o, &icon->model, gmGmkItemBoxGroup(itemBoxType(&w->so)), 2);
  o->draw = itemBoxDraw;
  // The icon shares itemBoxDraw, which reads these words from the object being drawn, so it needs
  // its own copies.
  o->word[1].i = content;
  o->word[0].u = fresh & kGmGmkItemBoxFresh;
  o->flags |= kGmObjNoCull | kGmObjDefeated;
  o->dispFlags |= kGmDispNoFacing;
  o->moveFlags &= ~kGmMoveGravity;
  o->scale.x = o->scale.y = 1.5f;
  o->speed.y = kItemBoxIconRise;
  o->accel.y = kItemBoxIconBrake;
  o->main2 = itemBoxIconMain;
}

void itemBoxLand(GM_OBJ_WORK* obj) { itemBoxLandTest(obj); }

void itemBoxGive(GM_OBJ_WORK* obj) {
  GM_GMK_ITEMBOX* w = itemBoxOf(obj);
  w->delay = gmTimerDec(w->delay);
  if (w->delay <= 0.0f) {
    // If the player has gone by now the item is lost, but the box still moves on to its final
    // step.
    if (GM_OBJ_WORK* r = gmObjGet(w->so.linked)) {
      GM_PLY_WORK* p = gmPlyWork(r);
      switch (obj->word[1].i) {
        case kGmGmkItemShield:
          gmGmkPly().giveShield(p);
          break;
        case kGmGmkItemSpeedUp:
          gmGmkPly().giveSpeedUp(p);
          break;
        case kGmGmkItemInvincible:
          gmGmkPly().giveInvincible(p);
          break;
        case kGmGmkItemTenRings:
          gmGmkPly().giveRings10(p);
          break;
        case kGmGmkItemLife:
          gmGmkPly().addLife();
          gmSoundPlayOneUp();
          break;
        case kGmGmkItemDouble:
          gmGmkPly().coopGather(p, w->so.rec ? int8_t(w->so.rec->param[0]) : 0);
          obj->flags |= kGmObjNoPause;
          break;
        default:
          break;
      }
    }
    // The box was kept from culling so that it could live until the payout. With the link cleared
    // and the step replaced, the item cannot be given twice.
    obj->flags &= ~kGmObjNoCull;
    w->so.linked = GM_OBJ_HANDLE{};
    obj->main2 = itemBoxLand;
  }
  // The opened box may still be falling during the delay, so the landing test runs here too.
  itemBoxLandTest(obj);
}

void itemBoxWatch(GM_OBJ_WORK* obj) {
  GM_GMK_ITEMBOX* w = itemBoxOf(obj);
  GM_STAGE_OBJ_WORK* so = &w->so;
  const uint32_t type = itemBoxType(so);
  // Worked out again on each step while closed, because the lead's super form or the play mode may
  // change it. Once the box opens, this step no longer runs and the content is fixed.
  obj->word[1].i = gmGmkItemBoxContent(gmGmkItemBoxCode(type));
  if (itemBoxMarked(so)) {
    if (!gmGmkItemBoxIsSingleUse(type)) {
      gmObjDetachModel(obj);
      itemBoxAttach(obj, &w->model, gmGmkItemBoxGroup(type), 1);
      itemBoxLift(obj);
    } else {
      // A single-use box is hidden, not removed: the object must stay to run the delay and pay the
      // player.
      obj->dispFlags |= kGmDispHidden;
    }
    so->stageFlags &= ~kItemBoxStageHomingTarget;
    itemBoxBreakEffect(obj);
    const int32_t content = obj->word[1].i;
    itemBoxSpawnIcon(w, content, obj->word[0].u);
    // These three contents wait 1 instead of 60 before the payout.
    w->delay =
        (content == kGmGmkItemInvincible || content == kGmGmkItemLife || content == kGmGmkItemDouble) ? 1.0f : 60.0f;
    obj->main2 = itemBoxGive;
    obj->flags |= kGmObjNoCull;
    // From here the accept test refuses contacts and the sparkle ends itself.
    obj->word[0].u |= kGmGmkItemBoxOpened;
  } else if (gmGmkItemBoxIsSingleUse(type)) {
    // A full turn per 60 frames; counted wide so that a box left bobbing for
    // hours keeps its rhythm instead of overflowing.
    ++w->bob;
    // The cast drops whole turns: a count of 15 gives 16383, about a quarter turn, and 60 gives
    // 65535, just short of a full one.
    const uint16_t t = uint16_t((int64_t(w->bob) * 0xFFFF) / 60);
    const float s = qxSinAngle(t);
    const uint16_t back = uint16_t(-obj->moveAngle);
    // Offsets are taken from the stored base, not the last position, so rounding does not build
    // up. An upright box moves one unit up and down; a turned one moves along its own axis.
    obj->pos.x = w->base[0] + s * qxSinAngle(back);
    obj->pos.y = w->base[1] + s * qxCosAngle(back);
  }
  itemBoxLandTest(obj);
}

int itemBoxAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = itemBoxPlayerOf(other);
  GM_OBJ_WORK* box = self->owner;
  if (!p || !box) return 0;
  // An opened box is an empty shell: nothing more to break.
  if (box->word[0].u & kGmGmkItemBoxOpened) return 0;
  // The exclusive or leaves the layer bit set when the two differ, so with the planes switched a
  // player must be on the box's layer.
  if (itemBoxSwitchedPlane() && ((p->obj.flags ^ box->flags) & kGmObjLayer1)) return 0;
  if (itemBoxAttacking(p)) return 1;
  // Works on a copy, so the live box keeps its width. An attacking player may touch the full 56
  // units of the body, others the middle 32.
  GM_HIT_BOX narrow = *self;
  narrow.xMin = -16;
  narrow.xMax = 16;
  return itemBoxRectsMeet(&narrow, other) ? 1 : 0;
}

// A player's offset from the box in the box's frame: x along the box, y
// toward its underside. The box turns only by quarter turns, which turn
// exactly.
void itemBoxOffset(const GM_OBJ_WORK* box, const GM_OBJ_WORK* p, float* x, float* y) {
  itemBoxToLocal(box->moveAngle, p->pos.x - box->pos.x, p->pos.y - box->pos.y, x, y);
}

void itemBoxBump(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = itemBoxPlayerOf(other);
  GM_OBJ_WORK* box = self->owner;
  if (!p || !box || !(p->obj.rideX == box->handle)) return;
  // From the underside, moving up in the box's frame.
  float ox, oy, mx, my;
  itemBoxOffset(box, &p->obj, &ox, &oy);
  itemBoxToLocal(box->moveAngle, p->obj.moveDisp.x, p->obj.moveDisp.y, &mx, &my);
  // The player must be at or below the box's origin and moving up: with the box at y 100, a player
  // at 120 moving by -3 gives 20 and -3 and passes.
  if (!(oy >= 0.0f) || !(my < 0.0f)) return;
  box->speed.y = -2.0f;
  box->flags |= kGmObjDefeated;
  // The ground bit must go with the start of the fall; left set, itemBoxLandTest would see gravity
  // and ground together and end the hop at once.
  box->moveFlags = (box->moveFlags & ~kGmMoveGround) | kItemBoxMoveFalling;
}

void itemBoxOpen(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = itemBoxPlayerOf(other);
  GM_OBJ_WORK* box = self->owner;
  if (!p || !box) return;
  GM_GMK_ITEMBOX* w = itemBoxOf(box);
  GM_STAGE_OBJ_WORK* so = &w->so;
  const uint32_t type = itemBoxType(so);
  if (!itemBoxAttacking(p)) {
    const bool standing = (p->obj.moveFlags & kGmMoveGround) && p->obj.rideOn == box->handle;
    // Standing on an ordinary box does not open it, whereas a single-use box goes on to the
    // landing tests.
    if (standing && !gmGmkItemBoxIsSingleUse(type)) return;
    // Landing on its top in the box's frame, no farther out than its edge
    // unless moving in.
    float d, oy, mx, my;
    itemBoxOffset(box, &p->obj, &d, &oy);
    itemBoxToLocal(box->moveAngle, p->obj.moveDisp.x, p->obj.moveDisp.y, &mx, &my);
    if (!(my > 0.0f)) return;
    // The player's right map edge plus 20, half the solid's width. With an edge of 8 the limit is
    // 28, so a player at -30 must be moving toward larger x.
    const float h = float(p->obj.mapBox[2]) + 20.0f;
    if (d < -h && !(mx > 0.0f)) return;
    if (d > h && !(mx < 0.0f)) return;
  }
  // This mark is what itemBoxWatch waits for; the model, icon and delay are handled in that step,
  // not here.
  if (uint8_t* mark = itemBoxMark(so)) *mark = 1;
  if (gmGmkItemBoxCode(type) == 5) gsSndPlayCue(nullptr, "ItemBox_Dbl", 0);
  box->flags |= kGmObjDefeated;
  box->moveFlags = (box->moveFlags & ~kGmMoveGround) | kItemBoxMoveFalling;
  // Cleared as for a box created already opened, so both kinds of shell are in the same condition.
  so->solid.owner = nullptr;
  // A player acting for its partner passes the item on to that partner and does not rebound.
  if (p->mode & kItemBoxModeActing) {
    GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
    so->linked = partner ? gmObjHandle(&partner->obj) : GM_OBJ_HANDLE{};
  } else {
    so->linked = gmObjHandle(&p->obj);
    gmPlyRebound(&p->obj);
  }
  gsSndPlayCue(nullptr, "Enemy", 0);
  // Linked players both feel the break; otherwise just the slot that hit, if it is 0 or 1.
  if (p->mode & kItemBoxModeCoop) {
    gmGmkRumble(0, kItemBoxVibStrength, kItemBoxVibFrames);
    gmGmkRumble(1, kItemBoxVibStrength, kItemBoxVibFrames);
  } else if (p->slot <= 1) {
    gmGmkRumble(p->slot, kItemBoxVibStrength, kItemBoxVibFrames);
  }
}

void itemBoxDraw(GM_OBJ_WORK* obj) {
  auto* data = static_cast<ItemBoxDrawData*>(kyDrawAlloc(sizeof(ItemBoxDrawData)));
  if (data) {
    data->content = obj->word[1].i;
    data->fresh = obj->word[0].u & kGmGmkItemBoxFresh;
  }
  // When the allocation fails the argument is null, and the callback then skips the materials for
  // that frame instead of reading old data.
  if (obj->model) obj->model->matCbArg = data;
  gmObjDraw(obj);
}

void itemBoxSetBoxes(GM_GMK_ITEMBOX* w, bool opened, bool still) {
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_HIT_BOX& body = so->box[0];
  // The origin is at the middle of the bottom edge, so the body reaches 48 units up and 28 to each
  // side.
  gmHitBoxSet(&body, -28, -48, 28, 0, -16, 16);
  body.flags |= kGmHitActive;
  body.accept = itemBoxAccept;
  body.onDefence = itemBoxOpen;
  body.onAttack = nullptr;
  so->box[1].flags &= ~kGmHitActive;
  GM_HIT_BOX& bump = so->box[2];
  // Reaches 10 units below the origin, so it can meet a player under the box whom the body does
  // not reach.
  gmHitBoxSet(&bump, -30, -50, 30, 10, -16, 16);
  bump.strength = 0;
  bump.resistance = 0;
  bump.attackMask = 0;
  bump.accept = itemBoxAccept;
  bump.onAttack = nullptr;
  if (opened) {
    // An opened shell no longer answers bumps: both the mask and the callback are taken away.
    bump.guardMask = 0;
    bump.onDefence = nullptr;
  } else {
    bump.guardMask = 0xFFFE;
    bump.onDefence = itemBoxBump;
  }
  if (still) {
    bump.flags &= ~kGmHitActive;
  } else {
    bump.flags |= kGmHitActive;
  }
  GM_SOLID& s = so->solid;
  s.owner = &so->obj;
  // Narrower and lower than the body by 8 units on each side and 16 on top, so a player meets the
  // hit box before the solid stops it.
  s.width = 40;
  s.height = 32;
  s.boxLeft = -20;
  s.boxTop = -32;
  gmGmkSolidBlock(&s);
  if (itemBoxSwitchedPlane()) s.flags |= kItemBoxSolidBound;
}

}  // namespace

int32_t gmGmkItemBoxCode(uint32_t type) {
  const ItemBoxType* t = itemBoxTypeOf(type);
  return t ? t->code : 0;
}

int32_t gmGmkItemBoxGroup(uint32_t type) {
  const ItemBoxType* t = itemBoxTypeOf(type);
  return t ? t->group : 0;
}

bool gmGmkItemBoxIsSingleUse(uint32_t type) {
  const ItemBoxType* t = itemBoxTypeOf(type);
  return t && t->singleUse;
}

int32_t gmGmkItemBoxContent(int32_t code) {
  if (code < 0 || code > 5) code = 0;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // The order matters: with the lead in super form, invincibility becomes a life, and in play mode
  // 1 the next line turns that life into ten rings.
  if (code == 1 && lead && (lead->status & kGmPlyStSuper)) code = 4;
  if (code == 4 && gmPlayMode == 1) code = 2;
  return kItemBoxContents[code];
}

// Groups 0 and 1 share models 0 to 2, and group 2 uses 3 to 5: its shell, mode 1, is model 4.
int32_t gmGmkItemBoxModelIndex(int32_t group, int32_t mode) { return (group == 2 ? 3 : 0) + mode; }

int32_t gmGmkItemBoxMaterialCb(QX_DRAW_CONTEXT* ctx, void* arg) {
  const auto* data = static_cast<const ItemBoxDrawData*>(arg);
  if (!data) return 0;
  const QX_MATERIAL_ENTRY* e = ctx ? ctx->materialEntry : nullptr;
  if (e && (e->flags == 0 || e->flags == 0x10000000u || e->flags == 0x20000000u)) {
    // Only materials that carry the eighth header word have a tag; the others
    // read as tag 0, which every box draws.
    const QX_MATERIAL* mat = (e->flags & 0x20000000u) ? e->header.get() : nullptr;
    const uint32_t tag = mat ? mat->userProfile : 0;
    // Content numbers double as mesh tags, so one model holds the pictures of several items and
    // shows the one that matches. Entries with other flag values skip this test and are drawn.
    const bool drawn = tag == 0 || tag == kItemBoxTagFrame || tag == uint32_t(data->content) ||
                       (tag == kItemBoxTagSeal && data->fresh);
    if (!drawn) return 0;
  }
  return qxMaterialCallbackDefault(ctx);
}

GM_OBJ_WORK* gmGmkItemBoxCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 0;
  const bool opened = rec && reinterpret_cast<const uint8_t*>(rec)[11] != 0;
  // The caller gets null for a used-up box, the same as for a failed creation.
  if (opened && gmGmkItemBoxIsSingleUse(type)) return nullptr;
  // Falls and meets the map, but moves only once a hop or an opening drops it.
  GM_GMK_ITEMBOX* w = gmGmkCreate<GM_GMK_ITEMBOX>(
      rec, x, y, GM_GMK_CREATE{.moveSet = 0x200u, .moveClear = kGmMoveBoundsWall | kGmMoveNoMap | kGmMoveGravity});
  if (!w) return nullptr;
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_OBJ_WORK* o = &so->obj;
  if (!opened) so->stageFlags |= kItemBoxStageHomingTarget;
  const int32_t group = gmGmkItemBoxGroup(type);
  itemBoxAttach(o, &w->model, group, opened ? 1 : 0);
  o->pos.z = itemBoxDepth(so);
  switch (gmEvtRecLayer(rec)) {
    case 0:
      o->flags &= ~kGmObjLayer1;
      break;
    case 1:
      o->flags |= kGmObjLayer1;
      break;
    default:
      break;
  }
  o->draw = itemBoxDraw;
  o->word[1].i = gmGmkItemBoxContent(gmGmkItemBoxCode(type));
  // Not cleared on opening, so the icon and a shell just opened still pass the seal test, while a
  // shell that comes back later does not.
  if (!opened) o->word[0].u |= kGmGmkItemBoxFresh;
  itemBoxLift(o);
  const uint16_t flags = rec ? rec->flags : 0;
  const bool still = (flags & kItemBoxRecStill) != 0;
  itemBoxSetBoxes(w, opened, still);
  o->dispFlags |= kGmDispNoFacing;
  so->stageFlags |= kItemBoxStageNoCarry;
  gmObjSetMapBox(o, -8, -8, 8, 0);
  // Bits 1 and 2 of the flags count quarter turns: 2 gives 0x4000 and 6 gives 0xc000. The hit
  // boxes and the solid need their own turn flags below to follow the model.
  const uint16_t rotation = uint16_t(((flags >> 1) & 3) << 14);
  if (rotation != 0) {
    o->moveAngle = rotation;
    so->box[0].flags |= kGmHitTurns;
    so->box[2].flags |= kGmHitTurns;
    so->solid.flags |= kGmSolidTurned;
  }
  if (opened) {
    o->flags |= kGmObjDefeated;
    so->solid.owner = nullptr;
    // With no gravity bit the landing test leaves the defeated flag set, so a returning shell
    // keeps refusing hits.
    o->moveFlags &= ~kItemBoxMoveFalling;
    if (still) o->moveFlags |= kItemBoxMoveStill;
    o->main2 = itemBoxLand;
  } else {
    o->main2 = itemBoxWatch;
    if (GM_EFF_WORK* e = gmEffSpawn(kItemBoxSparkle, o)) {
      gmEffAddOffset(e, 0.0f, -12.5f, 6.0f);
      e->obj.flags |= kGmObjNoCull;
      e->obj.main2 = itemBoxSparkleMain;
      if (rotation != 0) e->obj.moveAngle = rotation;
    }
    if (still) {
      o->moveFlags &= ~kItemBoxMoveFalling;
      o->moveFlags |= kItemBoxMoveStill;
    }
  }
  // Taken after the depth is set. The first two values are the centre that the single-use box bobs
  // around.
  w->base[0] = o->pos.x;
  w->base[1] = o->pos.y;
  w->base[2] = o->pos.z;
  return o;
}
