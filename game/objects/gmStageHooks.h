// What stage loading, the resource sequence and the per-stage tables call of
// the folders above the object layer (player, enemies, gimmicks, bosses, the
// special stage, cut-scene scripting, online play), and of the game manager's
// stage subsystems that come later (map, far scenery, decorations, water,
// placement, HUD, rings, game over, pause menu, post effects, start message).
//
// Calls up go through GM_STAGE_HOOKS: each higher folder fills its own slots
// (its ...StageHooksFill) and the program installs the table. The stage
// subsystems of the game manager are stage clients: one table of
// {start, ready, release, released} by client. A null slot does nothing, or
// answers done (1), as noted.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;

// --- stage tables ------------------------------------------------------------

inline constexpr int32_t kGmStageCount = 36;

// Stage kind: 0 act (and every stage not listed), 1 boss stage (3, 7, 11, 15,
// 17), 2 special stage (18 to 24). Stages outside 0..35 read as acts.
int32_t gmStageKind(int32_t stage);
// Zone index: 0 stages 0-3 and 25, 1 stages 4-7, 2 stages 8-11, 3 stages 12-15
// and 26, 4 stages 16, 17 and 27, 5 stages 18-24, 6 stages 28 and 35, 7 stage
// 29, 8 stages 30 and 34, 9 stages 31-33. 0 outside 0..35.
int32_t gmStageZone(int32_t stage);
// True on the earlier campaign's stages (28 and above).
inline bool gmStageIsCampaign(int32_t stage) { return stage >= 28; }

// --- calls up ------------------------------------------------------------------

// The boss rows' load and release functions, by number.
enum GM_BOSS_FN : int32_t {
  kGmBoss1Load,
  kGmBoss2Load,
  kGmBoss3Load,
  kGmBoss4Load,
  kGmBossFinalLoad,
  kGmBoss1Release,
  kGmBoss2Release,
  kGmBoss3Release,
  kGmBoss4Release,
  kGmBossFinalRelease,
  kGmBossZone1Load,
  kGmBossZone4Load,
  kGmBossZone1Release,
  kGmBossZone4Release,
  kGmBossLoadResources,
  kGmBossReleaseResources,
  kGmBossFnCount
};

// The folders whose stage set-up routines the per-stage rows and the
// resource sequence run, by index.
enum GM_STAGE_PART : int32_t {
  kGmPartEnemies,    // enemies: n counts the stage's enemy routines in load
                     // order, the resource sequence's first, then the rows'
  kGmPartGimmicks1,  // gimmicks I
  kGmPartGimmicks2,  // gimmicks II
  kGmPartGimmicks3,  // gimmicks III
  kGmPartCount
};
// Routine number of "clear a table of the gimmick subsystem".
inline constexpr int32_t kGmRoutineClearTable = -1;

struct GM_STAGE_HOOKS {
  // --- game manager ---
  // The play mode (2: the ending). Null: 0.
  int32_t (*playMode)();
  // 1 in online play. Null: 0.
  int (*isOnline)();
  // --- player ---
  // The loader's character and rival callbacks: the loaded character file for
  // row (list index x 5 + position) of the character archive table, which
  // takes the buffer (heap) and adds 1 to the row's count. Null: the buffer
  // is freed.
  void (*charStore)(int32_t row, void* buffer, uint32_t size);
  // The loaded rival character list (2). Null: nothing.
  void (*charRivalSet)(int32_t list);
  // Releases the stage's character archives and their counts. Null: nothing.
  void (*charRelease)();
  // Releases the character archives of one list (a boss row's). Null: nothing.
  void (*charReleaseList)(int32_t list);
  // The players' model start, its poll (1 ready), the players' release and
  // its poll (1 done). The players build their models from their own
  // resource slots (their model banks), not through the model-set registry.
  void (*plyModelStart)();
  int (*plyModelReady)();
  void (*plyRelease)();
  int (*plyReleased)();
  // --- enemies and gimmicks ---
  // A set-up routine (release != 0: its release counterpart) of one folder:
  // routine n of the stage's row, or kGmRoutineClearTable. Null: nothing.
  void (*routine[kGmPartCount])(int32_t stage, int32_t n, int32_t release);
  // The moving-platform model set and its release. Null: nothing.
  void (*gmkLandBuild)();
  void (*gmkLandRelease)();
  // --- bosses ---
  void (*boss)(GM_BOSS_FN fn);
  // The zone 4 boss's static part list (made on first use). Null: nothing.
  void (*bossPartListGet)();
  // The boss set one's mode flag that start-up reads for the course-loop
  // bounds. Null: 0.
  int (*bossLoopMode)();
  // --- special stage ---
  // Position 0 the special-stage map, 1 its texture data; the hook takes the
  // buffer. Null: the buffer is freed.
  void (*ssMapTake)(int32_t position, void* buffer, uint32_t size);
  void (*ssMapRelease)();
  // Null: 1.
  int (*ssCourseReady)();
  // --- cut-scene scripting ---
  void (*scriptLoadScene)(int32_t scene);
  void (*scriptStop)();
  int (*scriptReady)();  // Null: 1.
  // The stage's cut-scene scene number (8 and above: none). Null: 8.
  int32_t (*scriptSceneOf)(int32_t stage);
  // --- online play ---
  void (*netPopupCreate)();
  int (*netPopupIsOpen)();  // Null: 1.
  int (*netPopupInUse)();   // Null: 0.
  void (*netPopupOpen)();
  void (*netPopupClose)();
  int (*netPopupGone)();  // Null: 1.
  // --- rings (game manager) ---
  // Places a ring of the ring layer (entry: its x byte) at (x, y, z); 0 when
  // the pool is empty. Null: no ring placed (0).
  int (*ringAdd)(uint8_t* entry, float x, float y, float z);
  // The z of new placed rings. Null: 0.
  float (*ringPlaneDepth)();
  // The ring spawn margin (the ring size). Null: 20.
  int32_t (*ringSpawnMargin)();
  // The rings in play (placed, lost and paid out), for --trace=objects; -1
  // while the stage has no ring pool. Null: -1.
  int32_t (*ringCount)();
  // --- placed objects: player and gimmicks ---
  // The player object of slot 0 or 1, null when absent. Null: none.
  GM_OBJ_WORK* (*player)(int32_t slot);
  // The player's state number; -1 for an object that is no player. Null: -1.
  int32_t (*plyStateNo)(GM_OBJ_WORK* player);
  // Pad vibration slots a defeat by this player shakes (bit 0: slot 0, bit 1:
  // slot 1). Null: 0.
  uint32_t (*plyVibSlots)(GM_OBJ_WORK* player);
  // Player slot's defeat-chain counter. Null: 0.
  int32_t (*plyDefeatChain)(int32_t slot);
  void (*plyAddDefeatScore)(GM_OBJ_WORK* player, float x, float y);
  void (*plyRebound)(GM_OBJ_WORK* player);
  // Frees an animal from a defeated object; null when none.
  GM_OBJ_WORK* (*gmkSpawnAnimal)(GM_OBJ_WORK* obj, float dx, float dy, float dz, int32_t fixed);
  // The defeat vibration (strength 0x2000, 30 frames) on a pad-vibration
  // slot, unless vibration is off or a stronger one runs. Null: nothing.
  void (*defeatVibration)(int32_t slot);
};

void gmStageHooksSet(const GM_STAGE_HOOKS& hooks);
const GM_STAGE_HOOKS& gmStageHooks();

// --- stage clients -------------------------------------------------------------

// The game manager's stage subsystems (and the object layer's later ones), in
// the order the resource sequence starts them.
enum GM_STAGE_CLIENT_ID : int32_t {
  kGmClientMap,       // block map: alloc and set-up, pieces, tables
  kGmClientMapFar,    // far scenery and its background effect
  kGmClientDeco,      // decorations
  kGmClientWater,     // water surface
  kGmClientLayers,    // placement layers
  kGmClientHud,       // HUD and cockpit
  kGmClientGameOver,  // game-over manager
  kGmClientPause,     // pause menu (stages 28 and above)
  kGmClientRing,      // ring model
  kGmClientPostFx,    // post-effect texture
  kGmClientStartMsg,  // start message
  kGmClientStageObj,  // pending stage object
  kGmClientCount
};

// start: begin (load sequence); ready: 1 when built; release: begin the
// release (unload sequence); released: 1 when released. Null: nothing, or 1.
struct GM_STAGE_CLIENT {
  void (*start)();
  int (*ready)();
  void (*release)();
  int (*released)();
};

void gmStageClientSet(GM_STAGE_CLIENT_ID id, const GM_STAGE_CLIENT& client);
void gmStageClientsReset();
void gmStageClientStart(GM_STAGE_CLIENT_ID id);
int gmStageClientReady(GM_STAGE_CLIENT_ID id);
void gmStageClientRelease(GM_STAGE_CLIENT_ID id);
int gmStageClientReleased(GM_STAGE_CLIENT_ID id);

// The stage the loaded resources belong to: set by gmLoadStart, read by the
// resource sequence, the registry and the effect banks.
extern int32_t gmResStage;

// The stage's water level (0xFFFF: no water) and standard object depth, kept
// by the water and depth-layer code. Defaults 0xFFFF and 0.
inline constexpr int32_t kGmNoWater = 0xFFFF;
extern int32_t gmStageWaterLevel;
extern float gmStageObjectDepth;
