// The sound-bank object: front-end screens that need their own sounds
// outside stage play (the title sound of the preloader, the online
// announcement) load an effect cue sheet into the sound system's slot 1 and
// a music cue sheet with its stream package into slot 2, own one cue player
// and one bank slot of the sound front end, and play named cues on them.
//
// When the sound front end is not running, the object starts it for its own
// use and shuts it down again on release; when it is already running (during
// the game) the object borrows it: it uses what is loaded and loads nothing.
//
// Life: new -> Load every frame until IsLoaded -> play -> Release every frame
// until IsReleased -> deleted by its owner. Game thread only.
#pragma once
#include <cstdint>

#include "framework/gsSnd.h"

// A cue-sheet loader (state 0 idle, 1 loading, 2 loaded).
class dmSoundSheetLoader {
 public:
  virtual ~dmSoundSheetLoader() = default;
  // One load step. The effect loader takes one name, the music loader a
  // sheet and its stream package.
  virtual void Load(const char* name, const char* archive) = 0;
  virtual void Release() = 0;
  virtual int IsLoaded() = 0;
  virtual int IsReleased() = 0;
};

// What the effect and music loaders share: the state, the request the sound
// front end tracks and the slot loaded into.
class dmSoundSlotLoader : public dmSoundSheetLoader {
 public:
  int IsLoaded() override { return state == 2; }
  int IsReleased() override { return state == 0; }

  int32_t state = 0;
  GS_SND_REQUEST request{};
  int32_t slot = 0;
};

// Slot 1: the effect sheet.
class dmSoundEffectLoader final : public dmSoundSlotLoader {
 public:
  void Load(const char* name, const char* archive) override;
  void Release() override;
  // 1 while loading when the load has ended without the sheet: refused, or
  // the slot emptied by another user of it (or a sound system that is not
  // up). The loader then never becomes loaded.
  int Failed() const;
};

// Slot 2: the music sheet and its stream package; no names: loaded at once.
// A load that ends without them (refused, or the slot emptied by another
// user of it) counts as loaded: the object plays no music.
class dmSoundMusicLoader final : public dmSoundSlotLoader {
 public:
  void Load(const char* name, const char* archive) override;
  void Release() override;
};

// Used while borrowing: does nothing, always loaded and released.
class dmSoundEmptyLoader final : public dmSoundSheetLoader {
 public:
  void Load(const char*, const char*) override {}
  void Release() override {}
  int IsLoaded() override { return 1; }
  int IsReleased() override { return 1; }
};

// The front end's task as a borrower finds it or the bank makes it.
inline constexpr int kDmSoundBankTaskGroup = 0;
inline constexpr uint16_t kDmSoundBankTaskPause = 4;
inline constexpr uint16_t kDmSoundBankTaskPriority = 0x7fff;
// Cue-sheet load task priority.
inline constexpr uint16_t kDmSoundBankLoadPriority = 4096;

class dmSoundBank {
 public:
  virtual ~dmSoundBank();
  // One load step; call every frame until IsLoaded. The first call decides
  // whether the front end is borrowed (its task runs) or started here.
  virtual void Load(const char* effectSheet, const char* musicSheet, const char* streamArchive);
  virtual int IsLoaded();
  // One release step; call every frame until IsReleased.
  virtual void Release();
  virtual int IsReleased();
  // A cue on the object's cue player.
  virtual void PlayCue(const char* name);
  // 0 when not loaded; else plays the cue on the bank slot (allocated on
  // first use) with fadeFrames of fade-in and returns 1.
  virtual int PlayOnBank(const char* name, int32_t fadeFrames);
  virtual void Stop(int32_t frames);
  // Loaded, a bank slot held, in use and not stopped.
  virtual int IsPlaying();
  virtual void Pause();
  virtual void Resume();

  int32_t loaded = 0;
  int32_t borrowed = 0;  // 1: the front end was running at load time
  dmSoundEffectLoader effectLoader;
  dmSoundMusicLoader musicLoader;
  dmSoundEmptyLoader emptyEffect;
  dmSoundEmptyLoader emptyMusic;
  dmSoundSheetLoader* effect = &effectLoader;
  dmSoundSheetLoader* music = &musicLoader;
  GS_SND_CUE* cue = nullptr;    // null until the effect sheet is loaded
  GS_SND_BANK* bank = nullptr;  // null until the first bank play
};

// A new object (flags 0, loaders idle, handles null); null when memory is short.
dmSoundBank* dmSoundBankNew();
