// The shared ranking panel: the pictures the kit's menu highlight (its panel
// stack) slides behind the mode select and the stage select. Three sets of
// bindings, each four rows (the highlight's enter, leave, back and forward
// animations) of three columns (the mode select's main, language and
// picture layouts with their texture lists). Set 1 is shown when the mode
// select opens; set 2 or 3 is pushed over it for the chosen mode while the
// stage select runs.
//
// Also the part-state tests of the menu kit's frame, arrows, scroll and
// pager that the ranking controller waits on, and the cursor cue.
// Game thread only.
#pragma once
#include <cstdint>

#include "ui/dmLayoutClip.h"
#include "ui/dmMenuCommon.h"

struct DM_TEX_HOLDER;

inline constexpr int kDmRankBindRows = 4;
inline constexpr int kDmRankBindColumns = 3;

struct DM_RANK_BIND {
  const DM_LAYOUT_FILE* layout = nullptr;
  int32_t node = 0;  // the layout's track
  DM_TEX_HOLDER* texList = nullptr;
  uint32_t changed = 0;
  uint32_t enabled = 0;  // 1 once filled
  DM_LAYOUT_CLIP clip{};
};

class dmRankBindSet {
 public:
  dmRankBindSet();
  virtual ~dmRankBindSet() = default;
  // The three entries of row r (0 to 3; any other as 0); their changed
  // words are cleared.
  virtual DM_RANK_BIND* GetRow(int32_t r);
  // Every column of row r takes its own layout and texture list with the
  // row's node id.
  void Fill(const DM_LAYOUT_FILE* const (&layouts)[kDmRankBindColumns],
            DM_TEX_HOLDER* const (&texLists)[kDmRankBindColumns], const int32_t (&nodes)[kDmRankBindRows]);

  DM_RANK_BIND entries[kDmRankBindRows][kDmRankBindColumns];
};

class dmRankPanel {
 public:
  enum State : uint32_t { kNotBuilt = 0, kFirstSet = 1, kModeSet = 2 };
  dmRankPanel() = default;
  virtual ~dmRankPanel() = default;

  dmMenuPanel slots[3];
  dmRankBindSet sets[3];
  uint32_t direct = 0;
  uint32_t state = kNotBuilt;
  bool arrowFlag = false;
};

dmRankPanel* dmRankPanelGet();
dmRankPanel* dmRankPanelFind();
void dmRankPanelDelete();

// Only when not built: fills the three sets from the mode select's three
// layouts and lists (main, language, picture) and hands set 1 to the
// highlight.
void dmRankPanelBuild(const DM_LAYOUT_FILE* const (&layouts)[kDmRankBindColumns],
                      DM_TEX_HOLDER* const (&texLists)[kDmRankBindColumns]);
int dmRankPanelIsReady();
void dmRankPanelClose();
int dmRankPanelCloseDone();
void dmRankPanelShowMode0();
void dmRankPanelShowMode1();
int dmRankPanelBack();

// --- the kit parts the controller waits on -----------------------------------

// Poses of the arrows: the first arrow shows pose 0 or 4, the second 3.
void dmRankArrow1Show(int32_t pose);
void dmRankArrow1Hide(int32_t pose);
void dmRankArrow2Show();
void dmRankArrow2Hide();
// At rest and in the given pose, shown or hidden as asked.
int dmRankArrow1Rests(int32_t pose, int shown);
int dmRankArrow2Rests(int shown);
void dmRankScrollShow(int shown);
int dmRankScrollRests(int shown);
// The pager: the page picture and the time-board flag; shown or hidden.
void dmRankPagerSet(int32_t page, int32_t timeBoard);
void dmRankPagerShow(int shown);
int dmRankPagerRests(int shown);
void dmRankFrameMove(float a, float b);
int dmRankFrameRests();

// The cursor cue ("Cursol").
void dmRankCursorCue();
