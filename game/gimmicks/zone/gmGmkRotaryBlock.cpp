/*
 * Slides a solid block out of the way when its shared switch comes on, driven by a state pointer
 * that a common runner calls. The states go from waiting to a first move, then either to rest or
 * through a pause into a second move, after which the pointer is null. Directions, distances and
 * speeds are read from the event record, and a null record counts as zeros. Moving blocks share
 * one rumble count, so the pads start with the first block and stop with the last. If the switch
 * is already on at creation, the block is placed at the end of its path and never moves.
 */
#include "game/gimmicks/zone/gmGmkRotaryBlock.h"

#include <algorithm>
#include <cmath>

#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "game/gimmicks/zone/gmGmkRotarySwitch.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"

namespace {

// Units per frame, picked by a two-bit index from the record; index 0 is 4, not the slowest.
constexpr float kRotBlockSpeeds[4] = {4.0f, 2.0f, 3.0f, 5.0f};
constexpr float kRotBlockStep = 32.0f;
constexpr int32_t kRotBlockPause = 20;
constexpr int32_t kRotBlockDepth = 2;
constexpr int32_t kRotBlockMaxK = 7;  // the tallest block the shared solid shape covers
constexpr uint16_t kRotBlockRumble = 0x2000;
constexpr float kRotBlockPulse = 15.0f;
constexpr uint32_t kRotBlockDispFlag = 0x400000;
constexpr uint32_t kRotBlockNoSqueeze = 0x4000;
constexpr int32_t kRotTrailUnderWater = 70;
constexpr int32_t kRotTrailAcross = 52;
constexpr int32_t kRotTrailUpDown = 51;

// The order is fixed by the record's two-bit direction field and by the mover table in
// rotBlockStart, which is indexed with these values.
enum RotBlockDir : int32_t { kRotUp, kRotRight, kRotDown, kRotLeft };

// Counts the blocks whose own rumbling field is set. Change it only through the start and stop
// functions below, or the pads may stop early or keep running.
int32_t gRotBlockRumbling = 0;

uint16_t rotBlockFlags(const GM_GMK_ROTARY_BLOCK* w) { return w->so.rec ? w->so.rec->flags : 0; }
uint8_t rotBlockParam(const GM_GMK_ROTARY_BLOCK* w, int i) { return w->so.rec ? w->so.rec->param[i] : 0; }
// The parameter byte is unsigned, so a distance runs from 0 to 255 steps of 32; 6 gives 192 units.
float rotBlockTravelX(const GM_GMK_ROTARY_BLOCK* w) { return float(rotBlockParam(w, 2)) * kRotBlockStep; }
float rotBlockTravelY(const GM_GMK_ROTARY_BLOCK* w) { return float(rotBlockParam(w, 3)) * kRotBlockStep; }
// Flags of 0x1D0 give first direction 1 (right), bit 0x40 set for a second move, and second
// direction 3 (left).
int32_t rotBlockFirstDir(uint16_t flags) { return (flags >> 4) & 3; }
int32_t rotBlockSecondDir(uint16_t flags) { return (flags >> 7) & 3; }

void rotBlockRumbleStart(GM_GMK_ROTARY_BLOCK* w) {
  // The block's own field makes a repeated start harmless: one block adds at most one to the
  // shared count.
  if (w->rumbling) return;
  w->rumbling = 1;
  if (gRotBlockRumbling == 0) {
    for (int32_t slot = 0; slot < 2; ++slot) gmGmkRumblePulse(slot, kRotBlockRumble, kRotBlockPulse, kRotBlockPulse, -1.0f);
  }
  ++gRotBlockRumbling;
}

void rotBlockRumbleStop(GM_GMK_ROTARY_BLOCK* w) {
  // Called both on arrival and on destruction, so a block that has already stopped must not lower
  // the count twice.
  if (!w->rumbling) return;
  w->rumbling = 0;
  if (--gRotBlockRumbling <= 0) {
    gRotBlockRumbling = 0;
    for (int32_t slot = 0; slot < 2; ++slot) gmGmkRumbleStop(slot);
  }
}

// The grinding ends once the block has travelled h / n or its first move
// is over; the trail stops its emitters when it sees the sound gone.
void rotBlockSoundCheck(GM_GMK_ROTARY_BLOCK* w) {
  // Ending the cue also ends the trail, because rotBlockTrailMain watches soundOn.
  if (!w->soundOn || !(w->firstDone || w->soundEnd)) return;
  w->soundOn = 0;
  gmGmkCueRelease(&w->so.obj.cue);
}

void rotBlockTrailMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* block = gmObjGet(e->parent);
  const GM_GMK_ROTARY_BLOCK* w = block ? gmGmkWork<GM_GMK_ROTARY_BLOCK>(block) : nullptr;
  // The trail is an object of its own and may outlive the block, so it looks the block up by
  // handle each time. A missing block counts as a finished sound. The effect is stopped first, and
  // the object is killed when the display flag 0x8 shows up or when there is no effect at all.
  if (!w || !w->soundOn) {
    GM_EFF_WORK* fx = reinterpret_cast<GM_EFF_WORK*>(e);
    if (fx->inst.effect) kyEffectStop(fx->inst.effect);
    if (!fx->inst.effect || (e->dispFlags & 0x8u)) e->flags |= kGmObjKill;
  }
}

void rotBlockSoundStart(GM_GMK_ROTARY_BLOCK* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const int32_t d = rotBlockFirstDir(rotBlockFlags(w));
  // Half the block's height: k = 2 gives 96. It offsets the trail from the block's centre; a left
  // move uses it only when the divisor is 1 and otherwise keeps the trail at the centre.
  const float reach = float(w->k + 1) * 32.0f;
  float ox = 0.0f, oy = 0.0f;
  if (d == kRotUp) oy = reach;
  if (d == kRotRight) ox = reach;
  if (d == kRotDown) oy = -reach;
  if (d == kRotLeft && w->divisor == 1) ox = -reach;
  gmGmkCuePlay(o, "Rotary_sw02");
  int32_t column = (d == kRotRight || d == kRotLeft) ? kRotTrailAcross : kRotTrailUpDown;
  // The water test overrides the column chosen by direction. It uses the whole-number part of the
  // water level, moved by the same offset as the trail.
  if (float(int32_t(gmWaterLevel)) + oy < o->pos.y) column = kRotTrailUnderWater;
  if (GM_EFF_WORK* fx = gmEffSpawnZone(column, o, 0)) {
    // The negative z cancels the block's own depth, so the trail is placed at depth 0.
    gmEffSetOffset(fx, ox, oy, -o->pos.z);
    fx->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
    fx->obj.main2 = rotBlockTrailMain;
    w->trail = gmObjHandle(&fx->obj);
  }
}

void rotBlockMoveUp(GM_GMK_ROTARY_BLOCK* w);
void rotBlockMoveRight(GM_GMK_ROTARY_BLOCK* w);
void rotBlockMoveDown(GM_GMK_ROTARY_BLOCK* w);
void rotBlockMoveLeft(GM_GMK_ROTARY_BLOCK* w);

void rotBlockStart(GM_GMK_ROTARY_BLOCK* w, int32_t d) {
  GM_OBJ_WORK* o = &w->so.obj;
  const uint16_t flags = rotBlockFlags(w);
  // A divisor of 0 means a silent block. The test also protects rotBlockMove, which divides by the
  // divisor only while soundOn is set.
  if (w->divisor != 0 && !w->firstDone) {
    w->soundOn = 1;
    rotBlockSoundStart(w);
  }
  if (d == kRotRight || d == kRotLeft) {
    // The origin is stored 32 units to the right of the position, and half a height below it for
    // vertical moves; rotBlockMove subtracts the same amounts, so both places must change
    // together.
    w->originX = o->pos.x + 32.0f;
    w->travelX = 0.0f;
    w->speed = kRotBlockSpeeds[flags & 3];
  } else {
    w->originY = o->pos.y + w->height / 2.0f;
    w->travelY = 0.0f;
    w->speed = kRotBlockSpeeds[(flags >> 2) & 3];
  }
  rotBlockRumbleStart(w);
  static void (*const kMovers[4])(GM_GMK_ROTARY_BLOCK*) = {rotBlockMoveUp, rotBlockMoveRight, rotBlockMoveDown, rotBlockMoveLeft};
  w->state = kMovers[d];
}

void rotBlockPauseMain(GM_GMK_ROTARY_BLOCK* w) {
  // The count starts at 20 and is lowered before the test, so the second move is started on the
  // 20th call.
  if (--w->pause <= 0) rotBlockStart(w, rotBlockSecondDir(rotBlockFlags(w)));
}

void rotBlockArrived(GM_GMK_ROTARY_BLOCK* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // The final snap to the end position is not passed on to riders.
  o->moveDisp = GM_VEC3{};
  if (w->firstDone || !w->second) {
    w->state = nullptr;
    rotBlockRumbleStop(w);
  } else {
    w->pause = kRotBlockPause;
    w->state = rotBlockPauseMain;
    rotBlockRumbleStop(w);
  }
  // Must come after the test above: set earlier, it would make the first arrival look like the
  // last and the second move would never run.
  w->firstDone = 1;
}

// One frame along an axis: sign +1 toward increasing coordinates. The
// displacement handed to riders is the frame's movement, twice it moving up.
void rotBlockMove(GM_GMK_ROTARY_BLOCK* w, bool across, float sign) {
  GM_OBJ_WORK* o = &w->so.obj;
  float& travel = across ? w->travelX : w->travelY;
  travel += sign * w->speed;
  // The sound stops past height / divisor. For k = 1 the height is 128, and with divisor 2 and
  // speed 4 that is passed on the 17th frame, at 68 units.
  if (w->soundOn && !w->soundEnd && std::fabs(travel) > w->height / float(w->divisor)) w->soundEnd = 1;
  const float length = across ? rotBlockTravelX(w) : rotBlockTravelY(w);
  // A step may overshoot, so the block is put exactly at the end. At speed 3 over 64 units the
  // 22nd frame reaches 66 and the block lands on 64. A length of 0 arrives on the first frame.
  if (std::fabs(travel) >= length) {
    if (across)
      o->pos.x = w->originX - 32.0f + sign * length;
    else
      o->pos.y = w->originY - w->height / 2.0f + sign * length;
    rotBlockArrived(w);
  } else if (across) {
    // The position is worked out from the origin and total travel rather than added to, and the
    // riders' displacement is the difference from the old position, so it must be taken before the
    // position is written.
    const float x = w->originX + travel - 32.0f;
    o->moveDisp = GM_VEC3{x - o->pos.x, 0.0f, 0.0f};
    o->pos.x = x;
  } else {
    const float y = w->originY + travel - w->height / 2.0f;
    const float moved = y - o->pos.y;
    o->moveDisp = GM_VEC3{0.0f, sign < 0.0f ? 2.0f * moved : moved, 0.0f};
    o->pos.y = y;
  }
  // Comes after the arrival, so that a first move shorter than height / divisor still ends its
  // sound through firstDone.
  rotBlockSoundCheck(w);
}

void rotBlockMoveUp(GM_GMK_ROTARY_BLOCK* w) { rotBlockMove(w, false, -1.0f); }
void rotBlockMoveRight(GM_GMK_ROTARY_BLOCK* w) { rotBlockMove(w, true, 1.0f); }
void rotBlockMoveDown(GM_GMK_ROTARY_BLOCK* w) { rotBlockMove(w, false, 1.0f); }
void rotBlockMoveLeft(GM_GMK_ROTARY_BLOCK* w) { rotBlockMove(w, true, -1.0f); }

void rotBlockWaitMain(GM_GMK_ROTARY_BLOCK* w) {
  if (gmGmkSwitchRead(w->number).on != 0) rotBlockStart(w, rotBlockFirstDir(rotBlockFlags(w)));
}

void rotBlockDestroy(GS_TASK_HEAD* head) {
  GM_OBJ_WORK* o = static_cast<GM_OBJ_WORK*>(head->extra);
  // A block removed in mid-move still holds a share of the rumble count; without this the pads
  // would go on. It reads the work, so it goes before the release.
  if (o) rotBlockRumbleStop(gmGmkWork<GM_GMK_ROTARY_BLOCK>(o));
  gmStageObjRelease(head);
}

// Where one move ends from (x, y).
void rotBlockEnd(int32_t d, const GM_EVT_REC* rec, float* x, float* y) {
  // Both moves use the same two lengths, one for each axis; the direction only picks which applies
  // and its sign. Starting at x 1000 with param[2] = 4, a move right ends at 1128.
  const float across = float(rec->param[2]) * kRotBlockStep;
  const float upDown = float(rec->param[3]) * kRotBlockStep;
  if (d == kRotUp) *y -= upDown;
  if (d == kRotRight) *x += across;
  if (d == kRotDown) *y += upDown;
  if (d == kRotLeft) *x -= across;
}

}  // namespace

int32_t gmGmkRotaryBlockRumbling() { return gRotBlockRumbling; }

GM_OBJ_WORK* gmGmkRotaryBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The byte is read as signed, so values from 0x80 up are negative and clamp to switch 0.
  const int32_t number = rec ? std::clamp<int32_t>(int8_t(rec->param[0]), 0, kGmGmkSwitchCount - 1) : 0;
  const bool done = gmGmkSwitchRead(number).on == 1;
  if (done && rec) {
    // The ends are chained: the second move starts where the first left x and y. This has to
    // happen before creation, which takes the final position.
    rotBlockEnd(rotBlockFirstDir(rec->flags), rec, &x, &y);
    if (rec->flags & 0x40u) rotBlockEnd(rotBlockSecondDir(rec->flags), rec, &x, &y);
  }
  GM_GMK_ROTARY_BLOCK* w = gmGmkCreate<GM_GMK_ROTARY_BLOCK>(rec, x, y, GM_GMK_CREATE{.objSet = kGmObjNoCull});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->task->destroy = rotBlockDestroy;
  w->k = std::clamp<int32_t>(rec ? int8_t(rec->param[1]) : 0, 0, kRotBlockMaxK);
  w->height = float(w->k + 1) * 64.0f;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkRotaryModelSlot, &count);
  // Models 0 and 1 of this set are the switch's handle and base, so block sizes start at 2 and k
  // up to 7 uses model 9.
  gmGmkAttachModel(o, &w->model, set, count, w->k + 2, kRotBlockDepth);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.boxLeft = -32;
  // Centres the solid on the object, one unit low: k = 2 gives a top of -95 and a height of 192,
  // so it ends at 97.
  s.boxTop = int16_t(-32 * w->k - 31);
  s.width = 64;
  s.height = uint16_t((w->k + 1) * 64);
  gmGmkSolidBlock(&s);
  o->dispFlags |= kRotBlockDispFlag;
  w->so.stageFlags |= kRotBlockNoSqueeze;
  w->number = number;
  w->divisor = rec ? (rec->flags >> 9) & 3 : 0;
  o->moveDisp = GM_VEC3{};
  if (done) {
    w->state = nullptr;
  } else {
    // The progress fields firstDone, soundOn, soundEnd and rumbling are not set here; the states
    // depend on them starting at zero.
    w->second = rec && (rec->flags & 0x40u) ? 1 : 0;
    w->state = rotBlockWaitMain;
  }
  o->main2 = gmGmkRunState<GM_GMK_ROTARY_BLOCK>;
  return o;
}
