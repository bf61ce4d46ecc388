// Help and options: a menu of four rows leading to the manual, the controls,
// the settings and the staff roll. Opened from the main menu and from the
// pause menus of stage play and of the special stage; leaving it outside
// stage play starts the save step of preload kind 4, and the visit ends
// only after that step. A pause that must leave at once force-closes it.
// Preload kind 8, preload set 2.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/options/dmOptionScreen.h"

struct DM_PRELOAD_KIND;
struct GM_GAME_HOOKS;
struct SS_HOOKS;

inline constexpr int kDmHelpOptClips = 69;
inline constexpr int kDmHelpOptRows = 4;
inline constexpr int kDmHelpOptSets = 12;
inline constexpr const char* kDmHelpOptCommonArchive = "DEMO/HELPOPT/D_HELPOPT.KYB";
inline constexpr const char* kDmHelpOptPictureArchive = "DEMO/HELPOPT/D_HELPOPT_PICTURE.KYB";
inline constexpr uint16_t kDmHelpOptForceClosePriority = 4096;
const char* dmHelpOptLanguageArchive(int language);

// The row sets besides open, close, select and deselect.
enum : int32_t {
  kDmHelpOptSetDecide = 3,
  kDmHelpOptSetLeaveSelected = 5,
  kDmHelpOptSetLeaveOther = 11,
};

class dmHelpOpt final : public dmOptionScreen {
 public:
  dmHelpOpt();

  int PictureCount() override { return 3; }
  dmPicture* Picture(int i) override;
  const char* PicturePath(int i) override;
  int RowCount() override { return kDmHelpOptRows; }
  DM_MENU_ROW_VIEW Row(int i) override { return dmMenuRowView(&rows[i]); }
  int32_t RowSet(int i, DM_ROW_SET which) override;
  void AdvanceRow(int i, float dt) override;
  dmSubProgram* InputState(DM_MENU_INPUT* owner) override;

  dmPictureN<kDmHelpOptClips> common{1};
  dmPictureN<kDmHelpOptClips> language{1};
  dmPictureN<kDmHelpOptClips> picture{1};
  DM_MENU_ROW_N<kDmHelpOptSets> rows[kDmHelpOptRows];
};

// Where row r stands while row s is selected, for a 4:3 screen height h.
float dmHelpOptRowY(int s, int r, float h);

// A row's sub-screen: its open function and its closed test.
struct DM_SUB_SCREEN {
  void (*open)();
  int (*isClosed)();
};
// Rows 0 to 3: manual, controls, settings, staff roll.
extern const DM_SUB_SCREEN dmHelpOptSubScreens[kDmHelpOptRows];

void dmHelpOptOpen();
int dmHelpOptIsClosed();
// 1 when no visit runs and the preloader holds nothing (it is then gone).
int dmHelpOptCanOpen();
// The visit's chain program; null when none.
dmChainProgram* dmHelpOptChain();
void dmHelpOptEnd();
// Ends a visit at once: every sub-screen's visit goes (the staff roll is
// sent to its end stage), and once they are gone the visit's chain and
// owner go and the preloader releases every kind. Without a visit nothing
// happens.
void dmHelpOptForceClose();
// 1 while a force close waits for the sub-screens.
int dmHelpOptForceClosing();
DM_OPTION_SCREEN_GLOBALS* dmHelpOptGlobals();
// Preload kind 8.
void dmHelpOptPreloadOps(DM_PRELOAD_KIND* kind);
// The game manager's slots: open, force close, still open.
void dmHelpOptGameHooksFill(GM_GAME_HOOKS* hooks);
// The special stage's slots: can open, the visit's chain.
void dmHelpOptSsHooksFill(SS_HOOKS* hooks);
