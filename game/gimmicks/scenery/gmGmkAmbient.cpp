/*
 * Plays sounds whose volume follows the lead's distance, with sources sharing a small table of
 * counted cue players. Each frame a source turns its distance into a volume and writes it to its
 * slot's player. An ordinary source takes its reference at creation and keeps it until
 * destruction, while a lazy one takes it on coming into range and gives it back on leaving. The
 * first holder starts the cue and the last one out stops it.
 */
#include "game/gimmicks/scenery/gmGmkAmbient.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtLayer.h"

namespace {

// The cue is non-null exactly while refs is above 0.
struct AmbientSlot {
  GS_SND_CUE* cue;
  int32_t refs;
};
AmbientSlot ambientSlots[kGmGmkAmbientSlots] = {};

constexpr const char* kAmbientCueNames[kGmGmkAmbientCues] = {"Env01", "Env04", "Env05", "Sand02"};
constexpr uint32_t kAmbientLazy = 0x1;  // general word 1
constexpr uint16_t kAmbientFlagHorizontal = 0x1;
constexpr uint16_t kAmbientFlagVertical = 0x2;
constexpr uint16_t kAmbientFlagLazy = 0x4;

GM_GMK_AMBIENT* ambientOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_AMBIENT>(o); }
bool ambientLazy(const GM_GMK_AMBIENT* w) { return (w->so.obj.word[1].u & kAmbientLazy) != 0; }

void ambientTake(GM_GMK_AMBIENT* w) {
  // held records whether the take worked, so that ambientDrop does not give back a reference that
  // was refused.
  w->held = gmGmkAmbientAcquire(w->slot, w->cue) ? 1 : 0;
}
void ambientDrop(GM_GMK_AMBIENT* w) {
  if (w->held) gmGmkAmbientRelease(w->slot);
  w->held = 0;
}

void ambientMain(GM_OBJ_WORK* o) {
  GM_GMK_AMBIENT* w = ambientOf(o);
  const GM_OBJ_WORK* lead = gmPlayerObjects[0];
  if (!lead) return;
  bool inRange = false;
  const float v = gmGmkAmbientVolume(gmGmkAmbientDistance(w, lead->pos), w->range, &inRange);
  if (inRange) {
    o->flags |= kGmObjNoCull;
    if (w->silent && ambientLazy(w)) ambientTake(w);
    w->silent = 0;
  } else {
    // A source that is already silent leaves here and so does not overwrite the volume set by
    // another source of the slot. The frame on which it goes out of range still runs on and writes
    // 0.
    if (w->silent) return;
    w->silent = 1;
    if (ambientLazy(w)) {
      ambientDrop(w);
    } else {
      // A lazy source keeps the no-cull flag instead, since it must go on running to take its
      // reference again.
      o->flags &= ~kGmObjNoCull;
    }
  }
  if (GS_SND_CUE* cue = gmGmkAmbientSlotCue(w->slot)) {
    cue->fade.baseVolume = std::clamp(v, 0.0f, 1.0f);
    gsSndApplyVolume(cue);
  }
}

void ambientDestroy(GS_TASK_HEAD* head) {
  // The reference has to go first, as slot and held live in the object being released.
  ambientDrop(ambientOf(static_cast<GM_OBJ_WORK*>(head->extra)));
  gmStageObjRelease(head);
}

}  // namespace

GS_SND_CUE* gmGmkAmbientAcquire(int32_t slot, int32_t cue) {
  if (slot < 0 || slot >= kGmGmkAmbientSlots || cue < 0 || cue >= kGmGmkAmbientCues) return nullptr;
  AmbientSlot& s = ambientSlots[slot];
  if (!s.cue) {
    s.cue = gsSndCueAlloc();
    if (!s.cue) return nullptr;
    // The cue index picks the sound only here; later sources join whatever the slot is playing.
    gsSndPlayCue(s.cue, kAmbientCueNames[cue], 0);
  }
  ++s.refs;
  return s.cue;
}

void gmGmkAmbientRelease(int32_t slot) {
  if (slot < 0 || slot >= kGmGmkAmbientSlots) return;
  AmbientSlot& s = ambientSlots[slot];
  if (!s.cue) return;
  if (--s.refs > 0) return;
  s.cue->fade.volume = 1.0f;
  s.cue->fade.mode = kGsSndFadeNone;
  s.cue->fade.length = s.cue->fade.counter = 0;
  gsSndStopCue(s.cue, 0);
  gsSndCueFree(s.cue);
  s = AmbientSlot{};
}

GS_SND_CUE* gmGmkAmbientSlotCue(int32_t slot) {
  return slot >= 0 && slot < kGmGmkAmbientSlots ? ambientSlots[slot].cue : nullptr;
}

int32_t gmGmkAmbientSlotRefs(int32_t slot) {
  return slot >= 0 && slot < kGmGmkAmbientSlots ? ambientSlots[slot].refs : 0;
}

float gmGmkAmbientDistance(const GM_GMK_AMBIENT* w, const GM_VEC3& p) {
  const GM_VEC3& s = w->so.obj.pos;
  switch (w->mode) {
    case kGmGmkAmbientHorizontal:
      return std::fabs(s.x - p.x);
    case kGmGmkAmbientVertical:
      return std::fabs(s.y - p.y);
    default: {
      const float half = w->width / 2.0f;
      if (p.x >= s.x - half && p.x <= s.x + half) return std::fabs(s.y - p.y);
      // Beside the band the distance runs to its nearer end. With the source at x = 1000, a width
      // of 200 and equal z, a lead at x = 1130 and 40 lower is 30 and 40 away, so 50.
      const float ex = p.x < s.x ? s.x - half : s.x + half;
      const float dx = p.x - ex, dy = p.y - s.y, dz = p.z - s.z;
      return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
}

float gmGmkAmbientVolume(float d, float r, bool* inRange) {
  // Full up to half the range, then falling evenly to 0 at the edge: with r = 100, d = 75 gives
  // 0.5. The edge itself still counts as in range.
  const float v = (1.0f - d / r) * 2.0f;
  *inRange = v >= 0.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

GM_OBJ_WORK* gmGmkAmbientCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint8_t* p = rec ? rec->param : nullptr;
  const int32_t slot = p ? p[1] : 0;
  if (slot >= kGmGmkAmbientSlots) return nullptr;
  GM_GMK_AMBIENT* w =
      gmGmkCreate<GM_GMK_AMBIENT>(rec, x, y, GM_GMK_CREATE{.objSet = kGmObjNoCull, .dispSet = kGmDispHidden});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const uint16_t flags = rec ? rec->flags : 0;
  w->mode = (flags & kAmbientFlagHorizontal) ? kGmGmkAmbientHorizontal
            : (flags & kAmbientFlagVertical) ? kGmGmkAmbientVertical
                                             : kGmGmkAmbientBand;
  // The floor of 1 keeps gmGmkAmbientVolume from dividing by 0.
  w->range = float(std::max<int32_t>(p ? p[0] * 10 : 0, 1));
  w->slot = slot;
  w->cue = p ? p[2] : 0;
  w->width = float(p ? p[3] * 10 : 0);
  if (flags & kAmbientFlagLazy) {
    o->word[1].u |= kAmbientLazy;
    // Starting silent makes the first frame in range take the reference.
    w->silent = 1;
  } else {
    ambientTake(w);
  }
  o->main2 = ambientMain;
  o->task->destroy = ambientDestroy;
  return o;
}
