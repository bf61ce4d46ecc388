// The world map's sound object: loads the front end's effect cue sheet into
// the sound system's slot 1 and the music sheet with its stream package into
// slot 2, then starts the sound front end afresh and takes one bank slot for
// the map's music.
//
// A task-bound object (ui/dmTaskBound.h) with three parts (Release, IsReady
// = flags bit 1, IsReleased = flags bit 0 clear); it owns an unnamed task of
// priority 4096 while it loads. A cue sheet or package that fails to load
// ends the wait for it (the sound system empties its slot): the map runs
// silent rather than waiting.
#pragma once
#include <cstdint>

#include "framework/gsSnd.h"
#include "frontend/layers/dmSceneLayer.h"
#include "ui/dmTaskBound.h"

inline constexpr const char* kDmWorldMapEffectSheet = "SOUND/VI2_SND_FX_Z1.CSB";
inline constexpr const char* kDmWorldMapMusicSheet = "SOUND/VIVAZIV_SNG01.CSB";
inline constexpr const char* kDmWorldMapMusicPackage = "SOUND/VIVAZIV_SNG01.CPK";
inline constexpr int kDmWorldMapEffectSlot = 1;

class dmWorldMapSound final : public gm::CPart3, public dmStepObject<dmWorldMapSound> {
 public:
  dmWorldMapSound() = default;
  ~dmWorldMapSound() override = default;

  // 0 unless released; else alive, both loads started, the task bound at
  // 4096 and the wait step entered; 1.
  int Start();
  // When ready: ready cleared; the bank slot (when it is allocated, not
  // paused and bound to its player) has its fade and volume reset and is
  // stopped; every bank slot stopped; the slot freed; cue-sheet slots 2 and
  // 1 released; the sound front end reset; alive cleared.
  void Release() override;
  bool IsReady() const override { return (flags & kDmLayerReady) != 0; }
  bool IsReleased() const override { return (flags & kDmLayerAlive) == 0; }

  // The music's bank slot, null until allocated.
  GS_SND_BANK* Bank() const { return bank_; }

  uint32_t flags = 0;
  // The wait needs both cue sheets settled (the world map's object does);
  // false: the effect sheet alone.
  bool waitBoth = true;

 private:
  // Both sheets loaded or given up: the sound front end reset and its task
  // made, then the allocation step.
  void StepWait();
  // On its third run: the bank slot, ready, the task unbound.
  void StepAlloc();

  GS_SND_BANK* bank_ = nullptr;
};
