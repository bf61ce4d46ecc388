// Start demos: the caption that plays over a stage while it opens. It loads
// its archives, fades the screen, plays its layout clips, loops them while
// the stage is held, then plays its outro, lets the players and the stage
// timer go and releases everything.
//
// One class in three variants: KV1 (the earlier campaign's stages), normal
// (the main stages) and VERSATILE (the others). Each is one static instance
// built by its getter on first use.
#pragma once
#include <cstdint>

#include "game/manager/screens/gmDemoFrame.h"

// Start-demo flag bits beyond the frame's.
inline constexpr uint32_t kGmDemoNoSignalStart = 0x20;
inline constexpr uint32_t kGmDemoNoReleasePlayers = 0x40;
inline constexpr uint32_t kGmDemoHeld = 0x80;

// The player state bit that keeps a player still until the demo ends.
inline constexpr uint32_t kGmPlyStartLock = 0x400000;

enum class GmStartDemoVariant : int32_t { Kv1, Normal, Versatile };

namespace gm::start_demo {

class CStartDemo final : public CDemoScreen {
 public:
  explicit CStartDemo(GmStartDemoVariant variant);

  GmStartDemoVariant Variant() const { return variant_; }

  // Slot 0: a loaded screen waiting for Start gives its files back and turns
  // idle; one still loading, or with built layouts, goes through its release
  // chain instead, so that nothing stays held.
  void Release() override;
  // Slot 1: also hold count 0 and loop counter -1.
  bool Prepare() override;
  // Slots 4 to 12.
  void Finish();
  bool IsFinishPending() const;
  bool SignalsStart() const { return (flags_ & kGmDemoNoSignalStart) == 0; }
  bool ReleasesPlayers() const { return (flags_ & kGmDemoNoReleasePlayers) == 0; }
  bool IsUnheld() const { return (flags_ & kGmDemoHeld) == 0; }
  void SetSignalStart(bool on);
  void SetReleasePlayers(bool on);
  void Hold(bool on);
  int32_t LoopFrames() const;

  int32_t HoldCount() const { return holdCount_; }

  void StPlay();
  void StCue();
  void StLoop();
  void StOutro();
  void StRelease();

 private:
  void OnTexListsBegin() override;
  bool LayoutsMayPlay() override;
  void OnBuilt() override;
  void UpdateLayouts() override;
  void Signal();
  float LayoutTime(int32_t i) const;
  bool LayoutDone(int32_t i) const;

  GmStartDemoVariant variant_;
  int32_t holdCount_ = 0;
  int32_t loopCounter_ = -1;
};

}  // namespace gm::start_demo

gm::start_demo::CStartDemo* gmStartDemoKv1Get();
gm::start_demo::CStartDemo* gmStartDemoNormalGet();
gm::start_demo::CStartDemo* gmStartDemoVersatileGet();
// The shared caption object when it exists (null once destroyed).
gm::start_demo::CStartDemo* gmStartDemoVersatileFind();
// Destroys the shared caption object (the start-demo holder lets go of it);
// the next gmStartDemoVersatileGet makes it afresh. Only once it is released.
void gmStartDemoVersatileDestroy();
// The variant that serves a stage number.
GmStartDemoVariant gmStartDemoVariantOf(int32_t stage);
// The variant's archive paths for the current language and stage (null: none).
const char* gmStartDemoPath(GmStartDemoVariant variant, int32_t file);

// The end signals: gmStartDemoDone, the players' start lock, the stage timer.
void gmStartDemoSignal(gm::start_demo::CStartDemo* demo);
