// The script manager: plays the cut-scene script of a numbered event inside
// a running stage. It owns the loaded SCRIPT.AYK image, the script player and
// the thirteen script services, and steps the player once per frame from a
// task of its own while a script is loaded.
//
// Flags and steps: idle (flags 0, no task) → gmScriptLoadScene → load wait
// (0x1) → start wait (0x1) → running (0x1 | 0x2) → stopping (0x1 | 0x8, once
// the main handler ends or gmScriptStop) → release wait (0x1 | 0x8) → idle.
// An image that cannot be loaded or set up ends at once (one debug line) so
// the stage runs without its cut-scene. Neither handshake waits for ever: a
// script whose threads have all ended, or that has not answered within
// kScriptHandshakeFrames of the manager's steps, is given up (one debug line
// naming the file): before its start word the stage goes on without it
// while its services are given back; before its stop word it is released as
// after a stop. Frames, not wall time, so replays and lockstep play agree.
#pragma once
#include <cstdint>

#include "script/engine/erScriptPlayer.h"
#include "script/engine/erService.h"
#include "ui/erFileObject.h"

struct KY_TCB;
struct GM_MAPFAR;
struct GM_STAGE_HOOKS;
struct GM_GAME_HOOKS;
struct DM_KIT_HOOKS;

namespace gm::script {

class CServiceGameMain;

enum : uint32_t {
  kManagerLoaded = 0x1,
  kManagerRunning = 0x2,
  kManagerStopping = 0x8,
  kManagerRunsPaused = 0x10,  // the script runs on while the game is paused
  kManagerAbandoned = 0x20,   // given up before it started: stage loading does not wait for its release
};

// Frames (of the manager's step, which runs once a game frame) each
// handshake waits for the script's word: 10 s at 60 Hz.
inline constexpr int32_t kScriptHandshakeFrames = 600;

inline constexpr int kScriptServiceCount = 13;
inline constexpr int kScriptEventCount = 8;
// The pending event's value when none is pending.
inline constexpr int32_t kScriptEventNone = 9;
// The play flag set while a script runs.
inline constexpr uint32_t kPlayFlagScript = 0x10000000;

class CManager {
 public:
  CManager();
  ~CManager();
  CManager(const CManager&) = delete;
  CManager& operator=(const CManager&) = delete;

  // The per-frame step (the task's main).
  void Execute();
  bool LoadScene();
  void Stop();
  void ReleaseGameServices();

  uint32_t flags = 0;
  int32_t eventNo = 0;
  er::script::CFileObject file;
  er::script::CScriptPlayer player;
  // The services in registration order (system first, game sound last).
  er::script::CService* services[kScriptServiceCount] = {};
  CServiceGameMain* GameMain() const;
  KY_TCB* Task() const { return task_; }

 private:
  using Step = void (CManager::*)();
  void LoadWait();
  void StartWait();
  void Running();
  void Stopping();
  void ReleaseWait();
  void SetStep(Step step);
  // The script cannot go on (one debug line): before its services were
  // registered everything goes back at once (flags cleared, unbound);
  // after, it is released as after a stop.
  void GiveUp(const char* why);
  // The handshake's wait for a word of the script: gives up when every
  // thread has ended or the frames are spent.
  void HandshakeWait(const char* word);
  // The services' release, the machine suspended; next: the release wait.
  void ReleaseScript();
  void Unbind();
  static int TaskMain(KY_TCB* task);
  static int TaskEnd(KY_TCB* task);

  Step step_ = nullptr;
  int32_t stepFrames_ = 0;  // frames spent in the current step
  KY_TCB* task_ = nullptr;
};

}  // namespace gm::script

// The pending cut-scene event: 0-7 a scene, 9 none. Written by the menus, the
// world map, the small scenes and stage code; 9 once a script has started.
extern int32_t gmScriptEventNo;
// The archive of each event (event 7 plays the ninth scene).
extern const char* const gmScriptScenePaths[gm::script::kScriptEventCount];
struct GM_SCRIPT_EVENT_STAGE {
  int16_t stage;
  uint8_t flag;  // the earlier campaign's player values
};
extern const GM_SCRIPT_EVENT_STAGE gmScriptEventStages[gm::script::kScriptEventCount];

// Null until gmScriptManagerGet made it.
extern gm::script::CManager* gmScriptManager;
// The manager, made on first use.
gm::script::CManager* gmScriptManagerGet();
// Deletes it (tests; the program keeps it to the end).
void gmScriptManagerDelete();

// Starts the event's script (the event number in 0-7); false when a script
// is loaded already or the event has no scene.
bool gmScriptLoadScene(int32_t event);
// Ends a running script (nothing otherwise).
void gmScriptStop();
// Stage loading may go on: no script is loaded, it has started running, or
// it was given up before it started.
int gmScriptIsReady();
// The pending event when it names a scene, else 8.
int32_t gmScriptSceneOf(int32_t stage);
// Asks the game-side services to let go while a script runs.
void gmScriptManagerRelease();
// The script's far scenery while it runs and has built it; else null.
GM_MAPFAR* gmScriptCamera();
// True while the sequence's current scene is the cut-scene mode.
int gmIsCutsceneMode();
// The cut-scene mode's create function (sequence entry 13) and its task's
// main: prepares the event's stage and moves the sequence on.
void gmScriptModeStart(void* args);
int gmScriptModeMain(KY_TCB* task);

void erStageHooksFill(GM_STAGE_HOOKS* hooks);
void erKitHooksFill(DM_KIT_HOOKS* hooks);
// The manager's slots of the game manager's hooks (the cut-scene control
// tasks are filled by erCutsceneGameHooksFill).
void erScriptGameHooksFill(GM_GAME_HOOKS* hooks);
