// The world map: the screen between stages. One program object, built once
// per visit after the save scene, that loads its members in a fixed order,
// shows the two campaign maps and the stage window, runs the players'
// choices (start a stage, open its ranking, switch maps, back to the main
// menu) and announces newly opened zones, then releases everything in order
// and switches the scene with an exit code:
//   0 the game, 1 a special stage, 3 the main menu, 4 the title, 5 a
//   cut-scene first, 6 the forced end of an online session.
//
// States of a visit: load assets -> sound -> menu layer -> main map ->
// earlier map -> ranking load / open -> (notices) -> map <-> stage window
// (<-> ranking) -> leave -> ranking close -> fade -> release maps -> menu ->
// texture lists (and the save) -> sound -> finished; the next Update
// switches the scene and deletes the program.
//
// Game thread only; its drawing is queued to the render thread.
#pragma once
#include <cstdint>

#include "frontend/worldmap/dmMapLayer.h"
#include "frontend/worldmap/dmMapSwitch.h"
#include "frontend/worldmap/dmWorldMapAssets.h"
#include "frontend/worldmap/dmWorldMapMenuLayer.h"
#include "frontend/worldmap/dmWorldMapSound.h"
#include "ui/dmMsgBox.h"
#include "ui/dmProgram.h"

inline constexpr uint32_t kDmMapAlive = 0x1;
inline constexpr uint32_t kDmMapReady = 0x2;
inline constexpr uint32_t kDmMapSuspended = 0x4;
inline constexpr uint32_t kDmMapNoDraw = 0x8;
inline constexpr uint32_t kDmMapFinished = 0x10;
inline constexpr uint32_t kDmMapOpenWindow = 0x20;
// The program is closing: the map leaves without a save or a next scene.
inline constexpr uint32_t kDmMapClosing = 0x40;

inline constexpr uint32_t kDmMapRankClear = 0xff806028u;
inline constexpr uint32_t kDmMapBoxKey = 0x10000101u;
inline constexpr int32_t kDmMapFadeFrames = 32;
inline constexpr int32_t kDmMapMusicFadeOut = 30;
// The layout pools while the map runs.
inline constexpr int kDmMapLayoutPools[4] = {2048, 2048, 1024, 32};

enum DM_MAP_CHOICE : int32_t {
  kDmMapChoiceStage = 0,
  kDmMapChoiceRanking = 1,
  kDmMapChoiceJoin = 2,
  kDmMapChoiceBack = -1,
  kDmMapChoiceTitle = -2,
};

class dmWorldMap final : public dmProgram {
 public:
  using State = void (dmWorldMap::*)();

  dmWorldMap();
  ~dmWorldMap() override;

  // 0 unless released; else the visit starts (see the file comment), 1.
  int Init();
  void Update(KY_TCB* task) override;

  bool IsReady() const { return (flags & kDmMapReady) != 0; }
  bool IsReleased() const { return (flags & kDmMapAlive) == 0; }
  // Whether the main map is in view (its offset at most 0.5).
  bool MainInView() const { return main.offset <= 0.5f; }
  bool InState(State s) const { return state.Is(s); }
  const char* StateName() const;

  void MusicPause();
  void MusicResume();

  // The program closes: a map that is ready leaves as its back row does
  // (the ranking closed, the fade, the releases in order), writing no save
  // and choosing no scene; one still building is left to finish first.
  void Close();

  DM_STATE<dmWorldMap> state;
  uint32_t flags = 0;
  GM_CURSOR_RANGE range{0, 32, 0, 0};
  int32_t choice = kDmMapChoiceBack;
  int32_t exitCode = 3;
  int32_t notice = 23;
  int32_t askAnswer = -1;

  dmWorldMapAssets assets;
  dmWorldMapTexLists lists;
  dmMapLayer main{false};
  dmMapLayer early{true};
  dmWorldMapMenuLayer menu;
  dmWorldMapSound sound;
  dmMapSwitchPass pass;
  dmMsgBox box;
  dmMapSwitch animator;

  // The states (public so that tests can name them).
  void StepLoadAssets();
  void StepLoadSound();
  void StepBuildMenu();
  void StepBuildMainMap();
  void StepBuildEarlyMap();
  void StepRankLoad();
  void StepRankOpen();
  void StepRankOpened();
  void StepMainMap();
  void StepEarlyMap();
  void StepSwitchWait();
  void StepStageWindow();
  void StepRanking();
  void StepNoticeBuild();
  void StepNoticeShow();
  void StepNoticeClose();
  void StepNoticeRelease();
  void StepAskBuild();
  void StepAsk();
  void StepAskRelease();
  void StepExitRank();
  void StepExitFade();
  void StepReleaseMaps();
  void StepReleaseMenu();
  void StepReleaseTexLists();
  void StepReleaseSound();

  // Leaves by `choice` (the stage table's row at the cursor range's current
  // value for a stage): the stage start, the ranking, the question or the
  // leave with its exit code.
  void LeaveWithChoice();

 private:
  void Enter(State s) { state.Set(s); }
  void Setup();
  void StartRankingLoad();
  void Settle();
  void StepMap(bool early);
  void SwitchMap();
  void ShowNotice();
  void Leave();
  void BeginRelease();
  void Finish();
  void ReturnFromRanking();
  void StartStage(int32_t stage, int32_t kind);
  bool JoinPending() const;
  void DrawRender();

  int poolSizes_[4] = {};
  std::atomic<int32_t> renderPasses_{0};
};

// The create function of the map's turn in the sequence (the save scene
// hands over to it).
void dmWorldMapStart();
// The singleton, made on first use; null when it cannot be made.
dmWorldMap* dmWorldMapGet();
// The singleton when it exists (null otherwise).
dmWorldMap* dmWorldMapFind();
// The stage under the menu layer's cursor; 36 when the program is released
// or absent.
int32_t dmWorldMapCursorStage();
// One step of the program's close (frontend/dmFrontClose.h): the map is
// told to close; 1 once no map is left (or one that was never started).
int dmWorldMapCloseStep();
// The focus hooks' music pause and resume (nothing without the map).
void dmWorldMapMusicPause();
void dmWorldMapMusicResume();
struct GS_MUSIC_PAUSE_HOOKS;
// Fills the world map's slots of the focus hooks.
void dmWorldMapMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks);
