// The second ranking screen: six rows, one per stage group (four zones, the
// final zone, the special stages). Up and down choose the group, left and
// right the stage within it; the choice goes into the ranking selection as
// a stage number. Driven by the ranking controller (task "RankMenuStage").
#pragma once
#include <cstdint>

#include "online/lobby/dmListMenu.h"
#include "online/ranking/dmRankScreen.h"

inline constexpr int kDmRankGroups = 6;

// The stage number of a group and item, and back.
int32_t dmRankStageOf(uint32_t group, uint32_t item);
void dmRankGroupOf(int32_t stage, uint32_t* group, uint32_t* item);
// How many stages group g holds (4, 4, 4, 4, 2, 7; 0 outside).
uint32_t dmRankGroupCount(uint32_t group);

class dmRankStageSelect final : public dmRankScreen {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  dmRankStageSelect();
  ~dmRankStageSelect() override;

  // Group and items from the selection's stage, the player index stored,
  // open step; busy 1, cancel and result 0.
  void Start(int32_t pad);

  dmListMenu list;
  uint32_t group = 0;
  uint32_t items[kDmRankGroups] = {};

  void StepOpen();
  void StepInput();
  void StepConfirm();
  void StepCancel();

 protected:
  void ReleaseInstances() override { list.Release(); }

 private:
  void Finish(bool chosen);
  void DrawRows();
};

dmRankStageSelect* dmRankStageSelectGet();
dmRankStageSelect* dmRankStageSelectFind();
void dmRankStageSelectDelete();
