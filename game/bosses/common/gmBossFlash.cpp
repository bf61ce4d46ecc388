/*
 * Runs screen colour fades through fade objects and chains two of them into the defeat whiteout.
 * The start function creates the first fade and sets both flags; the step, meant to be called once
 * a frame, waits for that fade and the hold, swaps in the second fade, then waits again and kills
 * it. The flags alone tell which stage the record is in.
 */
#include "game/bosses/common/gmBossFlash.h"

#include "game/bosses/common/gmFadeObject.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"

namespace {

constexpr uint8_t kWhiteClear[4] = {0, 0, 0, 0};
constexpr uint8_t kWhiteOpaque[4] = {255, 255, 255, 255};
constexpr float kWhiteInFrames = 4.0f;
constexpr float kWhiteOutFrames = 30.0f;
constexpr float kWhiteHoldFrames = 5.0f;

void flashFadeStart(DM_FADE* fade, const uint8_t from[4], const uint8_t to[4], float frames, int keep) {
  // Priority and key are read back from the fade itself, so a restart keeps the ones it already
  // has.
  dmFadeInit(fade, fade->priority, fade->key, 0, from[0], from[1], from[2], from[3], to[0], to[1], to[2], to[3],
             frames, 0, keep);
}

GM_OBJ_HANDLE flashHandle(const GM_FADE_OBJ_WORK* w) { return w ? gmObjHandle(&w->obj) : GM_OBJ_HANDLE{}; }

void flashKillNext(GM_OBJ_WORK* obj) {
  if (obj) obj->flags |= kGmObjKillNext;
}

}  // namespace

GM_FADE_OBJ_WORK* gmBossScreenFadeCreate(const uint8_t from[4], const uint8_t to[4], float frames) {
  GM_FADE_OBJ_WORK* w = gmFadeObjectCreate(sizeof(GM_FADE_OBJ_WORK), 0);
  if (w) flashFadeStart(&w->fade, from, to, frames, 0);
  return w;
}

void gmBossFadeRestart(GM_OBJ_WORK* fadeObj, const uint8_t from[4], const uint8_t to[4], float frames, int keep) {
  if (DM_FADE* fade = gmFadeObjectFade(fadeObj)) flashFadeStart(fade, from, to, frames, keep);
}

void gmBossWhiteoutStart(GM_BOSS_WHITEOUT* rec) {
  *rec = GM_BOSS_WHITEOUT{};
  rec->flags = kGmBossWhiteSecond | kGmBossWhiteKill;
  rec->frames = kWhiteOutFrames;
  rec->delay = kWhiteHoldFrames;
  rec->fade = flashHandle(gmBossScreenFadeCreate(kWhiteClear, kWhiteOpaque, kWhiteInFrames));
}

int gmBossWhiteoutStep(GM_BOSS_WHITEOUT* rec) {
  if (!rec->flags) return 1;
  // A fade object that could not be made (or is gone) counts as finished.
  GM_OBJ_WORK* fadeObj = gmObjGet(rec->fade);
  if (const DM_FADE* fade = gmFadeObjectFade(fadeObj); fade && fade->length > fade->elapsed) return 0;
  if (rec->flags & kGmBossWhiteSecond) {
    // A delay of 5 uses up five calls; the sixth swaps the fades.
    if (rec->delay > 0.0f) {
      rec->delay -= 1.0f;
      return 0;
    }
    // With this bit cleared, the end of the second fade leads to the kill branch below.
    rec->flags &= ~kGmBossWhiteSecond;
    flashKillNext(fadeObj);
    rec->fade = flashHandle(gmBossScreenFadeCreate(kWhiteOpaque, kWhiteClear, rec->frames));
    return 0;
  }
  if (rec->flags & kGmBossWhiteKill) {
    flashKillNext(fadeObj);
    rec->flags &= ~kGmBossWhiteKill;
    rec->fade = GM_OBJ_HANDLE{};
  }
  // Still 0 on the call that kills the last fade; the next call finds no flags and returns 1.
  return 0;
}
