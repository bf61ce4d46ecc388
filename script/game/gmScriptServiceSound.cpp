/*
 * Carries out the script's sound commands: starting songs on the shared stage music player,
 * playing cues on players of their own, and reading or setting the two volumes. Playing by handle
 * adds an entry to one of two maps, and StopEntry counts that entry down and erases it. A song
 * entry is only a record, while a cue entry holds a cue player that must be given back through its
 * Release. StopAllEntries, StartRelease, ClearItems and the destructor all empty the maps through
 * ClearEntries. The volume commands convert between the script's relative value and the global in
 * force.
 */
#include "script/game/gmScriptServiceSound.h"

#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

namespace {

using er::script::CService;
using Engine = er::script::CServiceSound;

// A row's position is its command number, so inserting or moving one renumbers those after it.
// Slots 4 to 8 go to the engine class's own handlers.
const CService::Command kGameSoundCommands[kGameServiceSoundCommands] = {
    CService::Cmd(&CServiceSound::PlaySong),
    CService::Cmd(&CServiceSound::PlayCueOnPlayer),
    CService::Cmd(&CServiceSound::StopEntry),
    CService::Cmd(&CServiceSound::StopAllEntries),
    CService::Cmd(&Engine::LoadBoundCueSheet),
    CService::Cmd(&Engine::ReleaseBoundCueSheet),
    CService::Cmd(&Engine::LoadCueSheet),
    CService::Cmd(&Engine::ReleaseCueSheet),
    CService::Cmd(&Engine::SetSoundTask),
    CService::Cmd(&CServiceSound::PlayCutsceneSong),
    CService::Cmd(&CServiceSound::PlayStageSongByName),
    CService::Cmd(&CServiceSound::StopIdleStageVoice),
    CService::Cmd(&CServiceSound::GetMusicVolume),
    CService::Cmd(&CServiceSound::SetMusicVolume),
    CService::Cmd(&CServiceSound::GetEffectVolume),
    CService::Cmd(&CServiceSound::SetEffectVolume),
};

// A named song on the stage music player, at full base volume unless it is
// fading in.
void playOnStagePlayer(const char* name, int32_t fade) {
  GS_SND_BANK* player = gmMusicStagePlayer;
  if (!player) return;
  // A fade-in under way keeps its base volume; in any other mode a lowered value left from before
  // would carry over to the new song.
  if (player->fade.mode != kGsSndFadeIn) player->fade.baseVolume = 1.0f;
  gsSndBankPlay(player, name, fade);
  player->flags |= kGameSoundScriptSong;
}

// The volume a script sees: the one in force over the setting.
float volumeOverSetting(float current, float setting) {
  // A setting outside 0 to 1 returns the current volume unscaled, and 0 is answered apart to avoid
  // dividing by it. With 0.4 in force and a setting of 0.8 the script reads 0.5.
  if (setting < 0.0f || setting > 1.0f) return current;
  return setting == 0.0f ? 0.0f : current / setting;
}

// The inverse of volumeOverSetting: 0.5 from the script under a setting of 0.8 stores 0.4. While
// muted it stores 0 whatever the script asks for.
float volumeFromScript(float volume, float setting) {
  if (gsSndMute) return 0.0f;
  return setting >= 0.0f && setting <= 1.0f ? volume * setting : volume;
}

}  // namespace

void CServiceSound::CCueEntry::Release() {
  GS_SND_CUE* c = cue;
  if (!c) return;
  // Cleared first, so the entry counts as released and a second call does nothing.
  cue = nullptr;
  const bool inUse = (c->flags & kGsSndCueActive) != 0;
  const bool stopping = (c->flags & kGsSndCueStopped) != 0;
  // An idle or already stopping player is freed without another stop, and a paused one is stopped
  // and freed at once. Only a cue still sounding takes the other branch, which leaves the freeing
  // to the auto-free flag.
  if (!inUse || stopping || (c->flags & kGsSndCuePaused)) {
    if (inUse && !stopping) gsSndStopCue(c, 0);
    gsSndCueFree(c);
  } else {
    gsSndStopCue(c, 0);
    c->flags |= kGsSndCueAutoFree;
  }
}

CServiceSound::CServiceSound()
    : Engine(er::script::kNativeFamilyGame, Table{kGameSoundCommands, kGameServiceSoundCommands}) {
  idleBits_ = kGameSoundReleasing;
}

// CCueEntry has no destructor, so letting the map go by itself would lose its cue players.
CServiceSound::~CServiceSound() { ClearEntries(); }

void CServiceSound::StartRelease() {
  if (!IsReady()) return;
  flags_ |= kGameSoundReleasing;
  ClearEntries();
}

void CServiceSound::ClearEntries() {
  // Songs need no Release before erasing because they hold no player; cues do.
  songs_.clear();
  for (auto& entry : cueEntries_) entry.second.Release();
  cueEntries_.clear();
}

void CServiceSound::ClearItems() {
  ClearEntries();
  Engine::ClearItems();
  // The manager registers the same service objects for each script, so a releasing bit left set
  // would carry over to the next one.
  flags_ &= ~kGameSoundReleasing;
}

const CServiceSound::CSongEntry* CServiceSound::FindSong(uint32_t handle) const {
  auto it = songs_.find(handle);
  return it == songs_.end() ? nullptr : &it->second;
}

const CServiceSound::CCueEntry* CServiceSound::FindCueEntry(uint32_t handle) const {
  auto it = cueEntries_.find(handle);
  return it == cueEntries_.end() ? nullptr : &it->second;
}

// w0 handle (out), w1 song name (0: the stage song), w2 fade-in frames.
ER_VM_RESULT CServiceSound::PlaySong(ER_VM_ARGS& args) {
  const uint32_t handle = Player()->NewHandle();
  auto [it, inserted] = songs_.try_emplace(handle);
  args.Set(0, handle);
  // A handle already in the map keeps its entry untouched and starts no second song.
  if (!inserted) return ER_VM_CONTINUE;
  CSongEntry& e = it->second;
  e.handle = handle;
  e.name = args.String(1);
  e.fade = args.I(2);
  e.flags = 1;
  if (e.name)
    playOnStagePlayer(e.name, e.fade);
  else
    gmSoundPlayStageSong(e.fade);
  // One reference: the first StopEntry takes the count from 1 to 0 and erases the entry.
  e.count = 1;
  e.flags |= 2;
  return ER_VM_CONTINUE;
}

// w0 handle (out), w1 cue name, w2 value.
ER_VM_RESULT CServiceSound::PlayCueOnPlayer(ER_VM_ARGS& args) {
  const uint32_t handle = Player()->NewHandle();
  auto [it, inserted] = cueEntries_.try_emplace(handle);
  args.Set(0, handle);
  if (!inserted) return ER_VM_CONTINUE;
  CCueEntry& e = it->second;
  e.Release();
  e.handle = handle;
  e.name = args.String(1);
  e.value = args.I(2);
  e.cue = gsSndCueAlloc();
  // Without a free cue player or a name nothing sounds, yet the entry stays and the script still
  // gets its handle.
  if (e.cue && e.name) gsSndPlayCue(e.cue, e.name, 0);
  e.count = 1;
  return ER_VM_CONTINUE;
}

// w0 handle: cue entries first, then songs. A song keeps playing.
ER_VM_RESULT CServiceSound::StopEntry(ER_VM_ARGS& args) {
  // An unknown handle matches neither map and the command simply continues.
  const uint32_t handle = args.U(0);
  if (auto it = cueEntries_.find(handle); it != cueEntries_.end()) {
    CCueEntry& e = it->second;
    if (!e.IsReleased() && e.count > 0) --e.count;
    if (e.count <= 0) {
      e.Release();
      cueEntries_.erase(it);
    }
  } else if (auto song = songs_.find(handle); song != songs_.end()) {
    CSongEntry& e = song->second;
    if (!e.IsReleased() && e.count > 0) --e.count;
    if (e.count <= 0) {
      e.Release();
      songs_.erase(song);
    }
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSound::StopAllEntries(ER_VM_ARGS&) {
  ClearEntries();
  return ER_VM_CONTINUE;
}

// w0 fade-in frames.
ER_VM_RESULT CServiceSound::PlayCutsceneSong(ER_VM_ARGS& args) {
  gmSoundPlayCutsceneSong(args.I(0));
  return ER_VM_CONTINUE;
}

// w0 fade-in frames: the current stage's song by name.
ER_VM_RESULT CServiceSound::PlayStageSongByName(ER_VM_ARGS& args) {
  // Only stages 0 to 35 index the table; others play nothing. No entry is made, so the script has
  // no handle for this song.
  if (gmStageNo >= 0 && gmStageNo < 36) playOnStagePlayer(GM_STAGE_TUNE_TABLE[gmStageNo], args.I(0));
  return ER_VM_CONTINUE;
}

// The stage music player's voice stops when the player is not fading.
ER_VM_RESULT CServiceSound::StopIdleStageVoice(ER_VM_ARGS&) {
  // A fade in progress is left to run its course.
  if (GS_SND_BANK* player = gmMusicStagePlayer; player && player->fade.mode == kGsSndFadeNone)
    gsSndBankStop(player, 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSound::GetMusicVolume(ER_VM_ARGS& args) {
  args.SetF(0, volumeOverSetting(gsSndMusicVolume, gsSndMusicSetting));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSound::SetMusicVolume(ER_VM_ARGS& args) {
  float volume;
  // The global changes only when erArgFloat accepts the argument; otherwise volume is never read.
  if (erArgFloat(args, 0, kErFloatVolume, "music volume", &volume))
    gsSndMusicVolume = volumeFromScript(volume, gsSndMusicSetting);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSound::GetEffectVolume(ER_VM_ARGS& args) {
  args.SetF(0, volumeOverSetting(gsSndEffectsVolume, gsSndEffectsSetting));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSound::SetEffectVolume(ER_VM_ARGS& args) {
  float volume;
  if (erArgFloat(args, 0, kErFloatVolume, "effect volume", &volume))
    gsSndEffectsVolume = volumeFromScript(volume, gsSndEffectsSetting);
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
