/*
 * Runs a burner that cycles through off, warning, flame and puff on the shared stage frame
 * counter. In each step gmGmkBurnerMain derives the phase, spawns that phase's effect if none is
 * linked, blends the motion and starts or stops the sound, in that order, because the later parts
 * read what the earlier ones set. The effects watch their burner through the parent handle and end
 * themselves when its phase moves on; the flame effect carries the attacking box. Counters shared
 * by the burners limit how many sound at once, so burnerDestroy has to give back what a burner
 * still holds.
 */
#include "game/gimmicks/machinery/gmGmkBurner.h"

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

namespace {

constexpr int32_t kBurnerZoneRow = 3;
constexpr int32_t kBurnerPuffColumn = 0, kBurnerFlameColumn = 1, kBurnerWarnColumn = 2;
constexpr int32_t kBurnerDefaultOff = 180, kBurnerDefaultFlame = 120, kBurnerLong = 180;
constexpr float kBurnerEffectDrop = 48.0f;
constexpr uint32_t kBurnerEffectKeep = 0x80010;

struct BurnerVariant {
  uint16_t angle;
  uint16_t width, height;
  int16_t left, top;
  int16_t box[4];  // flame box x0, y0, x1, y1
};
// The second and third rows are the first one turned by a quarter to either side, with solid and
// flame box turned to match. The flame box begins 48 units out, where the solid ends, and reaches
// 160.
constexpr BurnerVariant kBurnerVariants[3] = {
    {0x0000, 64, 48, -32, 0, {-28, 48, 28, 160}},
    {0xC000, 48, 64, 0, -32, {48, -28, 160, 28}},
    {0x4000, 48, 64, -48, -32, {-160, -28, -48, 28}},
};

int32_t gBurnerLive = 0;
int32_t gBurnerPlaying = 0;
int32_t gBurnerStarts = 0;
GM_GMK_BURNER_EFF_FN gBurnerEffSource = nullptr;

GM_EFF_WORK* burnerSpawnZone(int32_t column, GM_OBJ_WORK* parent) {
  return gBurnerEffSource ? gBurnerEffSource(column, parent, kBurnerZoneRow)
                          : gmEffSpawnZone(column, parent, kBurnerZoneRow);
}

void burnerCueStop(GM_GMK_BURNER* w) {
  if (GS_SND_CUE* cue = w->so.obj.cue) {
    cue->fade.volume = 1.0f;
    gsSndStopCue(cue, 0);
  }
  w->own &= ~kGmGmkBurnerSounding;
  if (gBurnerPlaying > 0) --gBurnerPlaying;
}

void burnerDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_BURNER* w = gmGmkWork<GM_GMK_BURNER>(o);
    // The counts are given back before gmStageObjRelease runs, since w belongs to the object being
    // released.
    gBurnerLive = gBurnerLive > 0 ? gBurnerLive - 1 : 0;
    if (w->own & kGmGmkBurnerStarted) {
      w->own &= ~kGmGmkBurnerStarted;
      if (gBurnerStarts > 0) --gBurnerStarts;
    }
    if (w->own & kGmGmkBurnerSounding) burnerCueStop(w);
  }
  gmStageObjRelease(head);
}

// The burner's link to the effect of `phase`.
GM_OBJ_HANDLE* burnerLink(GM_GMK_BURNER* w, int32_t phase) {
  switch (phase) {
    case kGmGmkBurnerWarn: return &w->warning;
    case kGmGmkBurnerFlame: return &w->flame;
    default: return &w->puff;
  }
}

// Ends the effect and the burner's link to it in the same step.
void burnerEffEnd(GM_OBJ_WORK* e, GM_GMK_BURNER* b, int32_t phase, bool hide) {
  if (hide) e->dispFlags |= kGmDispHidden;
  e->flags |= kGmObjKill;
  if (b) {
    GM_OBJ_HANDLE* link = burnerLink(b, phase);
    // The link is cleared only if it still names this effect, so an old effect that ends late
    // doesn't cut off its successor.
    if (*link == e->handle) *link = {};
  }
}

// The watchers: an effect lives while its burner is in its phase (the puff
// also through the off phase) and until its own motion ends.
template <int32_t Phase>
void burnerWatch(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* bo = gmObjGet(e->parent);
  if (!bo) {
    e->flags |= kGmObjKill;
    return;
  }
  GM_GMK_BURNER* b = gmGmkWork<GM_GMK_BURNER>(bo);
  // The puff closes the cycle, so its phase passes straight into off; without the second test the
  // effect would be cut short there.
  const bool live = Phase == kGmGmkBurnerPuff ? (b->phase == kGmGmkBurnerPuff || b->phase == kGmGmkBurnerOff)
                                              : b->phase == Phase;
  if (!live) {
    burnerEffEnd(e, b, Phase, true);
    return;
  }
  e->angle[2] = bo->angle[2];
  if (e->dispFlags & kGmDispEnded) burnerEffEnd(e, b, Phase, Phase == kGmGmkBurnerPuff);
}

GM_OBJ_HANDLE burnerSpawn(GM_GMK_BURNER* w, int32_t column, int32_t phase) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_EFF_WORK* e = burnerSpawnZone(column, o);
  if (!e) return {};
  GM_OBJ_WORK* eo = &e->obj;
  eo->dispFlags &= ~0x100u;
  gmEffSetOffset(e, 0.0f, kBurnerEffectDrop, 0.0f);
  eo->flags |= phase == kGmGmkBurnerPuff ? kGmObjNoCull : kBurnerEffectKeep;
  if (phase == kGmGmkBurnerFlame) {
    const uint16_t attack[2] = {0, 6}, guard[2] = {0xFFFB, 0xFFFB};
    gmObjSetHitMasks(eo, attack, guard, 3);
    if (eo->boxes && eo->boxCount == 2) {
      // The box follows the variant, so the create routine must set the variant before it spawns
      // effects.
      const int16_t* r = kBurnerVariants[w->variant].box;
      GM_HIT_BOX& box = eo->boxes[1];
      gmHitBoxSet(&box, r[0], r[1], r[2], r[3], -16, 16);
      box.flags |= kGmHitActive;
    }
    eo->flags &= ~kGmObjDefeated;
  }
  eo->main2 = phase == kGmGmkBurnerWarn    ? burnerWatch<kGmGmkBurnerWarn>
              : phase == kGmGmkBurnerFlame ? burnerWatch<kGmGmkBurnerFlame>
                                           : burnerWatch<kGmGmkBurnerPuff>;
  return eo->handle;
}

void burnerMotion(GM_GMK_BURNER* w) {
  // Acts only in the step where the choice changes, so the blend isn't restarted in each frame.
  if (w->choice == w->prevChoice || w->choice == kGmGmkBurnerNoChoice) return;
  GM_OBJ_WORK* o = &w->so.obj;
  GM_MODEL* m = o->model;
  if (!m) return;
  m->blendStep = m->motionSpeed[0] / 16.0f;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmModelBlendMotion(m, uint32_t(w->choice));
  o->dispFlags |= kGmDispLoop;
}

void burnerSound(GM_GMK_BURNER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // The started mark lasts until the burner's own next step, and while it stands gBurnerStarts
  // keeps other burners from starting. Burners that reach the flame in the same frame thus start
  // their cues one after another, up to kGmGmkBurnerVoices at a time.
  if (w->own & kGmGmkBurnerStarted) {
    w->own &= ~kGmGmkBurnerStarted;
    if (gBurnerStarts > 0) --gBurnerStarts;
  }
  // The cue hangs on the live flame effect, not on the phase, so a burner whose effect couldn't be
  // made stays silent.
  if (gmObjGet(w->flame)) {
    if (!(w->own & kGmGmkBurnerSounding) && gBurnerPlaying < kGmGmkBurnerVoices && gBurnerStarts == 0 && o->cue &&
        !gmGmkCueBusy(o->cue)) {
      gsSndPlayCue(o->cue, "Burner01", 0);
      ++gBurnerPlaying;
      ++gBurnerStarts;
      w->own |= kGmGmkBurnerSounding | kGmGmkBurnerStarted;
    }
  } else if (w->own & kGmGmkBurnerSounding) {
    burnerCueStop(w);
  }
}

// A record length: the long flag's 180 plus the signed byte; 0 gives the
// default.
int32_t burnerLength(uint16_t flags, uint16_t longMask, uint8_t param, int32_t fallback) {
  // With the long flag a byte of 0xC4 is -60 and gives 120 frames; without it a byte of 90 gives
  // 90.
  const int32_t n = ((flags & longMask) ? kBurnerLong : 0) + int32_t(int8_t(param));
  return n == 0 ? fallback : n;
}

}  // namespace

GM_OBJ_WORK* gmGmkBurnerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t variant = rec ? int32_t(rec->type) - kGmGmkBurnerType : 0;
  if (variant < 0 || variant > 2) return nullptr;
  GM_GMK_CREATE c;
  c.dispSet = 0x400000;
  GM_GMK_BURNER* w = gmGmkCreate<GM_GMK_BURNER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBurnerModelSlot, &count);
  if (gmGmkAttachModel(o, &w->model, set, count, 0, 4)) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkBurnerMotionSlot))
      gmModelLoadMotion(nullptr, o->model, 0, 0, slot, nullptr, 0, 64, 16);
  }
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmGmkSetMotion(o, 0, false);
  w->choice = w->prevChoice = kGmGmkBurnerNoChoice;
  w->variant = variant;
  const BurnerVariant& v = kBurnerVariants[variant];
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = v.width;
  s.height = v.height;
  s.boxLeft = v.left;
  s.boxTop = v.top;
  gmGmkSolidBlock(&s);
  o->angle[2] = v.angle;
  const uint16_t flags = rec ? rec->flags : 0;
  const uint8_t* p = rec ? rec->param : nullptr;
  w->offLength = burnerLength(flags, kGmGmkBurnerLongOff, p ? p[0] : 0, kBurnerDefaultOff);
  w->flameLength = burnerLength(flags, kGmGmkBurnerLongFlame, p ? p[1] : 0, kBurnerDefaultFlame);
  o->word[2].i = ((flags & kGmGmkBurnerLate) ? kBurnerLong : 0) + (p ? int32_t(p[2]) : 0);
  w->period = w->offLength + w->flameLength + kGmGmkBurnerExtra;
  if (flags & kGmGmkBurnerAlwaysRec) w->own |= kGmGmkBurnerAlways;
  gmObjSoundRenew(o);
  o->main2 = gmGmkRunState<GM_GMK_BURNER>;
  o->task->destroy = burnerDestroy;
  // The phase has to be known before the effects are spawned, and doing both here lets a burner
  // created in mid-flame have its effect at once.
  gmGmkBurnerPhase(w);
  gmGmkBurnerSpawnEffects(w);
  ++gBurnerLive;
  w->state = gmGmkBurnerMain;
  return o;
}

int32_t gmGmkBurnerCycleTime(const GM_GMK_BURNER* w) {
  if (w->period <= 0) return 0;
  const int32_t frame = gmStageFrame;
  // Burners with the same period and offset stay in step, since one stage frame drives them. For a
  // period of 400 and an offset of 180, frame 1000 gives 200 + 180 = 380, and frame 1100 gives 300
  // + 180 = 480, which wraps to 80.
  const int32_t c = frame > 0 ? frame % w->period : 0;
  const int32_t t = w->so.obj.word[2].i + c;
  return t >= w->period ? t - w->period : t;
}

void gmGmkBurnerPhase(GM_GMK_BURNER* w) {
  w->prevChoice = w->choice;
  if (w->own & kGmGmkBurnerAlways) {
    w->phase = kGmGmkBurnerFlame;
    w->choice = 1;
    return;
  }
  const int32_t t = gmGmkBurnerCycleTime(w);
  // The tests run from the end of the cycle backwards, so the first that holds names the phase;
  // turned round, the off-length test would catch flame and puff as well.
  if (t >= w->period - kGmGmkBurnerPuffFrames) {
    w->phase = kGmGmkBurnerPuff;
    w->choice = 0;
  } else if (t >= w->offLength + kGmGmkBurnerWarnFrames) {
    w->phase = kGmGmkBurnerFlame;
    w->choice = 1;
  } else if (t >= w->offLength) {
    w->phase = kGmGmkBurnerWarn;
    w->choice = 1;
  } else {
    w->phase = kGmGmkBurnerOff;
    w->choice = 0;
  }
}

void gmGmkBurnerSpawnEffects(GM_GMK_BURNER* w) {
  // A live link prevents a second effect. When an effect's motion ends it clears its link, so the
  // next step spawns a new one if the phase still lasts. The off phase spawns nothing.
  if (w->phase == kGmGmkBurnerWarn && !gmObjGet(w->warning)) {
    w->warning = burnerSpawn(w, kBurnerWarnColumn, kGmGmkBurnerWarn);
  } else if (w->phase == kGmGmkBurnerFlame && !gmObjGet(w->flame)) {
    w->flame = burnerSpawn(w, kBurnerFlameColumn, kGmGmkBurnerFlame);
  } else if (w->phase == kGmGmkBurnerPuff && !gmObjGet(w->puff)) {
    w->puff = burnerSpawn(w, kBurnerPuffColumn, kGmGmkBurnerPuff);
  }
}

void gmGmkBurnerMain(GM_GMK_BURNER* w) {
  gmGmkBurnerPhase(w);
  gmGmkBurnerSpawnEffects(w);
  burnerMotion(w);
  burnerSound(w);
}

int32_t gmGmkBurnerLiveCount() { return gBurnerLive; }
int32_t gmGmkBurnerPlayingCount() { return gBurnerPlaying; }

// A null source brings back gmEffSpawnZone.
void gmGmkBurnerEffectSource(GM_GMK_BURNER_EFF_FN spawn) { gBurnerEffSource = spawn; }
