// The game manager's state: the record GM_MAIN_STATE (one global, cleared by
// a fresh game start and kept over a continue), its status words, and the
// stage-wide values the shell's system record keeps for the game (act
// results, the stage-start life count, the characters of the two player
// slots). Other subsystems read and write these directly, some under the
// names given beside the fields.
#pragma once
#include <cstdint>

#include "game/objects/gmMapCollide.h"  // gmGravityAngle
#include "game/objects/gmStageHooks.h"  // gmStageIsCampaign

struct GS_TASK_HEAD;
struct GM_OBJ_WORK;

// gmMainStatus bits.
inline constexpr uint32_t kGmStResultsSynced = 0x1;
inline constexpr uint32_t kGmStRestart = 0x2;
inline constexpr uint32_t kGmStCleared = 0x4;
inline constexpr uint32_t kGmStResultStarted = 0x8;
inline constexpr uint32_t kGmStResultDone = 0x10;
inline constexpr uint32_t kGmStGameOver = 0x20;
inline constexpr uint32_t kGmStMissBlocked = 0x40;
inline constexpr uint32_t kGmStPauseExit = 0x80;
inline constexpr uint32_t kGmStEndRequest = 0x100;
inline constexpr uint32_t kGmStRestartAct = 0x200;
inline constexpr uint32_t kGmStActTimer = 0x400;
inline constexpr uint32_t kGmStPlayFrames = 0x800;
inline constexpr uint32_t kGmStStartDemo = 0x1000;  // a start demo is on screen
inline constexpr uint32_t kGmStSpecialRing = 0x4000;
inline constexpr uint32_t kGmStPopupRequest = 0x100000;
inline constexpr uint32_t kGmStBbmLoading = 0x200000;
inline constexpr uint32_t kGmStBbmReleasing = 0x400000;
inline constexpr uint32_t kGmStEndingCtrl = 0x800000;
inline constexpr uint32_t kGmStContinuePoint = 0x4000000;
inline constexpr uint32_t kGmStNextStage = 0x8000000;
inline constexpr uint32_t kGmStCutsceneCtrl = 0x10000000;
inline constexpr uint32_t kGmStCheckpoint = 0x40000000;
inline constexpr uint32_t kGmStSyncStarted = 0x80000000;

// Second status word bits.
inline constexpr uint32_t kGmSt2Recorded = 0x1;
inline constexpr uint32_t kGmSt2EndNow = 0x4;
// The stage has no map to be played on: it ends at once, as the pause menu's
// end row ends it.
inline constexpr uint32_t kGmSt2NoMap = 0x8;
inline constexpr uint32_t kGmSt2KeepResults = 0x10;

// gmGameFlags bits.
inline constexpr uint32_t kGmGfResult = 0x2;
inline constexpr uint32_t kGmGfContinue = 0x4;
inline constexpr uint32_t kGmGfTimeOver = 0x8;
inline constexpr uint32_t kGmGfLoaded = 0x10;
inline constexpr uint32_t kGmGfVibration = 0x40;
inline constexpr uint32_t kGmGfSpecial = 0x80;
inline constexpr uint32_t kGmGfTimerReset = 0x100;
inline constexpr uint32_t kGmGfNextAfterCutscene = 0x400;
inline constexpr uint32_t kGmGfOnline = 0x800;
inline constexpr uint32_t kGmGfFrozen = 0x1000;
inline constexpr uint32_t kGmGfFirstClear = 0x10000;
inline constexpr uint32_t kGmGfWide = 0x20000;
inline constexpr uint32_t kGmGfPeerExtra = 0x40000;

struct GM_MAIN_STATE {
  uint32_t status;   // gmMainStatus (kGmSt...)
  uint32_t status2;  // kGmSt2...; bits 0-4 cleared by the stage start
  GS_TASK_HEAD* mainPre;
  GS_TASK_HEAD* mainPost;
  GS_TASK_HEAD* thirdTask;  // ended by the teardown
  int32_t actTimer;         // frames; counts down on special stages
  int32_t playFrames;
  GM_OBJ_WORK* players[2];  // gmPlayerObjects: player 1 and 2, null when absent
  int32_t continuePoint;    // gmRestartPoint: 0 none
  int32_t keptActTimer;
  int32_t keptPlayFrames;
  int32_t lives;  // below 0: game over
  uint16_t nextLifeRings;
  int16_t rings;  // gmRingCount: 0 to 999
  uint16_t ringTotal;
  int32_t defeatChain[2];  // 0 to 9999
  float missTimer;
  int32_t onlineCounter;
  int32_t checkpointPoint;
  int32_t bbmRow = -1;  // gmBbmRow: -1 none
  uint32_t moveBits;
  int32_t startPos[3];  // gmStartPos: the slot-0 player's position at its creation, whole units
};

extern GM_MAIN_STATE gmMainState;
// The stage's co-op permission byte: 0x1 ground links, 0x2 links under
// water, 0x4 air links. The stage start allows all three.
extern uint8_t gmCoopPermission;

// The names other subsystems use for the record's words.
inline uint32_t& gmMainStatus = gmMainState.status;
inline uint32_t& gmStageStatus = gmMainState.status;
inline uint32_t& gmStageFlags = gmMainState.status;
inline uint32_t& gmPlayFlags = gmMainState.status;
inline int32_t& gmActTime = gmMainState.actTimer;
inline int32_t& gmStageFrame = gmMainState.playFrames;
inline int16_t& gmRingCount = gmMainState.rings;
inline int32_t& gmRestartPoint = gmMainState.continuePoint;
inline int32_t (&gmStartPos)[3] = gmMainState.startPos;
inline int32_t& gmBbmRow = gmMainState.bbmRow;
// The world's rotation the player code keeps is the map collision's gravity
// direction: one value, cleared by the stage start.
inline uint16_t& gmWorldAngle = gmGravityAngle;
inline GM_OBJ_WORK* (&gmPlayerObjects)[2] = gmMainState.players;

// The act results kept in the system record: rings (at most 999), score,
// time in frames (at most 35999; 36000 with time over).
extern int32_t gmActResultRings;
extern uint32_t gmActResultScore;
extern int32_t gmActResultTime;
// The life count a fresh game start takes; the unload stores the one left.
extern int32_t gmStartLives;
// The two online end flags: why an online stage ended (gmNetQuitFlags).
extern int32_t gmNetQuitFlags[2];
// The stage number a cut-scene returns to (0xFFFF: none).
extern uint16_t gmCutsceneReturnStage;
// A quit of the whole program asked for by the shell (its request object's
// flag) and the system record's quit flag.
extern int32_t gmQuitRequest;
extern int32_t gmQuitFlag;
// 1 while the running stage is one of the earlier campaign's (28 and above).
extern int32_t gmCampaignFlag;
// The update order key of a computer controller, by the slot it follows;
// only the order matters.
extern const int32_t gmPlyAiOrderKeys[2];
// The bits of gmCoopPermission.
inline constexpr uint8_t kGmCoopGround = 0x1;
inline constexpr uint8_t kGmCoopWater = 0x2;
inline constexpr uint8_t kGmCoopAir = 0x4;
