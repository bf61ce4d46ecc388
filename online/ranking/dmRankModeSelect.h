// The first ranking screen: a list of two rows, one per play mode. The
// choice goes into the ranking selection; on first use the screen also
// builds the shared ranking panel from its own layouts. Driven by the
// ranking controller (task "RankMenuPlay").
#pragma once
#include <cstdint>

#include "online/lobby/dmListMenu.h"
#include "online/ranking/dmRankScreen.h"

class dmRankModeSelect final : public dmRankScreen {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  dmRankModeSelect();
  ~dmRankModeSelect() override;

  // Player index stored, start step, busy, cancel and result cleared.
  void Start(int32_t pad);

  dmListMenu list;

  void StepStart();
  void StepOpen();
  void StepInput();
  void StepConfirm();
  void StepCancel();

 protected:
  void ReleaseInstances() override { list.Release(); }

 private:
  void End(bool chosen);
};

dmRankModeSelect* dmRankModeSelectGet();
dmRankModeSelect* dmRankModeSelectFind();
void dmRankModeSelectDelete();
