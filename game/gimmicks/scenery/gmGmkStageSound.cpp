/*
 * Keeps one playing object per entry of the sound table, tied to it by a slot. The create either
 * starts the cue and files the object's handle in the slot, or finds that handle alive and only
 * counts the record. The fade steps set the volume from a timer kept in the object, and the end of
 * the fade-out empties the slot, so a later record can start the sound again.
 */
#include "game/gimmicks/scenery/gmGmkStageSound.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"

namespace {

struct StageSound {
  const char* cue;
  float fadeFrames;
};
constexpr StageSound kStageSounds[kGmStageSounds] = {{"Sand02", 4.0f}};

// The sound an object plays: the slot that holds it, or -1.
int32_t stageSoundIndexOf(const GM_OBJ_WORK* o) {
  for (int32_t i = 0; i < kGmStageSounds; ++i)
    if (gmStageSoundSlots[i].obj == o->handle) return i;
  return -1;
}

void stageSoundVolume(GM_OBJ_WORK* o, float v) {
  if (!o->cue) return;
  o->cue->fade.volume = std::clamp(v, 0.0f, 1.0f);
  gsSndApplyVolume(o->cue);
}

}  // namespace

GM_OBJ_WORK* gmGmkStageSoundCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Only the table's sounds: any other index makes nothing.
  const int32_t i = rec ? int8_t(rec->param[0]) : 0;
  if (i < 0 || i >= kGmStageSounds) return nullptr;
  GM_STAGE_SOUND_SLOT& slot = gmStageSoundSlots[i];
  if (GM_OBJ_WORK* running = gmObjGet(slot.obj)) {
    ++slot.count;
    // A fade-out under way is turned round on the same timer, so the volume climbs from where it
    // stood: from 0.25 to 0.5 and on, with 4 fade frames and a time step of 1.
    if (running->main2 == gmGmkStageSoundFadeOut) running->main2 = gmGmkStageSoundFadeIn;
    return nullptr;
  }
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK),
                                         GM_GMK_CREATE{.objSet = kGmObjDefeated | kGmObjNoCull,
                                                       .dispSet = kGmDispHidden});
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmObjSoundRenew(o);
  gsSndPlayCue(o->cue, kStageSounds[i].cue, 0);
  ++slot.count;
  slot.obj = o->handle;
  o->main2 = nullptr;
  return o;
}

void gmGmkStageSoundFadeIn(GM_OBJ_WORK* o) {
  const int32_t i = stageSoundIndexOf(o);
  const float t = i >= 0 ? kStageSounds[i].fadeFrames : kStageSounds[0].fadeFrames;
  o->word[2].f = std::max(o->word[2].f + gmObjSys.timeStep, 0.0f);
  if (o->word[2].f >= t) {
    stageSoundVolume(o, 1.0f);
    o->main2 = nullptr;
    return;
  }
  stageSoundVolume(o, o->word[2].f / t);
}

void gmGmkStageSoundFadeOut(GM_OBJ_WORK* o) {
  const int32_t i = stageSoundIndexOf(o);
  const float t = i >= 0 ? kStageSounds[i].fadeFrames : kStageSounds[0].fadeFrames;
  // Counts down from what the timer already holds, so the timer has to stand at the fade time
  // beforehand; at 0 the sound ends in this very step.
  o->word[2].f = std::max(o->word[2].f - gmObjSys.timeStep, 0.0f);
  if (o->word[2].f > 0.0f) {
    stageSoundVolume(o, o->word[2].f / t);
    return;
  }
  if (o->cue) gsSndStopCue(o->cue, 0);
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
  if (i >= 0) gmStageSoundSlots[i] = {};
}
