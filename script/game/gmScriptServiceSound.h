// The game's sound service for cut-scenes: stage songs and named songs on the
// stage music player, one-shot cues on cue players, the cut-scene cue sheets
// and the music and effect volumes, through ids 0xEF07xxxx. It is the engine
// sound service with a command table of its own (four slots reuse the engine
// commands) and answers FindService by the engine service's name, so the
// first sound service in the player's list is the one found.
#pragma once
#include <cstdint>
#include <map>

#include "framework/gsSnd.h"
#include "script/engine/erServiceSound.h"

namespace gm::script {


inline constexpr uint32_t kGameServiceSoundCommands = 16;
// Set by StartRelease: every command answers 1 without running.
inline constexpr uint32_t kGameSoundReleasing = 0x40;
// The stage music player's flag word bit set when a script plays on it.
inline constexpr uint32_t kGameSoundScriptSong = 0x80000000u;

class CServiceSound final : public er::script::CServiceSound {
 public:
  // A song on the stage music player. Releasing or erasing the entry leaves
  // the song playing.
  struct CSongEntry {
    bool IsReady() const { return (flags & 0x2) != 0; }
    bool IsReleased() const { return (flags & 0x1) == 0; }
    void Release() { flags &= ~0x3u; }

    uint32_t handle = 0;
    const char* name = nullptr;  // script memory; null for the stage song
    int32_t fade = 0;
    int32_t count = 0;
    uint32_t flags = 0;  // bit 0 set up, bit 1 playing
  };
  // A cue on a cue player of its own.
  struct CCueEntry {
    bool IsReleased() const { return cue == nullptr; }
    // Stops the cue: the player is freed at once, or marked to be freed
    // when its voice has ended.
    void Release();

    uint32_t handle = 0;
    const char* name = nullptr;
    int32_t value = 0;
    int32_t count = 0;
    GS_SND_CUE* cue = nullptr;
  };

  CServiceSound();
  ~CServiceSound() override;

  // Sets the releasing bit and empties both maps.
  void StartRelease() override;

  // Commands of its own, by number.
  ER_VM_RESULT PlaySong(ER_VM_ARGS& args);           // 0x00
  ER_VM_RESULT PlayCueOnPlayer(ER_VM_ARGS& args);    // 0x01
  ER_VM_RESULT StopEntry(ER_VM_ARGS& args);          // 0x02
  ER_VM_RESULT StopAllEntries(ER_VM_ARGS& args);     // 0x03
  ER_VM_RESULT PlayCutsceneSong(ER_VM_ARGS& args);   // 0x09
  ER_VM_RESULT PlayStageSongByName(ER_VM_ARGS& args);  // 0x0A
  ER_VM_RESULT StopIdleStageVoice(ER_VM_ARGS& args);   // 0x0B
  ER_VM_RESULT GetMusicVolume(ER_VM_ARGS& args);     // 0x0C
  ER_VM_RESULT SetMusicVolume(ER_VM_ARGS& args);     // 0x0D
  ER_VM_RESULT GetEffectVolume(ER_VM_ARGS& args);    // 0x0E
  ER_VM_RESULT SetEffectVolume(ER_VM_ARGS& args);    // 0x0F

  const CSongEntry* FindSong(uint32_t handle) const;
  const CCueEntry* FindCueEntry(uint32_t handle) const;
  size_t EntryCount() const { return songs_.size() + cueEntries_.size(); }

 protected:
  void ClearItems() override;

 private:
  void ClearEntries();

  std::map<uint32_t, CSongEntry> songs_;
  std::map<uint32_t, CCueEntry> cueEntries_;
};

}  // namespace gm::script
