/*
 * Starts, mutes, fades and holds five banks of the sound front end so that stage songs, overlay
 * songs and jingles can overlap. A song that gives way usually keeps running at base volume 0, and
 * a bit in gmMusicState records what muted it, so a later stop call can tell whether to fade it
 * back in. The sheets are loaded and polled until settled, and play calls have no effect until
 * gmSoundInit has taken the banks. Three tasks carry work across frames: one waits out the
 * extra-life jingle, one steps the fades, one counts down to the zone song.
 */
#include "game/manager/play/gmSound.h"

#include <climits>
#include <string>
#include <utility>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "framework/kySound.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"
#include "shell/gsFocus.h"

GS_SND_BANK* gmMusicStagePlayer = nullptr;
GS_SND_BANK* gmMusicSparePlayer = nullptr;
GS_SND_BANK* gmMusicJinglePlayer = nullptr;
GS_SND_BANK* gmMusicOverPlayer0 = nullptr;
GS_SND_BANK* gmMusicOverPlayer1 = nullptr;
uint32_t gmMusicState = 0;

// Rows are found by a base row plus the zone, so inserting or removing one shifts every group
// after it. Zone 2, for example, has its song in row 9 + 2 = 11, its wait of 180 frames in row 21
// and its effect sheet in row 31.
const GM_MUSIC_ROW GM_MUSIC_TABLE[kGmMusicTableRows] = {
    {"vi2_jin_1up", 0},
    {"vi2_jin_clear", 0},
    {"vi2_jin_clear", 0},
    {"vi2_jin_emerald", 0},
    {"vi2_jin_invincible", 0},
    {"vi2_jin_new_record", 0},
    {"vi2_jin_timer", 0},
    {"vi2_jin_gameover", 0},
    {"vi2_jin_superzepho", 0},
    {"vi2_sng_z1a1", 0},
    {"vi2_sng_z2a1", 0},
    {"vi2_sng_z3a1", 0},
    {"vi2_sng_z4a1", 0},
    {"vi2_sng_boss2", 0},
    {"vi2_sng_special", 0},
    {"kv1_sng_z1a1", 0},
    {"kv1_sng_z2a1", 0},
    {"kv1_sng_z3a1", 0},
    {"kv1_sng_z4a1", 0},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 180},
    {nullptr, 0},
    {"SOUND/VI2_SND_FX_Z1.CSB", 0},
    {"SOUND/VI2_SND_FX_Z2.CSB", 0},
    {"SOUND/VI2_SND_FX_Z3.CSB", 0},
    {"SOUND/VI2_SND_FX_Z4.CSB", 0},
    {"SOUND/VI2_SND_FX_ZF.CSB", 0},
};

// Indexed directly by gmStageNo, so the order is fixed. Rows 18 to 24 all repeat the first stage's
// song, and rows 26, 27 and 32 to 35 hold cut-scene cues, which gmSoundPlayCutsceneSong reaches
// through its fallback.
const char* const GM_STAGE_TUNE_TABLE[kGmStageCount] = {
    "vi2_sng_z1a1", "vi2_sng_z1a2", "vi2_sng_z1a3", "vi2_sng_boss1", "vi2_sng_z2a1",
    "vi2_sng_z2a2", "vi2_sng_z2a3", "vi2_sng_boss3", "vi2_sng_z3a1", "vi2_sng_z3a2",
    "vi2_sng_z3a3", "vi2_sng_boss1", "vi2_sng_z4a1", "vi2_sng_z4a2", "vi2_sng_z4a3",
    "vi2_sng_boss3", "vi2_sng_boss2", "vi2_sng_boss6", "vi2_sng_z1a1", "vi2_sng_z1a1",
    "vi2_sng_z1a1", "vi2_sng_z1a1", "vi2_sng_z1a1", "vi2_sng_z1a1", "vi2_sng_z1a1",
    "vi2_jin_clear_final", "vi2_cutscene_03", "vi2_cutscene_09_2", "kv1_sng_z1a1", "kv1_sng_z2a1",
    "kv1_sng_z3a1", "kv1_sng_z4a1", "vi2_cutscene_04", "vi2_cutscene_05", "vi2_cutscene_05",
    "vi2_cutscene_07",
};

// Same index as the stage table. Where a stage has no separate speed-up cue, such as row 3, the
// row repeats the normal one, so the lookup never yields null.
const char* const GM_SPEED_TUNE_TABLE[kGmStageCount] = {
    "vi2_sng_z1a1_speedup", "vi2_sng_z1a2_speedup", "vi2_sng_z1a3_speedup", "vi2_sng_boss1",
    "vi2_sng_z2a1_speedup", "vi2_sng_z2a2_speedup", "vi2_sng_z2a3_speedup", "vi2_sng_boss3",
    "vi2_sng_z3a1_speedup", "vi2_sng_z3a2_speedup", "vi2_sng_z3a3_speedup", "vi2_sng_boss1",
    "vi2_sng_z4a1_speedup", "vi2_sng_z4a2_speedup", "vi2_sng_z4a3_speedup", "vi2_sng_boss3",
    "vi2_sng_zfa1_speedup", "vi2_sng_boss6", "vi2_sng_z1a1_speedup", "vi2_sng_z1a1_speedup",
    "vi2_sng_z1a1_speedup", "vi2_sng_z1a1_speedup", "vi2_sng_z1a1_speedup", "vi2_sng_z1a1_speedup",
    "vi2_sng_z1a1_speedup", "vi2_jin_clear_final", "vi2_cutscene_03", "vi2_cutscene_09_2",
    "kv1_sng_z1a1_speedup", "kv1_sng_z2a1_speedup", "kv1_sng_z3a1_speedup", "kv1_sng_z4a1_speedup",
    "vi2_cutscene_04", "vi2_cutscene_05", "vi2_cutscene_05", "vi2_cutscene_07",
};

namespace {

constexpr uint16_t kSndSheetPriority = 4096;
constexpr uint16_t kSndTaskPriority = 0x7FFF;
constexpr int kSndTaskGroup = 5;
constexpr uint16_t kSndMainPauseLevel = 4;
constexpr int32_t kSndCrossfadeFrames = 15;
constexpr int32_t kSndReturnFadeFrames = 30;
constexpr int32_t kSndOneUpFadeFrames = 120;
constexpr int32_t kSndOverFadeFrames = 15;
constexpr int32_t kSndOverLongFadeFrames = 30;
constexpr int32_t kSndEndJingleFadeFrames = 15;
constexpr const char* kSndCampaignEffects = "SOUND/KV1_SND_FX.CSB";
// Zone 5 (the special stages) has no row of its own: it loads the first
// zone's effects, the sheet the title's sound holder loads too.
constexpr const char* kSndSpecialEffects = "SOUND/VI2_SND_FX_Z1.CSB";
constexpr const char* kSndMusicSheet = "SOUND/VIVAZIV_SNG01.CSB";
constexpr const char* kSndMusicPackage = "SOUND/VIVAZIV_SNG01.CPK";
constexpr int32_t kSndZoneSpecial = 5;

// Any one of these bits means the stage song is already muted. It may be faded back in only when
// no other reason is left.
constexpr uint32_t kSndStageSilenced = kGmMusicStageByOneUp | kGmMusicStageByOver0 | kGmMusicStageByOver1;
constexpr uint32_t kSndOverSongs = kGmMusicOver0Timer | kGmMusicOver0Super | kGmMusicOver0Invincible | kGmMusicOver1Timer;
constexpr uint32_t kSndCountdownsPaused = kGmMusicOver0Paused | kGmMusicOver1Paused;

// One running fade. It stores the address of a player variable instead of the bank, so after
// sndCrossfade swaps the banks a fade on the stage player goes on with the new song.
struct GM_MUSIC_FADE {
  float from;
  float to;
  float step;
  float current;
  int32_t left;
  GS_SND_BANK** player;
  GM_MUSIC_FADE* next;
  GM_MUSIC_FADE* prev;
};

struct SndFadeList {
  int32_t count;
  GM_MUSIC_FADE* first;
  GM_MUSIC_FADE* last;
};

// True between gmSoundInit and gmSoundRelease; gmSoundPauseAll and gmSoundResumeAll do nothing
// outside that span.
bool gSndActive = false;
bool gSndMusicPending = false;
GS_TASK_HEAD* gSndOneUpTask = nullptr;
GS_TASK_HEAD* gSndFadeTask = nullptr;
GS_TASK_HEAD* gSndReturnTask = nullptr;

bool sndInUse(const GS_SND_BANK* b) { return b && (b->flags & kGsSndBankAllocated); }
// Only the stopped flag counts against a bank here, so one that is paused or muted still reads as
// playing.
bool sndPlaying(const GS_SND_BANK* b) { return sndInUse(b) && !(b->flags & kGsSndBankStopped); }
// Both conditions are needed: a paused bank whose hold is anything but INT32_MAX is not treated as
// held.
bool sndHeld(const GS_SND_BANK* b) {
  return sndInUse(b) && b->hold == INT32_MAX && (b->flags & kGsSndBankPaused);
}
bool sndHas(uint32_t bits) { return (gmMusicState & bits) != 0; }

// The song keeps running unheard, ready to be faded in again. The fade has to be cancelled as
// well, or its next step would write the volume back over the zero.
void sndSilence(GS_SND_BANK* b) {
  gmSoundFadeCancel(b);
  if (b) b->fade.baseVolume = 0.0f;
}
// Starts from 0 whatever the present volume is, so it suits a player that was muted before.
void sndFadeIn(GS_SND_BANK** player, int32_t frames) { gmSoundFadeStart(player, 0.0f, 1.0f, frames); }
void sndStop(GS_SND_BANK* b, int32_t frames) {
  if (b) gsSndBankStop(b, frames);
}
// Resets the base volume to 1, which undoes an earlier mute. A caller that wants the new song
// muted must therefore call sndSilence after this, not before.
void sndPlay(GS_SND_BANK* b, const char* cue, int32_t fade) {
  if (!b || !cue) return;
  b->fade.baseVolume = 1.0f;
  gsSndBankPlay(b, cue, fade);
}
// The stage song goes unheard while an overlay or the extra-life jingle has
// the floor.
void sndSilenceStage() {
  // Callers set their own kGmMusicStageBy bit after this call. With the bit set first, the test
  // would take the song for muted already and leave it audible.
  if (sndPlaying(gmMusicStagePlayer) && !sndHas(kSndStageSilenced)) sndSilence(gmMusicStagePlayer);
}

bool sndStageInTable() { return gmStageNo >= 0 && gmStageNo < kGmStageCount; }

void sndTaskEnd(GS_TASK_HEAD* head) {
  if (head) kyTaskEnd(head->task);
}

GS_TASK_HEAD* sndTaskCreate(const char* name, GS_TASK_FUNC main, GS_TASK_FUNC destroy, uint32_t work) {
  return gsTaskCreate(name, kSndTaskGroup, main, destroy, 0, 0, kSndTaskPriority, work);
}

// Song change on the stage player: the old song fades out on what becomes
// the spare player while the new one fades in; a held or silenced stage
// song passes its state on.
void sndCrossfade(const char* cue, int32_t frames) {
  // The spare bank becomes the stage player after the swap, so whatever it still plays is cut
  // first.
  sndStop(gmMusicSparePlayer, 0);
  // Both states are read before anything is stopped or swapped, because afterwards the stage
  // player variable names a different bank.
  const bool held = sndHeld(gmMusicStagePlayer);
  const bool silenced = sndHas(kSndStageSilenced);
  // A held or muted song gets no fade-out and is cut at once; otherwise it fades over the same
  // number of frames as the new song fades in.
  sndStop(gmMusicStagePlayer, held || silenced ? 0 : frames);
  std::swap(gmMusicStagePlayer, gmMusicSparePlayer);
  sndPlay(gmMusicStagePlayer, cue, frames);
  if (held) gmSoundHoldStageSong();
  // This has to follow sndPlay, which has just set the base volume to 1.
  if (silenced) sndSilence(gmMusicStagePlayer);
}

// --- the fade list ---

SndFadeList* sndFadeList() { return gSndFadeTask ? static_cast<SndFadeList*>(gSndFadeTask->extra) : nullptr; }

// Frees the entry, so a loop over the list must fetch the next pointer before calling this.
void sndFadeUnlink(SndFadeList* list, GM_MUSIC_FADE* e) {
  (e->prev ? e->prev->next : list->first) = e->next;
  (e->next ? e->next->prev : list->last) = e->prev;
  --list->count;
  kyHeapFree(e);
}

void sndFadeMain(GS_TASK_HEAD* head) {
  auto* list = static_cast<SndFadeList*>(head->extra);
  for (GM_MUSIC_FADE* e = list->first; e;) {
    GM_MUSIC_FADE* next = e->next;
    e->current += e->step;
    e->left -= 1;
    // Lands exactly on the target despite rounding in the repeated additions. A fade from 0 to 1
    // over 15 frames adds about 0.067 per run and is set to 1 on the 15th.
    if (e->left <= 0) e->current = e->to;
    GS_SND_BANK* p = *e->player;
    if (p) p->fade.baseVolume = e->current;
    // An entry also goes when its player has stopped or is null, so a fade does not outlive its
    // song.
    if (e->left <= 0 || !sndPlaying(p)) sndFadeUnlink(list, e);
    e = next;
  }
  // The task exists only while there is something to fade; gmSoundFadeStart creates it again when
  // needed.
  if (!list->first) kyTaskEnd(head->task);
}

// Frees the entries left over when the task is ended early, as gmSoundRelease does. The comparison
// keeps the end of an older task from clearing the pointer to a newer one.
void sndFadeDestroy(GS_TASK_HEAD* head) {
  auto* list = static_cast<SndFadeList*>(head->extra);
  while (list && list->first) sndFadeUnlink(list, list->first);
  if (gSndFadeTask == head) gSndFadeTask = nullptr;
}

// --- the extra-life task ---

void sndOneUpMain(GS_TASK_HEAD* head) {
  // Nothing happens until the jingle has stopped by itself, and the full pause delays the step
  // too.
  if (sndHas(kGmMusicPausedAll) || sndPlaying(gmMusicJinglePlayer)) return;
  const int32_t frames = *static_cast<int32_t*>(head->extra);
  sndStop(gmMusicJinglePlayer, 0);
  // Overlay songs come before the stage song. While a countdown is paused neither branch runs, and
  // kGmMusicOverByOneUp stays set so that gmSoundResumeMusic can do the fade-in later.
  if ((sndPlaying(gmMusicOverPlayer0) || sndPlaying(gmMusicOverPlayer1)) && sndHas(kSndOverSongs) &&
      sndHas(kGmMusicOneUp) && !sndHas(kSndCountdownsPaused)) {
    // Both countdowns may be running, but one of them is muted. The silent bit tells that the
    // partner's is the muted one, in which case overlay 0 returns.
    if (sndHas(kGmMusicOver1Timer) && !sndHas(kGmMusicOver1Silent)) {
      sndFadeIn(&gmMusicOverPlayer1, frames);
    } else {
      sndFadeIn(&gmMusicOverPlayer0, frames);
    }
    gmMusicState &= ~kGmMusicOverByOneUp;
  } else if (sndPlaying(gmMusicStagePlayer) && sndHas(kGmMusicStageByOneUp) &&
             !sndHas(kGmMusicStageByOver0 | kGmMusicStageByOver1 | kSndCountdownsPaused)) {
    sndFadeIn(&gmMusicStagePlayer, kSndOneUpFadeFrames);
  }
  // Cleared whichever branch ran, since the jingle no longer mutes anything. The tests above still
  // need these bits, so this comes last.
  gmMusicState &= ~(kGmMusicStageByOneUp | kGmMusicOneUp);
  kyTaskEnd(head->task);
}

void sndOneUpDestroy(GS_TASK_HEAD* head) {
  if (gSndOneUpTask == head) gSndOneUpTask = nullptr;
}

// --- the return to the zone song ---

void sndReturnMain(GS_TASK_HEAD* head) {
  if (sndHas(kGmMusicPausedAll)) return;
  auto* wait = static_cast<int32_t*>(head->extra);
  // Counts unpaused runs only: a wait of 180 starts the crossfade on the 180th, and a wait of 0 on
  // the first.
  if (--*wait > 0) return;
  // The stage number is read when the wait ends, not when the return was requested.
  sndCrossfade(GM_MUSIC_TABLE[kGmMusicRowZoneSong + gmStageZone(gmStageNo)].name, kSndReturnFadeFrames);
  kyTaskEnd(head->task);
}

void sndReturnDestroy(GS_TASK_HEAD* head) {
  if (gSndReturnTask == head) gSndReturnTask = nullptr;
}

// The extra-life task is ended so that it cannot fade a song back in behind the closing jingle,
// which also cuts off an extra-life jingle on the same player.
void sndEndJingle(int32_t n) {
  sndStop(gmMusicStagePlayer, kSndEndJingleFadeFrames);
  sndStop(gmMusicOverPlayer0, kSndEndJingleFadeFrames);
  sndTaskEnd(gSndOneUpTask);
  gmSoundPlayJingle(n);
}

// An overlay song's end: stopped at once when it cannot be heard or is held,
// else faded out.
void sndOverStop(GS_SND_BANK* player, uint32_t atOnce, int32_t frames) {
  sndStop(player, sndHeld(player) || sndHas(atOnce) ? 0 : frames);
}

// Does nothing unless the song named by bit is the current one, so a late stop for invincibility
// cannot end the super song.
void sndStopOver0Song(uint32_t bit) {
  if (!sndHas(bit)) return;
  sndOverStop(gmMusicOverPlayer0, kGmMusicOneUp, kSndOverLongFadeFrames);
  // The stage song returns only if overlay 0 was muting it and neither the extra-life jingle nor
  // overlay 1 still does.
  if (sndPlaying(gmMusicStagePlayer) && sndHas(kGmMusicStageByOver0) &&
      !sndHas(kGmMusicStageByOneUp | kGmMusicStageByOver1)) {
    sndFadeIn(&gmMusicStagePlayer, kSndOverLongFadeFrames);
  }
  gmMusicState &= ~(bit | kGmMusicStageByOver0);
}

// A player that is already on hold is skipped and adds no bit, so the held bits record only what
// this pause put on hold.
void sndHoldIfPlaying(GS_SND_BANK* b, uint32_t bit) {
  if (!sndPlaying(b) || sndHeld(b)) return;
  gsSndBankHold(b, 0);
  gmMusicState |= bit;
}

// Takes the variable by reference and nulls it, so later calls that test the player find nothing
// to play on.
void sndRelease(GS_SND_BANK*& b) {
  if (!b) return;
  gsSndBankStop(b, 0);
  gsSndBankFree(b);
  b = nullptr;
}

}  // namespace

// --- set-up and teardown ---

void gmSoundLoadStageSheets() {
  plCallLog("gmSoundLoadStageSheets");
  const int32_t stage = gmStageNo;
  const char* effects;
  // The campaign test comes first and bypasses the zone lookup. The special zone is also kept away
  // from the table, since 29 + 5 = 34 is one past the last row.
  if (gmStageIsCampaign(stage)) {
    effects = kSndCampaignEffects;
  } else if (gmStageZone(stage) == kSndZoneSpecial) {
    effects = kSndSpecialEffects;
  } else {
    effects = GM_MUSIC_TABLE[kGmMusicRowEffectSheet + gmStageZone(stage)].name;
  }
  kySoundCueSheetLoad(effects, kGmSoundEffectSheetSlot, kSndSheetPriority);
  kySoundCueSheetLoad(kSndMusicSheet, kKySoundMusicSlot, kSndSheetPriority);
  kySoundCueSheetLoadBound(kSndMusicPackage, kSndSheetPriority);
  gSndMusicPending = true;
}

int gmSoundStageSheetsReady() {
  const KY_SOUND_SYS* sys = kySoundSystem();
  // Without audio the pending mark is dropped as well, so it cannot linger into a later poll.
  if (!sys->audio) {
    gSndMusicPending = false;
    return 1;
  }
  // A failed load counts as finished; otherwise a missing sheet would keep the poll at 0 forever.
  const auto settled = [](int32_t status) { return status == kPlLoadComplete || status == kPlLoadError; };
  if (!settled(sys->loadStates[kGmSoundEffectSheetSlot])) return 0;
  // Once the music load has settled, the mark is cleared and later polls no longer ask for its
  // status.
  if (gSndMusicPending) {
    if (!settled(kySoundMusicStatus())) return 0;
    gSndMusicPending = false;
  }
  return 1;
}

void gmSoundInit() {
  plCallLog("gmSoundInit");
  // The front end is reset before the five banks are taken from it.
  gsSndReset();
  gmMusicStagePlayer = gsSndBankAlloc();
  gmMusicSparePlayer = gsSndBankAlloc();
  gmMusicJinglePlayer = gsSndBankAlloc();
  gmMusicOverPlayer0 = gsSndBankAlloc();
  gmMusicOverPlayer1 = gsSndBankAlloc();
  gsSndTaskCreate(kSndTaskGroup, kSndMainPauseLevel, kSndTaskPriority);
  gmMusicState = 0;
  gSndOneUpTask = nullptr;
  gSndReturnTask = nullptr;
  gSndActive = true;
}

void gmSoundRelease() {
  plCallLog("gmSoundRelease");
  // Cleared first, so the pause and resume hooks already do nothing while the players are being
  // taken down.
  gSndActive = false;
  // The tasks end before the banks are freed, because their steps read and write those banks.
  sndTaskEnd(gSndOneUpTask);
  sndTaskEnd(gSndFadeTask);
  sndTaskEnd(gSndReturnTask);
  gsSndStopAllBanks();
  sndTaskEnd(gsSndTask());
  sndRelease(gmMusicJinglePlayer);
  sndRelease(gmMusicStagePlayer);
  sndRelease(gmMusicSparePlayer);
  sndRelease(gmMusicOverPlayer0);
  sndRelease(gmMusicOverPlayer1);
}

void gmSoundStageRelease() {
  plCallLog("gmSoundStageRelease");
  gsSndReset();
  kySoundCueSheetRelease(kKySoundMusicSlot);
  kySoundCueSheetRelease(kGmSoundEffectSheetSlot);
  gSndMusicPending = false;
}

int gmSoundIsActive() { return gSndActive ? 1 : 0; }

// --- songs on the stage player ---

void gmSoundPlayStageSong(int32_t fade) {
  plCallLog("gmSoundPlayStageSong " + std::to_string(fade));
  if (sndStageInTable()) sndPlay(gmMusicStagePlayer, GM_STAGE_TUNE_TABLE[gmStageNo], fade);
}

void gmSoundStageCuePlay() {
  plCallLog("gmSoundStageCuePlay");
  if (sndStageInTable()) sndPlay(gmMusicStagePlayer, GM_STAGE_TUNE_TABLE[gmStageNo], 0);
}

void gmSoundPlayCutsceneSong(int32_t fade) {
  // Stages 0 and 12 have an ordinary song in the stage table, so their cut-scene cues are named
  // here. Other stages use their table row.
  if (gmStageNo == 0) {
    sndPlay(gmMusicStagePlayer, "vi2_cutscene_01", fade);
  } else if (gmStageNo == 12) {
    sndPlay(gmMusicStagePlayer, "vi2_cutscene_02", fade);
  } else {
    gmSoundPlayStageSong(fade);
  }
}

void gmSoundHoldStageSong() {
  if (gmMusicStagePlayer) gsSndBankHold(gmMusicStagePlayer, 0);
}

void gmSoundPlayStageSongAlt() {
  // Going through sndCrossfade means that a speed-up during an overlay song or a hold starts muted
  // or held as well.
  if (sndStageInTable()) sndCrossfade(GM_SPEED_TUNE_TABLE[gmStageNo], kSndCrossfadeFrames);
}
void gmSoundPlayBossMusic() { sndCrossfade("snd_sng_boss2", kSndCrossfadeFrames); }
void gmSoundPlayBoss5Music() { sndCrossfade("vi2_sng_boss5", kSndCrossfadeFrames); }
void gmSoundPlayFinalMusic() { sndCrossfade("snd_sng_final", kSndCrossfadeFrames); }

void gmSoundReturnToStageMusic() {
  // Stages past the zone table have no zone song to return to.
  if (gmStageNo == 16 || gmStageNo == 17 || !sndStageInTable() || gSndReturnTask) return;
  // A second request during the wait is ignored by the test above, so it does not restart the
  // count.
  gSndReturnTask = sndTaskCreate("GM_SOUND_WB", sndReturnMain, sndReturnDestroy, sizeof(int32_t));
  if (gSndReturnTask) {
    *static_cast<int32_t*>(gSndReturnTask->extra) = GM_MUSIC_TABLE[kGmMusicRowZoneWait + gmStageZone(gmStageNo)].frames;
  }
}

// --- jingles and overlay songs ---

void gmSoundPlayJingle(int32_t n) {
  // Frame-count rows have a null name and are refused here along with numbers outside the table.
  if (n < 0 || n >= kGmMusicTableRows || !GM_MUSIC_TABLE[n].name) return;
  sndStop(gmMusicJinglePlayer, 0);
  sndPlay(gmMusicJinglePlayer, GM_MUSIC_TABLE[n].name, 0);
}

void gmSoundPlayOverMusic(int32_t n, int32_t which) {
  if (n < 0 || n >= kGmMusicTableRows || !GM_MUSIC_TABLE[n].name) return;
  // Any nonzero value of which selects overlay 1.
  GS_SND_BANK* player = which ? gmMusicOverPlayer1 : gmMusicOverPlayer0;
  sndStop(player, 0);
  sndPlay(player, GM_MUSIC_TABLE[n].name, 0);
}

void gmSoundPlayGameOverJingle() {
  plCallLog("gmSoundPlayGameOverJingle");
  sndEndJingle(kGmMusicRowGameOver);
}
void gmSoundPlayClearJingle1() { sndEndJingle(kGmMusicRowClear1); }
void gmSoundPlayClearJingle2() { sndEndJingle(kGmMusicRowClear2); }

void gmSoundPlayOneUp() {
  // Has to run before the bit below is set, for the same reason as in sndSilenceStage.
  if (sndPlaying(gmMusicStagePlayer) && !sndHas(kSndStageSilenced)) sndSilence(gmMusicStagePlayer);
  gmMusicState |= kGmMusicStageByOneUp;
  // Skipped if an extra-life jingle is already running, as the overlays are then muted, and also
  // while a countdown is paused.
  if ((sndPlaying(gmMusicOverPlayer0) || sndPlaying(gmMusicOverPlayer1)) && sndHas(kSndOverSongs) &&
      !sndHas(kGmMusicOneUp | kSndCountdownsPaused)) {
    sndSilence(gmMusicOverPlayer0);
    sndSilence(gmMusicOverPlayer1);
    gmMusicState |= kGmMusicOverByOneUp;
  }
  gmMusicState |= kGmMusicOneUp;
  // A second extra life during the jingle keeps the waiting task and just restarts the jingle, so
  // the songs return once, after the last one.
  if (gSndOneUpTask) {
    sndStop(gmMusicJinglePlayer, 0);
  } else {
    gSndOneUpTask = sndTaskCreate("GM_SOUND_1SH", sndOneUpMain, sndOneUpDestroy, sizeof(int32_t));
  }
  gmSoundPlayJingle(kGmMusicRowOneUp);
  if (gSndOneUpTask) *static_cast<int32_t*>(gSndOneUpTask->extra) = kSndOneUpFadeFrames;
}

void gmSoundStartTimer0() {
  // The first test covers whatever song is on overlay 0, so a countdown does not replace
  // invincibility or the super song.
  if (sndPlaying(gmMusicOverPlayer0) || sndHas(kGmMusicOver0Timer)) return;
  sndSilenceStage();
  gmMusicState |= kGmMusicStageByOver0;
  gmSoundPlayOverMusic(kGmMusicRowTimer, 0);
  // Started and then muted instead of skipped, so that the song is already running when it gets
  // its turn to be heard.
  if (sndHas(kGmMusicOneUp | kGmMusicOver1Timer)) sndSilence(gmMusicOverPlayer0);
  gmMusicState |= kGmMusicOver0Timer;
}

void gmSoundStopOverMusic0() {
  if (!sndHas(kGmMusicOver0Timer)) return;
  sndOverStop(gmMusicOverPlayer0, kGmMusicOneUp | kSndCountdownsPaused, kSndOverFadeFrames);
  if (sndPlaying(gmMusicStagePlayer) && sndHas(kGmMusicStageByOver0)) {
    // The partner's countdown has first claim on being heard. If both countdowns run and this one
    // stops, overlay 1 fades in over 15 frames and the stage song stays muted.
    if (sndHas(kGmMusicOver1Timer) && !sndHas(kGmMusicOneUp)) {
      sndFadeIn(&gmMusicOverPlayer1, kSndOverFadeFrames);
    } else if (!sndHas(kGmMusicStageByOneUp | kGmMusicStageByOver1)) {
      sndFadeIn(&gmMusicStagePlayer, kSndOverFadeFrames);
    }
  }
  // The silent bit goes too, because with overlay 0 gone the partner's countdown is no longer
  // muted by it.
  gmMusicState &= ~(kGmMusicOver0Timer | kGmMusicStageByOver0 | kGmMusicOver1Silent);
}

void gmSoundStartTimer1() {
  if (sndPlaying(gmMusicOverPlayer1) || sndHas(kGmMusicOver1Timer)) return;
  sndSilenceStage();
  gmMusicState |= kGmMusicStageByOver1;
  gmSoundPlayOverMusic(kGmMusicRowTimer, 1);
  // If the lead's countdown or the jingle is already heard, this one runs muted, and the silent
  // bit lets the later fade-ins choose overlay 0 over it.
  if (sndHas(kGmMusicOneUp | kGmMusicOver0Timer)) {
    sndSilence(gmMusicOverPlayer1);
    gmMusicState |= kGmMusicOver1Silent;
  }
  // The super song gives way to the partner's countdown but keeps running; gmSoundStopOverMusic1
  // fades it back in.
  if (sndHas(kGmMusicOver0Super)) sndSilence(gmMusicOverPlayer0);
  gmMusicState |= kGmMusicOver1Timer;
}

void gmSoundStopOverMusic1() {
  if (!sndHas(kGmMusicOver1Timer)) return;
  sndOverStop(gmMusicOverPlayer1, kGmMusicOneUp | kSndCountdownsPaused, kSndOverFadeFrames);
  if (sndPlaying(gmMusicStagePlayer) && sndHas(kGmMusicStageByOver1)) {
    // The mirror of gmSoundStopOverMusic0: what runs on overlay 0 returns first, and the stage
    // song only if nothing else mutes it.
    if (sndHas(kGmMusicOver0Timer | kGmMusicOver0Super) && !sndHas(kGmMusicOneUp)) {
      sndFadeIn(&gmMusicOverPlayer0, kSndOverFadeFrames);
    } else if (!sndHas(kGmMusicStageByOneUp | kGmMusicStageByOver0)) {
      sndFadeIn(&gmMusicStagePlayer, kSndOverFadeFrames);
    }
  }
  gmMusicState &= ~(kGmMusicOver1Timer | kGmMusicStageByOver1 | kGmMusicOver1Silent);
}

void gmSoundStartInvincible() {
  if (sndHas(kGmMusicOver0Invincible)) return;
  sndSilenceStage();
  gmMusicState |= kGmMusicStageByOver0;
  gmSoundPlayOverMusic(kGmMusicRowInvincible, 0);
  if (sndHas(kGmMusicOneUp)) sndSilence(gmMusicOverPlayer0);
  // Must come before the bits are rewritten, since it returns at once without kGmMusicOver1Timer.
  // The stage song stays muted because kGmMusicStageByOver0 is already set.
  gmSoundStopOverMusic1();
  gmMusicState = (gmMusicState & ~(kGmMusicOver0Timer | kGmMusicOver0Super | kGmMusicOver1Timer)) |
                 kGmMusicOver0Invincible;
}

void gmSoundStopInvincible() { sndStopOver0Song(kGmMusicOver0Invincible); }

void gmSoundStartSuper() {
  if (sndHas(kGmMusicOver0Super)) return;
  sndSilenceStage();
  gmMusicState |= kGmMusicStageByOver0;
  gmSoundPlayOverMusic(kGmMusicRowSuper, 0);
  // Unlike invincibility, the super song leaves the partner's countdown running and is itself
  // muted beneath it.
  if (sndHas(kGmMusicOneUp | kGmMusicOver1Timer)) sndSilence(gmMusicOverPlayer0);
  if (sndHas(kGmMusicOver1Timer)) sndFadeIn(&gmMusicOverPlayer1, kSndOverFadeFrames);
  gmMusicState = (gmMusicState & ~(kGmMusicOver0Timer | kGmMusicOver0Invincible)) | kGmMusicOver0Super;
}

void gmSoundStopSuper() { sndStopOver0Song(kGmMusicOver0Super); }

// Records these holds in bits of their own, apart from the full pause, so that gmSoundResumeAll
// leaves a countdown paused here on hold.
void gmSoundPauseCountdowns() {
  if (sndHas(kGmMusicOver0Timer)) {
    if (gmMusicOverPlayer0) gsSndBankHold(gmMusicOverPlayer0, 0);
    gmMusicState |= kGmMusicOver0Paused;
  }
  if (sndHas(kGmMusicOver1Timer)) {
    if (gmMusicOverPlayer1) gsSndBankHold(gmMusicOverPlayer1, 0);
    gmMusicState |= kGmMusicOver1Paused;
  }
}

void gmSoundResumeMusic() {
  if (sndHas(kGmMusicOver0Paused)) {
    if (gmMusicOverPlayer0) gsSndBankUnhold(gmMusicOverPlayer0, 0);
    gmMusicState &= ~kGmMusicOver0Paused;
  }
  if (sndHas(kGmMusicOver1Paused)) {
    if (gmMusicOverPlayer1) gsSndBankUnhold(gmMusicOverPlayer1, 0);
    gmMusicState &= ~kGmMusicOver1Paused;
  }
  // Makes up for a fade-in that sndOneUpMain left out because a countdown was paused when the
  // jingle ended. If the jingle is still running, its task does the fade instead.
  if (sndHas(kGmMusicOverByOneUp) && !sndHas(kGmMusicOneUp)) {
    if (sndHas(kGmMusicOver1Timer) && !sndHas(kGmMusicOver1Silent)) {
      sndFadeIn(&gmMusicOverPlayer1, kSndOneUpFadeFrames);
    } else {
      sndFadeIn(&gmMusicOverPlayer0, kSndOneUpFadeFrames);
    }
    gmMusicState &= ~kGmMusicOverByOneUp;
  }
}

void gmSoundPauseAll() {
  if (!gSndActive) return;
  sndHoldIfPlaying(gmMusicJinglePlayer, kGmMusicHeldJingle);
  sndHoldIfPlaying(gmMusicOverPlayer0, kGmMusicHeldMusic);
  sndHoldIfPlaying(gmMusicOverPlayer1, kGmMusicHeldMusic);
  sndHoldIfPlaying(gmMusicStagePlayer, kGmMusicHeldMusic);
  // Cut instead of held, so a song that was still fading out does not come back on resume.
  sndStop(gmMusicSparePlayer, 0);
  gsSndPauseCues();
  gmMusicState |= kGmMusicPausedAll;
}

void gmSoundResumeAll() {
  if (!gSndActive) return;
  if (sndHas(kGmMusicHeldJingle) && gmMusicJinglePlayer) gsSndBankUnhold(gmMusicJinglePlayer, 0);
  if (sndHas(kGmMusicHeldMusic)) {
    // Countdowns paused by gmSoundPauseCountdowns stay on hold until gmSoundResumeMusic.
    if (!sndHas(kGmMusicOver0Paused) && gmMusicOverPlayer0) gsSndBankUnhold(gmMusicOverPlayer0, 0);
    if (!sndHas(kGmMusicOver1Paused) && gmMusicOverPlayer1) gsSndBankUnhold(gmMusicOverPlayer1, 0);
    if (gmMusicStagePlayer) gsSndBankUnhold(gmMusicStagePlayer, 0);
  }
  gsSndResumeCues();
  gmMusicState &= ~(kGmMusicHeldMusic | kGmMusicHeldJingle | kGmMusicPausedAll);
}

void gmSoundMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks) {
  hooks->stagePause = gmSoundPauseAll;
  hooks->stageResume = gmSoundResumeAll;
}

// --- the fade list ---

void gmSoundFadeStart(GS_SND_BANK** player, float from, float to, int32_t frames) {
  // The test is on the stage player even when an overlay is to be faded, so no fade starts on any
  // player while the stage song is stopped or held.
  if (!player || !sndPlaying(gmMusicStagePlayer) || sndHeld(gmMusicStagePlayer)) return;
  gmSoundFadeCancel(*player);
  // Keeps the division for the step away from zero and gives each fade at least one run, in which
  // it reaches its target.
  if (frames < 1) frames = 1;
  if (!gSndFadeTask) {
    gSndFadeTask = sndTaskCreate("GM_SOUND_BFADE", sndFadeMain, sndFadeDestroy, sizeof(SndFadeList));
    if (!gSndFadeTask) return;
  }
  // The volume is not touched here; the first run of the task writes the first stepped value. The
  // entry belongs to the list, and sndFadeUnlink frees it.
  auto* e = static_cast<GM_MUSIC_FADE*>(kyHeapAlloc(sizeof(GM_MUSIC_FADE), 0));
  if (!e) return;
  SndFadeList* list = sndFadeList();
  *e = GM_MUSIC_FADE{from, to, (to - from) / float(frames), from, frames, player, nullptr, list->last};
  (list->last ? list->last->next : list->first) = e;
  list->last = e;
  ++list->count;
}

void gmSoundFadeCancel(const GS_SND_BANK* player) {
  SndFadeList* list = sndFadeList();
  if (!list) return;
  for (GM_MUSIC_FADE* e = list->first; e;) {
    GM_MUSIC_FADE* next = e->next;
    // Compares the bank each entry names at this moment, so after a swap of players the entry
    // follows the variable, not the bank it began with.
    if (*e->player == player) sndFadeUnlink(list, e);
    e = next;
  }
  if (!list->first) kyTaskEnd(gSndFadeTask->task);
}

int32_t gmSoundFadeCount() {
  const SndFadeList* list = sndFadeList();
  return list ? list->count : 0;
}

int gmSoundCueIsPlaying(const GS_SND_CUE* cue) {
  // A null record or one without a voice counts as not playing.
  if (!cue || !cue->player) return 0;
  const int32_t s = plPlayerStatus(cue->player);
  return s == kPlPlayerPreparing || s == kPlPlayerPlaying ? 1 : 0;
}

GS_TASK_HEAD* gmSoundOneUpTask() { return gSndOneUpTask; }
GS_TASK_HEAD* gmSoundFadeTask() { return gSndFadeTask; }
GS_TASK_HEAD* gmSoundReturnTask() { return gSndReturnTask; }
