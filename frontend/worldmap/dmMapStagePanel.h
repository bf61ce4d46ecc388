// One stage's panel in the stage window: the stage's number and zone art,
// its best score (one-player look) or best time (two-player look), the
// special stage it leads to and two marks. A five-part scene layer of three
// layout objects, placed by its zone row (frontend/worldmap/dmMapZoneRow.h).
//
//   released -> Reset (ready) -> Enter/Leave/Decide (animating, bit 5) <-> idle
//
// A panel is ready as soon as it is reset: its objects need not have built
// (an archive without the panel layout leaves them unbuilt), and every
// animation then ends at once.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapNodeDesc.h"

// Flags bits beyond the family's.
inline constexpr uint32_t kDmPanelLook1 = 0x10;      // two-player look
inline constexpr uint32_t kDmPanelAnimating = 0x20;  // an animation runs
inline constexpr uint32_t kDmPanelCurrent = 0x40;    // under the cursor
inline constexpr uint32_t kDmPanelRefresh = 0x80;    // the idle clip is to be set again
inline constexpr uint32_t kDmPanelOpen = 0x100;      // open in both progress records
inline constexpr uint32_t kDmPanelCleared = 0x200;   // cleared in both
inline constexpr uint32_t kDmPanelBoards = 0x400;    // has ranking boards
inline constexpr uint32_t kDmPanelMarked = 0x800;    // marked in both

inline constexpr int32_t kDmNoStage = 36;

// Rows of the panel clip table.
enum DM_PANEL_ANIM : int {
  kDmPanelIdle = 0,
  kDmPanelIdleCurrent = 1,
  kDmPanelEnterForward = 2,
  kDmPanelEnterBackward = 3,
  kDmPanelLeaveForward = 4,
  kDmPanelLeaveBackward = 5,
  kDmPanelDecided = 6,
};
// [animation][look 0 open, look 0 not open, look 1 cleared, look 1 not cleared]
extern const int32_t dmMapPanelClipTable[7][4];
// Per stage 0..31: zone frame, number frame, side frame (-1 hides).
extern const int8_t dmMapPanelArtTable[32][3];
extern const DM_MAP_NODE_DESC dmMapPanelNodeTable[3];

class dmMapStagePanel final : public dmSceneLayer5<dmMapStagePanel> {
 public:
  dmMapStagePanel();
  ~dmMapStagePanel() override = default;

  // Only when released: flags alive, no score, time or special stage, then
  // alive and ready.
  void Reset();
  // Takes stage s: the set references, Reset, the four rule bits, the save
  // results and the special-stage index; builds the three objects.
  void Fill(int32_t s, const dmWorldMapAssets* assets, dmMapTexViews* views);
  // Animations of the clip table; direction +1 forward, -1 backward.
  void Enter(int direction);
  void Leave(int direction);
  void Decide();
  // Bits 8 and 9 from the rules again.
  void RefreshMarks();

  // Immediate: ready and alive cleared, the objects released.
  void Release() override;
  void Update() override;
  void Draw() override;

  // The clip of an animation row for the panel's look and state.
  int32_t ClipFor(int anim) const;
  bool IsAnimating() const { return (flags & kDmPanelAnimating) != 0; }
  void SetPosition(float x, float y, float z) {
    pos[0] = x;
    pos[1] = y;
    pos[2] = z;
  }

  int32_t stage = kDmNoStage;
  int32_t bestScore = -1;
  int32_t bestTime = -1;
  float pos[3] = {};
  int32_t special = -1;
  int32_t extra[2] = {-1, -1};
  er::script::CLayoutObject objects[3];

 private:
  void StartAnim(int anim, void (dmMapStagePanel::*wait)());
  void StateEnterWait();
  void StateLeaveWait();
  void StateDecideWait();
  bool ObjectsDone(bool node96) const;
  void ShowArt();
  void ShowResult();
  void ShowSpecial();

  const dmWorldMapAssets* assets_ = nullptr;
  dmMapTexViews* views_ = nullptr;
};

// Nine score places (units first): the time each place shows and whether it
// is shown; score -1 is none.
void dmMapScorePlaces(int32_t score, float times[9], bool shown[9]);
// Six time places: hundredths, seconds, minutes (units first), each digit + 1;
// frames -1 is none (every place 0).
void dmMapTimePlaces(int32_t frames, float times[6]);
