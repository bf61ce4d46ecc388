// The main menu, scene 4 of the sequence (and entry 8, its second form): five
// rows over the title's backdrop, which it keeps loaded, with the menu music.
// Start the game (key 1), the lobby (2), help and options (3), the ranking
// (4) and quit (7); cancel goes back to the title. Choosing a row runs its
// entry of the row table: open, a finished test polled every frame, and an
// after test that says whether the scene ends.
//
// The screen (three pictures, the rows and the cursor binding) is preload
// kind 7; the chain, the input source and the invitation watcher live for
// one visit. Quitting fades to black, releases every kind and closes the
// program (gsAppCloseRequest), which runs the program's own shut-down.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/options/dmOptionScreen.h"

struct DM_PRELOAD_KIND;
struct GS_SYS_HOOKS;

inline constexpr int kDmMainMenuCommonClips = 189;
inline constexpr int kDmMainMenuLanguageClips = 189;
inline constexpr int kDmMainMenuPictureClips = 188;
inline constexpr int kDmMainMenuRowsMax = 8;
inline constexpr int kDmMainMenuSets = 12;
inline constexpr int kDmMainMenuPreloadSet = 1;
inline constexpr const char* kDmMainMenuCommonArchive = "DEMO/MAINMENU/D_MAINMENU.KYB";
inline constexpr const char* kDmMainMenuPictureArchive = "DEMO/MAINMENU/D_MAINMENU_PICTURE.KYB";
inline constexpr const char* kDmMainMenuMusicCue = "vi2_sng_menu";
const char* dmMainMenuLanguageArchive(int language);

// Row keys.
enum : int32_t {
  kDmMainMenuKeyStart = 1,
  kDmMainMenuKeyLobby = 2,
  kDmMainMenuKeyHelpOpt = 3,
  kDmMainMenuKeyRanking = 4,
  kDmMainMenuKeyQuit = 7,
};
// The keys the menu lists, in order.
inline constexpr int32_t kDmMainMenuKeys[5] = {1, 2, 3, 4, 7};
// The first clip of a row's sets, by key 0 to 7 (the same in all three
// pictures).
inline constexpr int32_t dmMainMenuRowClips[kDmMainMenuRowsMax] = {0, 12, 36, 48, 72, 108, 132, 156};
// The row sets the menu plays besides open (0, 6), select (1), deselect (8)
// and close (4, 10).
enum : int32_t { kDmMainMenuSetDecide = 3, kDmMainMenuSetLeaveSelected = 5, kDmMainMenuSetLeaveOther = 11 };

// A row's entry of the row table.
struct DM_MAIN_MENU_ROW_OPS {
  void (*open)();
  int (*finished)();
  int (*after)();  // nonzero: the scene ends
};
// The table by key 0 to 7; keys outside it take slot 1.
const DM_MAIN_MENU_ROW_OPS& dmMainMenuRowOps(int32_t key);

class dmMainMenuScreen final : public dmOptionScreen {
 public:
  dmMainMenuScreen();

  int PictureCount() override { return 3; }
  dmPicture* Picture(int i) override;
  const char* PicturePath(int i) override;
  int RowCount() override { return rowCount; }
  DM_MENU_ROW_VIEW Row(int i) override { return dmMenuRowView(&rows[i]); }
  int32_t RowSet(int i, DM_ROW_SET which) override { return dmOptionRowSet(i == current, which); }
  // Rows stand at their y and hide nodes 53 and 54 of their first clip.
  void AdvanceRow(int i, float dt) override;
  void Collect(DM_CLIP_LIST* list) override;

  // Lists the keys (at most eight) with row `highlight` highlighted; each
  // row's sets are bound to its key's clips.
  void BuildRows(const int32_t* keys, int count, int32_t highlightKey);
  // The row of a key; -1 when it is not listed.
  int RowOfKey(int32_t key) const;
  // Highlights the row of a key (no sound, no animation).
  void Highlight(int32_t key);
  int32_t HighlightedKey() const { return rowCount > 0 ? keys[current] : -1; }
  // The cursor's size for the rows listed: 61 + 30 n.
  float CursorSize() const { return 61.0f + 30.0f * static_cast<float>(rowCount); }

  dmPictureN<kDmMainMenuCommonClips> common{1};
  dmPictureN<kDmMainMenuLanguageClips> language{1};
  dmPictureN<kDmMainMenuPictureClips> picture{1};
  int32_t rowCount = 0;
  int32_t keys[kDmMainMenuRowsMax] = {};
  DM_MENU_ROW_N<kDmMainMenuSets> rows[kDmMainMenuRowsMax];
};

// Where row i of n stands while row s is highlighted, for a display height h.
float dmMainMenuRowY(int i, int n, int s, float h);
// A save is in use: the main player has a pad 0 to 3 and his save enable set.
int dmMainMenuSaveInUse();

// The visual states the chain plays (the screen's visual slot).
dmSubProgram* dmMainMenuOpenVisualNew(dmMainMenuScreen* s, int phase2);
dmSubProgram* dmMainMenuReopenVisualNew(dmMainMenuScreen* s);
dmSubProgram* dmMainMenuDecideVisualNew(dmMainMenuScreen* s);
dmSubProgram* dmMainMenuCancelVisualNew(dmMainMenuScreen* s);
dmSubProgram* dmMainMenuCursorCloseVisualNew();

// The create function of sequence entries 4 and 8.
void dmMainMenu(void* args);

// The objects of a visit (null when absent) and the quit flag.
dmMainMenuScreen* dmMainMenuScreenGet();
DM_MENU_INPUT* dmMainMenuInput();
dmChainProgram* dmMainMenuChain();
int dmMainMenuInviteWatching();
int dmMainMenuTeardownRunning();
// One step of the program's close: a visit that is still live (its chain,
// or the screens it opened: the lobby, the ranking, help and options) goes
// through the teardown an invitation starts; 1 once nothing of it is left.
int dmMainMenuCloseStep();
extern int32_t dmMainMenuQuitFlag;
// The program's shut-down: the records a visit keeps across scenes (input
// source, chain, invitation watch, teardown) are forgotten; their memory and
// tasks go with the heap and the task pool. Fills the teardown's front-end
// slot (GS_SYS_HOOKS::frontTerm).
void dmMainMenuShutdown();
void dmMainMenuSysHooksFill(GS_SYS_HOOKS* hooks);

// Kind 7.
void dmMainMenuLoad();
int dmMainMenuReady();
void dmMainMenuRelease();
int dmMainMenuGone();
void dmMainMenuPreloadOps(DM_PRELOAD_KIND* kind);

// --- the rows' actions ---------------------------------------------------------------

// Start (key 1): the low ten bits of the main player's save header become
// the start word and stage 0's start record is applied; then exit 4 (save
// step, world map) when stage 1 is open for the main player, else a new
// game: the played stages cleared, the script manager made, cut-scene event
// 0 and the opening cut-scene (successor 1; successor 0 when it is empty).
// With --stage=N (N > 0) stage N starts at once (exit 7).
void dmMainMenuStartGame();
// Lobby (key 2): the local progress reset and the lobby started.
void dmMainMenuLobbyOpen();
// Quit (key 7): the quit flag, exit 0.
void dmMainMenuQuit();
// 2 after a forced session end, 1 online co-op or a wanted online session
// with the user logged on, else 0 (online play's answer).
int dmMainMenuLobbyEntry();

// Stage numbers 0 to 35.
inline constexpr int kDmPlayedStageCount = 36;
// One flag per stage number: the next-stage scene sets them, the world map
// reads them, the start row of a new game clears them.
extern int32_t gmPlayedStages[kDmPlayedStageCount];
int dmPlayedStage(int stage);
void dmPlayedStageSet(int stage);
