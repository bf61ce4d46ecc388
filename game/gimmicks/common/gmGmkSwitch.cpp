/*
 * Keeps the table of shared switch records and runs the two objects that drive it. The button
 * alternates between an up and a down routine in main2; pressing and releasing it write the
 * record, whose level then serves as the button's countdown. The area has no main2 while idle: its
 * hit callback arms it, and the next main call decides whether the toucher has crossed the centre.
 * Records are separate from the objects, so a button created while its switch is on resumes
 * pressed.
 */
#include "game/gimmicks/common/gmGmkSwitch.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageObj.h"

GM_GMK_SWITCH gmGmkSwitchTable[kGmGmkSwitchCount];

namespace {

constexpr int32_t kSwitchModelSlot = kGmSlotGmkSwitch;
constexpr int32_t kSwitchMatAnimSlot = kGmSlotGmkSwitch + 2;
constexpr int32_t kSwitchButtonModel = 1;
constexpr int32_t kSwitchBaseModel = 0;
// Smaller y is higher, so the button travels 4 units between these offsets, in two steps of
// kSwitchStep.
constexpr int32_t kSwitchUp = -14;
constexpr int32_t kSwitchDown = -10;
constexpr int32_t kSwitchStep = 2;
constexpr float kSwitchMinHold = 3.0f;
constexpr int32_t kSwitchZone8 = 8;
constexpr uint32_t kSwitchNoSqueeze = 0x4000;  // stage-object flag: the wall squeeze ignores the solid
constexpr int32_t kSwitchAreaMinHalf = 17;

struct GM_GMK_PUSH_SWITCH {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL button;  // attached as the object's model
  GM_MODEL base;    // a plain copy, drawn by gmGmkSwitchDraw
  int32_t pressOffset;
  int32_t number;
  float holdTime;
};

GM_GMK_PUSH_SWITCH* pushSwitchOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_PUSH_SWITCH>(obj); }
const GM_GMK_PUSH_SWITCH* pushSwitchOf(const GM_OBJ_WORK* obj) {
  return reinterpret_cast<const GM_GMK_PUSH_SWITCH*>(obj);
}

// The trigger area: the stage object with its own model (unused), then its
// entry side and switch number.
struct GM_GMK_SWITCH_AREA {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t side;
  int32_t number;
};

GM_GMK_SWITCH_AREA* switchAreaOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_SWITCH_AREA>(obj); }

// The drawn offset and the solid's top change together, so a rider stands where the button is
// drawn.
void pushSwitchSetOffset(GM_GMK_PUSH_SWITCH* w, int32_t offset) {
  w->pressOffset = offset;
  w->so.solid.boxTop = int16_t(offset);
}

// The rider is held as a handle and may no longer resolve; riders of other kinds do not press the
// button.
bool pushSwitchRiderIsPlayer(GM_GMK_PUSH_SWITCH* w) {
  const GM_OBJ_WORK* rider = gmObjGet(w->so.solid.rider);
  return rider && rider->kind == kGmObjKindPlayer;
}

}  // namespace

GM_GMK_SWITCH* gmGmkSwitchAt(int32_t n) {
  if (n < 0 || n >= kGmGmkSwitchCount) return nullptr;
  return &gmGmkSwitchTable[n];
}

const GM_GMK_SWITCH& gmGmkSwitchRead(int32_t n) {
  // One static zeroed record serves every bad number, so the returned reference stays valid.
  static const GM_GMK_SWITCH kOff{};
  const GM_GMK_SWITCH* s = gmGmkSwitchAt(n);
  return s ? *s : kOff;
}

int gmGmkSwitchIsOn(int32_t n) { return gmGmkSwitchRead(n).on != 0 ? 1 : 0; }

void gmGmkSwitchTableClear() { std::fill(std::begin(gmGmkSwitchTable), std::end(gmGmkSwitchTable), GM_GMK_SWITCH{}); }

void gmGmkSwitchAdd(int32_t n, uint16_t secondAmount, uint16_t levelAmount) {
  GM_GMK_SWITCH* s = gmGmkSwitchAt(n);
  if (!s) return;
  s->level += float(levelAmount);
  s->level2 += float(secondAmount);
  // Two adds of 8 reach 16 and turn the switch on. Only level decides this; level2 is just
  // counted.
  if (s->level >= kGmGmkSwitchOnLevel) s->on = 1;
}

void gmGmkSwitchSub(int32_t n, uint16_t secondAmount, uint16_t levelAmount) {
  GM_GMK_SWITCH* s = gmGmkSwitchAt(n);
  if (!s) return;
  s->level = std::max(s->level - float(levelAmount), 0.0f);
  if (s->level < kGmGmkSwitchOnLevel) s->on = 0;
  s->level2 = std::max(s->level2 - float(secondAmount), 0.0f);
}

// Calls accumulate: from level 0, two on calls give 32, so one off call leaves 16 and the switch
// still on.
int32_t gmGmkSwitchScriptSet(int32_t n, int32_t on) {
  if (n < 0 || n >= kGmGmkSwitchCount) return 1;
  if (on)
    gmGmkSwitchAdd(n, 16, 16);
  else
    gmGmkSwitchSub(n, 16, 16);
  return 1;
}

// --- push switch (type 248) ---

GM_OBJ_WORK* gmGmkSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_PUSH_SWITCH* w = gmGmkCreate<GM_GMK_PUSH_SWITCH>(rec, x, y);
  if (!w) return nullptr;
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_OBJ_WORK* o = &so->obj;
  int32_t count = 0;
  GM_MODEL* set = gmModelSetKept(kSwitchModelSlot, &count);
  if (gmGmkAttachModel(o, &w->button, set, count, kSwitchButtonModel, -1)) {
    if (gmStageZone(gmStageNo) == kSwitchZone8) {
      gmModelLoadTexAnim(nullptr, o->model, 0, gmResSlot(kSwitchMatAnimSlot), nullptr, 0, 1, 1);
      gmObjSetTexAnim(o, 0);
      o->dispFlags |= kGmDispLoop;
    }
  }
  if (set && kSwitchBaseModel < count) gmModelCopy(&set[kSwitchBaseModel], &w->base);
  o->pos.z = gmDepthEntry(2) - 32.0f;
  o->draw = gmGmkSwitchDraw;
  so->solid.owner = o;
  so->solid.boxLeft = -16;
  so->solid.width = 32;
  so->solid.height = 24;
  o->dispFlags |= 0x400000u;
  so->stageFlags |= kSwitchNoSqueeze;

  const int8_t number = rec ? int8_t(rec->param[0]) : 0;
  // A byte of 200 reads as -56 and becomes 0, while 70 becomes 63. The number is therefore always
  // in the table, and the button's routines use its record without a null check.
  w->number = std::clamp<int32_t>(number, 0, kGmGmkSwitchCount - 1);
  const int8_t frames = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t seconds = rec ? rec->param[2] : 0;
  // The frame byte is signed and can shorten the time: 2 seconds and -30 frames give 90.
  w->holdTime = float(int32_t(seconds) * 60 + frames);
  // Nonzero times below 3, negative totals included, become 3. Zero is kept because it means the
  // button never comes back up.
  if (w->holdTime != 0.0f && w->holdTime < kSwitchMinHold) w->holdTime = kSwitchMinHold;

  GM_GMK_SWITCH* s = gmGmkSwitchAt(w->number);
  if (s->on) {
    // Made again while its switch is on: resume pressed, the hold restarting.
    s->on = 1;
    s->level = w->holdTime;
    if (w->holdTime != 0.0f) o->flags |= kGmObjNoCull;
    pushSwitchSetOffset(w, kSwitchDown);
    // Installed directly instead of through gmGmkSwitchPress, so resuming gives no sound, rumble
    // or effect.
    o->main2 = gmGmkSwitchDownMain;
  } else {
    pushSwitchSetOffset(w, kSwitchUp);
    // Also clears any level the record still held below the on threshold.
    gmGmkSwitchRelease(o);
  }
  return o;
}

void gmGmkSwitchRelease(GM_OBJ_WORK* obj) {
  GM_GMK_PUSH_SWITCH* w = pushSwitchOf(obj);
  GM_GMK_SWITCH* s = gmGmkSwitchAt(w->number);
  s->on = 0;
  s->level = 0.0f;
  obj->flags &= ~kGmObjNoCull;
  obj->main2 = gmGmkSwitchUpMain;
}

void gmGmkSwitchUpMain(GM_OBJ_WORK* obj) {
  GM_GMK_PUSH_SWITCH* w = pushSwitchOf(obj);
  if (w->pressOffset > kSwitchUp) pushSwitchSetOffset(w, std::max(w->pressOffset - kSwitchStep, kSwitchUp));
  // Tested after the move, so a button that is still rising can be pressed again.
  if (pushSwitchRiderIsPlayer(w)) gmGmkSwitchPress(obj, 1);
}

void gmGmkSwitchPress(GM_OBJ_WORK* obj, int withFeedback) {
  GM_GMK_PUSH_SWITCH* w = pushSwitchOf(obj);
  GM_GMK_SWITCH* s = gmGmkSwitchAt(w->number);
  s->on = 1;
  s->level = w->holdTime;
  if (w->holdTime != 0.0f) obj->flags |= kGmObjNoCull;
  // From -14 this leaves the offset at -14; gmGmkSwitchDownMain then lowers the button to -12 and
  // -10.
  w->pressOffset = std::min(w->pressOffset, kSwitchDown);
  if (withFeedback) {
    gsSndPlayCue(nullptr, "Switch", 0);
    gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
    // The offset puts the effect at depth 16 whatever the switch's own z.
    if (GM_EFF_WORK* e = gmEffSpawn(80, obj)) gmEffSetOffset(e, 0.0f, -8.0f, 16.0f - obj->pos.z);
  }
  obj->main2 = gmGmkSwitchDownMain;
}

void gmGmkSwitchDownMain(GM_OBJ_WORK* obj) {
  GM_GMK_PUSH_SWITCH* w = pushSwitchOf(obj);
  if (w->pressOffset < kSwitchDown) pushSwitchSetOffset(w, std::min(w->pressOffset + kSwitchStep, kSwitchDown));
  GM_GMK_SWITCH* s = gmGmkSwitchAt(w->number);
  if (pushSwitchRiderIsPlayer(w)) {
    // Refilled while a player stands here, so the countdown starts only once the player has left.
    s->level = w->holdTime;
    return;
  }
  // A hold time of 0 never counts down: the switch stays on for good.
  if (s->level == 0.0f) return;
  s->level = gmTimerDec(s->level);
  // Release depends on the countdown reaching exactly 0, the same value that marks a permanent
  // press above.
  if (s->level == 0.0f) gmGmkSwitchRelease(obj);
}

void gmGmkSwitchDraw(GM_OBJ_WORK* obj) {
  GM_GMK_PUSH_SWITCH* w = pushSwitchOf(obj);
  if (!obj->model) return;
  const GM_VEC3 buttonPos{obj->pos.x, obj->pos.y + float(w->pressOffset), obj->pos.z};
  gmModelDraw(&buttonPos, obj->model, obj->angle, &obj->scale, &obj->dispFlags);
  // The draw takes the flags by pointer, so the base gets a copy and cannot change the object's
  // own flags.
  uint32_t baseFlags = obj->dispFlags;
  gmModelDraw(&obj->pos, &w->base, obj->angle, &obj->scale, &baseFlags);
}

int32_t gmGmkSwitchPressOffset(const GM_OBJ_WORK* obj) { return pushSwitchOf(obj)->pressOffset; }
int32_t gmGmkSwitchNumber(const GM_OBJ_WORK* obj) { return pushSwitchOf(obj)->number; }
float gmGmkSwitchHoldTime(const GM_OBJ_WORK* obj) { return pushSwitchOf(obj)->holdTime; }

// --- trigger area (type 498) ---

GM_OBJ_WORK* gmGmkSwitchAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE create;
  create.dispSet = kGmDispHidden;
  GM_GMK_SWITCH_AREA* w = gmGmkCreate<GM_GMK_SWITCH_AREA>(rec, x, y, create);
  if (!w) return nullptr;
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  // A size of 100 gives a half of 50; a size of 20 would give 10 and is raised to 17.
  const int16_t halfW = int16_t(std::max<int32_t>((rec ? rec->param[2] : 0) / 2, kSwitchAreaMinHalf));
  const int16_t halfH = int16_t(std::max<int32_t>((rec ? rec->param[3] : 0) / 2, kSwitchAreaMinHalf));
  GM_HIT_BOX& b = so->box[2];
  gmHitBoxSet(&b, int16_t(-halfW), int16_t(-halfH), halfW, halfH, -500, 500);
  gmGmkTouchBox(&b, 0, 0, gmGmkSwitchAreaHit);
  // Two bits keep the side within 0..3, the values gmGmkSwitchAreaSide knows.
  w->side = rec ? (rec->flags & 0x3) : 0;
  // Signed as placed; the table's accessor drops numbers outside 0..63.
  w->number = rec ? int8_t(rec->param[0]) : 0;
  return o;
}

// The comparisons are strict, so an object level with the centre is no longer on the entry side
// and counts as having crossed.
int gmGmkSwitchAreaSide(const GM_OBJ_WORK* obj, int32_t d, const GM_OBJ_WORK* area) {
  switch (d) {
    case 0: return area->pos.y > obj->pos.y ? 1 : 0;
    case 1: return obj->pos.x > area->pos.x ? 1 : 0;
    case 2: return obj->pos.y > area->pos.y ? 1 : 0;
    case 3: return area->pos.x > obj->pos.x ? 1 : 0;
    default: return 0;
  }
}

void gmGmkSwitchAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* toucher = other ? other->owner : nullptr;
  // A set main2 means a toucher is already being followed, so further touches are ignored until it
  // is cleared.
  if (!o || !toucher || o->main2) return;
  GM_GMK_SWITCH_AREA* w = switchAreaOf(o);
  if (!gmGmkSwitchAreaSide(toucher, w->side, o)) return;
  o->flags &= ~kGmObjNoCull;
  // Kept as a handle, so a toucher that has gone by the next main call is found missing instead of
  // being read through a stale pointer.
  w->so.linked = gmObjHandle(toucher);
  o->main2 = gmGmkSwitchAreaMain;
}

void gmGmkSwitchAreaMain(GM_OBJ_WORK* obj) {
  GM_GMK_SWITCH_AREA* w = switchAreaOf(obj);
  const GM_OBJ_WORK* target = gmObjGet(w->so.linked);
  // With side 3 and the centre at x 200, a toucher at 195 arms the area. If it is at 203 when this
  // runs, the switch goes on; at 198 the area disarms and a later touch arms it again.
  if (!target || gmGmkSwitchAreaSide(target, w->side, obj)) {
    // Still on the entry side (or gone): disarm and wait for the next touch.
    obj->flags &= ~kGmObjNoCull;
    obj->main2 = nullptr;
    return;
  }
  // Only the on flag is set. Level stays as it was, so a later gmGmkSwitchSub that leaves it below
  // 16 turns the switch off.
  if (GM_GMK_SWITCH* s = gmGmkSwitchAt(w->number)) s->on = 1;
  obj->flags |= kGmObjNoCull;
  // One more main call passes before the area can be armed again.
  obj->main2 = gmGmkSwitchAreaEnd;
}

// Readies the area for another touch; the switch itself is left on.
void gmGmkSwitchAreaEnd(GM_OBJ_WORK* obj) {
  obj->flags &= ~kGmObjNoCull;
  obj->main2 = nullptr;
}
