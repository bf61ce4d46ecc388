// The zone 3 boss (stage 11): a machine of four parts (base 747, body 746,
// core 745, cap 744) standing over a pit that fills with sand blocks. One
// invisible controller (type 438), an arena group of those four children,
// runs the fight as a table of 42 numbered states {enter, update}; it also
// owns the drop grid (777) that receives the blocks and the sand gate (781)
// that closes behind the players.
//
// The controller's loop is the zone 1 boss's with one difference: while the
// controller's flag 0x4 (attack timing chosen) is set, a state change keeps
// the frame counter, so the states of one attack see the count of the
// choice that started it. Orders to a child that is absent are skipped; its
// done word in the view is 1, as in zone 1.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossArena.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/parts/gmBossPart.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;

inline constexpr uint16_t kGmBossZone3ArenaType = 438;
inline constexpr uint16_t kGmBossZone3CapType = 744;
inline constexpr uint16_t kGmBossZone3CoreType = 745;
inline constexpr uint16_t kGmBossZone3BodyType = 746;
inline constexpr uint16_t kGmBossZone3BaseType = 747;
inline constexpr uint16_t kGmBossZone3GridType = 777;
inline constexpr uint16_t kGmBossZone3BlockType = 778;
inline constexpr uint16_t kGmBossZone3SpikeType = 779;
inline constexpr uint16_t kGmBossZone3ShardType = 780;
inline constexpr uint16_t kGmBossZone3GateType = 781;
inline constexpr uint16_t kGmBossZone3BackdropType = 782;

inline constexpr int32_t kGmBossZone3States = 42;
inline constexpr int32_t kGmBossZone3Children = 4;

// Children by index (the spawn list's order).
inline constexpr int32_t kZ3Base = 0;
inline constexpr int32_t kZ3Body = 1;
inline constexpr int32_t kZ3Core = 2;
inline constexpr int32_t kZ3Cap = 3;

// The controller's flags (its status word, general word 0).
inline constexpr uint32_t kGmBossZone3FollowCap = 0x1;   // camera target offset follows the cap
inline constexpr uint32_t kGmBossZone3SinkArmed = 0x2;   // the sink line kills
inline constexpr uint32_t kGmBossZone3Timed = 0x4;       // attack timing chosen: changes keep the frames
inline constexpr uint32_t kGmBossZone3KeepPlain = 0x8;   // states 25/26 leave the variant bit clear
inline constexpr uint32_t kGmBossZone3Exempt = 0x100;    // players exempt from the sink check

// The view's event bits.
inline constexpr uint32_t kGmBossZone3EvDamage = 0x1;
inline constexpr uint32_t kGmBossZone3EvTouch = 0x2;
inline constexpr uint32_t kGmBossZone3EvTimed = 0x4;
inline constexpr uint32_t kGmBossZone3EvNoneFalling = 0x10;
inline constexpr uint32_t kGmBossZone3EvShellShut = 0x400;

// Core status bits the controller sets and reads.
inline constexpr uint32_t kGmBossZone3CoreWoken = 0x2;
inline constexpr uint32_t kGmBossZone3CoreAnySide = 0x4;
inline constexpr uint32_t kGmBossZone3CoreShell = 0x10;
inline constexpr uint32_t kGmBossZone3CoreOpen = 0x20;
inline constexpr uint32_t kGmBossZone3CoreSuper = 0x80;
inline constexpr uint32_t kGmBossZone3CoreFinish = 0x400;
inline constexpr uint32_t kGmBossZone3CoreShut = 0x10000000;
// Base and body status bits.
inline constexpr uint32_t kGmBossZone3Finish = 0x1;   // finish the current rise or pound
inline constexpr uint32_t kGmBossZone3Variant = 0x2;  // variant motions
inline constexpr uint32_t kGmBossZone3OneStep = 0x4;  // base: one pose step only; body: left hand
inline constexpr uint32_t kGmBossZone3BaseMatAnim = 0x10;
inline constexpr uint32_t kGmBossZone3BodyLastKind4 = 0x8;
inline constexpr uint32_t kGmBossZone3BodyKind4 = 0x10;

// The view of one frame.
struct GM_BOSS_ZONE3_VIEW {
  int32_t hitsLeft;
  int32_t attackKind;
  int32_t state;
  int32_t frames;
  float cx, cy, cz;
  float px, py, pz;
  int32_t done[kGmBossZone3Children];
  uint32_t events;
  int32_t basePose;
  int32_t columnPose;
  int32_t waitFrames;
};

using GM_BOSS_ZONE3_ENTER = void (*)(GM_OBJ_WORK* ctrl);
using GM_BOSS_ZONE3_UPDATE = int32_t (*)(const GM_BOSS_ZONE3_VIEW* view);

// One state: enter (null: nothing) and update (null: stays).
struct GM_BOSS_ZONE3_STATE {
  GM_BOSS_ZONE3_ENTER enter;
  GM_BOSS_ZONE3_UPDATE update;
};

struct GM_BOSS_ZONE3_WORK {
  GM_BOSS_ARENA_GROUP group;
  int32_t hitsLeft;
  int32_t attackKind;  // 0-3 first phase, 4-6 final phase
  int32_t state;
  int32_t frames;
  int32_t targetPlayer;
  int32_t attacksSinceTouch;
  int32_t waitFrames;
  const GM_BOSS_ZONE3_STATE* table;
  int32_t count;
  uint32_t tintLevel;
  int32_t tintStep;
  GM_BOSS_ZONE3_VIEW view;
  GM_OBJ_HANDLE grid;
};
inline GM_BOSS_ZONE3_WORK* gmBossZone3(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS_ZONE3_WORK*>(obj); }

// ---- the parts' works: the fields the controller writes ----

struct GM_BOSS_ZONE3_BASE_WORK {
  GM_BOSS_WORK boss;
  GM_VEC3 anchor;
  int32_t stunFrames;
  int32_t timingA, timingB;
  int32_t poseStepFrames;
  int32_t swingWait;
  int32_t stompFrames[2];  // extra rise frames, fall frames
  GM_VEC3 stompTarget;
  float stompLift;
  uint16_t stompAngle;
  float stompReach, stompDepth;
  int32_t defeatFrames;
  int32_t pose;
  int32_t targetPose;
  int32_t nodeEntry;
  int32_t overrideEntry;
  // The part's own steps: the current hook's phase, its counter and timer.
  int32_t phase;
  int32_t counter;
  int32_t timer;
  int32_t lastFrame;  // the rise's last motion frame seen (its effects fire once)
};
struct GM_BOSS_ZONE3_BODY_WORK {
  GM_BOSS_WORK boss;
  GM_VEC3 anchor;
  int32_t stunFrames;
  int32_t riseFrames;
  int32_t swingFrames;
  int32_t finalTimings[3];
  int32_t defeatFrames;
  float reachPoint;
  float drop;
  float reachDepth;
  GM_VEC3 handPoint;
  GM_BOSS_WHITEOUT whiteout;
  int32_t nodeEntry[3];  // nodes 55, 64, 76
  int32_t phase;
  int32_t counter;
  int32_t timer;
  int32_t dropCount;   // frames left of the drop toward the reach point or back
  int32_t dropDir;     // 1 toward the reach point, -1 back, 0 none
  int32_t trailsMade;  // trails the last swing started (a refused one is skipped)
};
struct GM_BOSS_ZONE3_CORE_WORK {
  GM_BOSS_WORK boss;
  int32_t nodeEntry[3];  // nodes 11 (the cap's seat), 10, 27
  GM_MODEL shell;        // the shell over the core (model 19)
  int32_t shellMotion;   // 7 open, 8 closed
  int32_t shellBuilt;    // the shell's model was copied
  int32_t timer;
};
struct GM_BOSS_ZONE3_CAP_WORK {
  GM_BOSS_WORK boss;
  int32_t nodeEntry;
  int32_t overrideEntry;
  int32_t timing;
};

// The drop grid (777): eight columns of 48 into which blocks fall. A column
// holds handles of its blocks, lowest first, so a block that ended by any
// path reads as none.
inline constexpr int32_t kGmBossZone3Columns = 8;
inline constexpr int32_t kGmBossZone3ColumnMax = 32;
inline constexpr uint32_t kGmBossZone3GridRun = 0x1;
struct GM_BOSS_ZONE3_COLUMN {
  GM_OBJ_HANDLE blocks[kGmBossZone3ColumnMax];
  int32_t count;
};
struct GM_BOSS_ZONE3_GRID_WORK {
  GM_STAGE_OBJ_WORK so;
  int32_t wavesLeft;
  float floorLine;
  int32_t landingCountdown;
  int32_t waveTimer;
  int32_t extraWait;
  int32_t blocksPerWave;
  int32_t stagger;
  int32_t highLimit, highColumns;
  int32_t mixLevel;
  GM_BOSS_ZONE3_COLUMN columns[kGmBossZone3Columns];
};
inline GM_BOSS_ZONE3_GRID_WORK* gmBossZone3Grid(GM_OBJ_WORK* obj) {
  return reinterpret_cast<GM_BOSS_ZONE3_GRID_WORK*>(obj);
}

// The tuning block (fixed data); the values the fight reads.
struct GM_BOSS_ZONE3_PARAMS {
  float coreZ;            // -140
  float baseZ;            // -350
  float firstZoom;        // 1.2 (bounds at +-1.2 x 191)
  float climbZoom;        // 1.5
  int32_t unread0;        // 60
  float unread1, unread2;  // 1.0, 1.5
  int16_t coreCube, coreContactW, coreContactY, coreUnused;  // 64, 16, -4, 0
  float bodyReach;        // -80
  int16_t baseBoxW, baseBoxH;  // 96, 96
  int32_t baseAttackH;    // 500
  float stompReach;       // 96
  float openShow, openDescent;  // 128, 320
  int32_t openFrames;     // 120
  float openStart;        // 60
  int32_t unread3;        // 60
  float third;            // 64
  int32_t thirdFrames;    // 60
  float fourth;           // 200
  int32_t fourthFrames;   // 180
  float baseRestY;        // 150
  int32_t unread4;        // -200
  int32_t limit25[3];     // 150, 120, 90
  int32_t finalWait;      // 180 (W)
  int32_t limit32;        // 30
  int32_t rise25, firstRise25;  // 120, 15
  int32_t unread5[2];     // -8, -2
  int32_t bottomBound;    // -270
  int32_t unread6;        // 500
  int32_t poseFrames;     // 10
  int32_t limit24;        // 240
  int32_t unread7;        // 120
  int32_t topLine;        // -30
  int32_t swingFrames[3];  // 30, 30, 30
  float climbShift;       // 320
  float raisedBaseX, dropInStart;  // 200, -800
  int32_t dropInFrames;   // 20
  float raisedLine;       // -2240
  float kind5Y, kind6Y;   // 100, 100
  float raisedBaseZ, kind5Z, kind6Z;  // -140, -500, 500
  int32_t stompHolds[3];  // 10, 20, 10
  float stompLift;        // -480
  int32_t transitionRise, transitionFirst;  // 90, 48
  int32_t stunFrames;     // 180
  int32_t defeatFrames;   // 120
  float liftDistance;     // 512
  int32_t liftFrames;     // 180
  float exitX, exitY;     // 1152, 512
  int32_t exitFrames;     // 300
  uint8_t tint[4];        // 255, 100, 130, 150
  int32_t tintStart;      // -1792
};
extern const GM_BOSS_ZONE3_PARAMS gmBossZone3Params;

// ---- objects ----
GM_OBJ_WORK* gmBossZone3ArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone3GateCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBossZone3ArenaMain(GM_OBJ_WORK* ctrl);
void gmBossZone3ArenaDraw(GM_OBJ_WORK* ctrl);
// The cap (744): ten part states of idle, look and effect motions.
GM_OBJ_WORK* gmBossZone3CapCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone3GridCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBossZone3GridStep(GM_OBJ_WORK* grid);
// A sand block (778; parameter: kind 0 plain, 1 spike, 2 bomb) and its
// waiting time once dropped.
GM_OBJ_WORK* gmBossZone3BlockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBossZone3BlockStart(GM_OBJ_WORK* block, int32_t delay);
// True while another block rests on the block.
bool gmBossZone3BlockCovered(GM_OBJ_WORK* block);
// The spike (779) of a spike block (its parent).
GM_OBJ_WORK* gmBossZone3SpikeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Blocks in column c of the grid that still live (a block that ended by any
// path is not counted).
int32_t gmBossZone3ColumnLength(GM_OBJ_WORK* grid, int32_t c);

// Draw callback of objects that draw under the object system's current
// camera: the camera command on the model's draw layer, then gmObjDraw.
void gmGmkDrawWithCamera(GM_OBJ_WORK* obj);

// ---- the controller ----
// One loop step: the current state's update; a different index inside the
// table becomes the state (frames 0 unless keepFrames), then its enter. An
// index outside the table stays, with one debug line.
void gmBossZone3LoopStep(GM_OBJ_WORK* ctrl, GM_BOSS_ZONE3_WORK* w, int keepFrames);
void gmBossZone3BuildView(GM_OBJ_WORK* ctrl, GM_BOSS_ZONE3_VIEW* view);
extern const GM_BOSS_ZONE3_STATE gmBossZone3StateTable[kGmBossZone3States];

void gmBossZone3SinkCheck(GM_OBJ_WORK* ctrl);
void gmBossZone3GridFloorFollow(GM_OBJ_WORK* ctrl);
void gmBossZone3FollowCameraLimits(GM_OBJ_WORK* ctrl);
void gmBossZone3ShiftArena(GM_OBJ_WORK* ctrl, float dy);
void gmBossZone3ViewOffset(GM_OBJ_WORK* ctrl);
// The grid floor for a base y and a controller y: trunc(d) / 48 x 48 +
// trunc(controller y) mod 48, d = min(base y - 30, controller y).
float gmBossZone3FloorFor(float baseY, float ctrlY);
int32_t gmBossZone3ColumnPose(float playerX, int32_t kind, int32_t basePose, float ctrlX);
// The next attack kind; draws gmRand once, first, always.
int32_t gmBossZone3PickAttack(const GM_BOSS_ZONE3_VIEW* view);
// State 24's final-phase wait for n attacks since touch and a draw r.
int32_t gmBossZone3WaitFor(int32_t n, int32_t r);
void gmBossZone3UpdateTint(GM_OBJ_WORK* ctrl);
void gmBossZone3DrawTint(GM_OBJ_WORK* ctrl);
// A tint channel c at level a for the upper (1) or lower (0) edge.
uint8_t gmBossZone3TintChannel(uint8_t c, uint32_t a, int upper);

// Children (null when absent) and their part blocks.
GM_OBJ_WORK* gmBossZone3Child(GM_OBJ_WORK* ctrl, int32_t i);
GM_BOSS_ZONE3_BASE_WORK* gmBossZone3BaseOf(GM_OBJ_WORK* ctrl);
GM_BOSS_ZONE3_BODY_WORK* gmBossZone3BodyOf(GM_OBJ_WORK* ctrl);
GM_BOSS_ZONE3_CORE_WORK* gmBossZone3CoreOf(GM_OBJ_WORK* ctrl);
GM_BOSS_ZONE3_CAP_WORK* gmBossZone3CapOf(GM_OBJ_WORK* ctrl);
GM_OBJ_WORK* gmBossZone3GridOf(GM_OBJ_WORK* ctrl);

// ---- the states' enters and the arena poses ----
void gmBossZone3Enter(GM_OBJ_WORK* ctrl, int32_t state);
void gmBossZone3PoseRest(GM_OBJ_WORK* ctrl);
void gmBossZone3PoseArmed(GM_OBJ_WORK* ctrl);
void gmBossZone3PoseRaised(GM_OBJ_WORK* ctrl);
void gmBossZone3PoseRaisedKeepTurn(GM_OBJ_WORK* ctrl);
// The box callbacks of the parts: the core struck (its defence box), the
// base struck, and the contact of the base's and the body's attack boxes.
void gmBossZone3CoreStruck(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBossZone3BaseStruck(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBossZone3PartContact(GM_HIT_BOX* box, GM_HIT_BOX* other);
// The core (745) with its shell, five shards (780) and the backdrop (782);
// the body (746); the base (747).
GM_OBJ_WORK* gmBossZone3CoreCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone3ShardCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone3BackdropCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone3BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone3BaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The shell counts as open only while it plays motion 8 below frame 10 or
// motion 7 above it.
bool gmBossZone3ShellOpen(int32_t motion, float frame);
// The frame of a material animation run from a frame counter: counter
// modulo the length, 0 when the length is not above 0.
float gmBossZone3MatFrame(uint32_t counter, float first, float last);
// The stomp's shake and pad strength by the base's y angle.
void gmBossZone3StompShake(uint16_t angle, float* shake, uint16_t* strength);

// Shared steps of the base and the body: a motion row (motion, loop,
// speed, blend, blend step) and an effect row (effect, offset, origin 0 the
// part's position, 1 the anchor's x and y with the part's z).
struct GM_BOSS_ZONE3_ROW {
  uint16_t motion;
  uint8_t loop;
  uint8_t blend;
  float speed;
  float step;
};
struct GM_BOSS_ZONE3_FX_ROW {
  int32_t effect;
  float x, y, z;
  int32_t origin;
};
// A part of the boss placed by the layout: never culled, off gravity, with
// model `model` of the boss set and the motion list of the same index.
GM_OBJ_WORK* gmBossZone3PartCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, uint16_t priority,
                                   uint32_t dispFlags, int32_t model);
void gmBossZone3PlayRow(GM_OBJ_WORK* part, const GM_BOSS_ZONE3_ROW& row);
struct GM_EFF_WORK* gmBossZone3EffectRow(GM_OBJ_WORK* part, const GM_VEC3& anchor, const GM_BOSS_ZONE3_FX_ROW& row);
// A flying piece (the blocks' shards, the body's entrance pieces): an effect
// with model `model` of the boss set (none when the set has no such model)
// whose model matrix, upright at first, turns by one random tilt
// (gmBossRandomTilt) every frame it runs; its main callback is the turn.
struct GM_EFF_WORK* gmBossZone3PieceCreate(int32_t model);
void gmBossZone3PieceSpin(GM_OBJ_WORK* piece);
// The material animation frame of a part from the stage's frame counter.
void gmBossZone3MatFromCounter(GM_OBJ_WORK* part);

// The boxes of the core (flag: any side), base and body (strong flag).
void gmBossZone3CoreSetBoxes(GM_OBJ_WORK* core, int flag);
void gmBossZone3BaseSetBoxes(GM_OBJ_WORK* base, int strong);
void gmBossZone3BodySetBoxes(int32_t kind, GM_OBJ_WORK* body, int strong);
// The grid's wave settings for hits left h; highLimit as the caller finds.
void gmBossZone3GridLevel(GM_OBJ_WORK* ctrl, int32_t h, int32_t highLimit);
