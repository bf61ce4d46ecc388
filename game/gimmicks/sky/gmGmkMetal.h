// The metal unit (type 785): the large flying machine of the sky stages
// (12 and 15) that keeps pace with the tornado far behind the play plane.
// It carries eight robot units in its bays and a rider figure on its back,
// and is driven by invisible trigger objects placed along the course: each
// runs one command on the machine (enter, fly out, hover, bomb, shot, robot
// units, escort, leave) when the view, or the machine itself, reaches it.
// The machine is made on demand by the first trigger that needs it and
// lives until the act ends.
//
// This header is the machine's record and the entry points the attacks
// (gmGmkMetalAttack.h) share with it.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjDamageFlash.h"

struct GM_EVT_REC;
struct GM_EFF_WORK;

// ---- type ids ----
inline constexpr uint16_t kGmGmkMetalType = 785;
inline constexpr uint16_t kGmGmkMetalTrigEnterType = 568;
inline constexpr uint16_t kGmGmkMetalTrigAdvanceType = 569;
inline constexpr uint16_t kGmGmkMetalTrigHoverType = 617;
inline constexpr uint16_t kGmGmkMetalTrigBombType = 618;
inline constexpr uint16_t kGmGmkMetalTrigShotType = 619;
inline constexpr uint16_t kGmGmkMetalTrigUnitsType = 620;
inline constexpr uint16_t kGmGmkMetalTrigEscortType = 621;
inline constexpr uint16_t kGmGmkMetalTrigLeaveType = 705;
inline constexpr uint16_t kGmGmkMetalEndPointType = 638;

// ---- resources ----
// The machine set (textures in the next slot), its motions and material
// animations; the rider figure's set (textures next) and its motions.
inline constexpr int32_t kGmGmkMetalModelSlot = kGmSlotGmkMetal;
inline constexpr int32_t kGmGmkMetalMotionSlot = kGmSlotGmkMetal + 2;
inline constexpr int32_t kGmGmkMetalMatSlot = kGmSlotGmkMetal + 3;
inline constexpr int32_t kGmGmkMetalFigureSlot = kGmSlotRival;
inline constexpr int32_t kGmGmkMetalFigureMotionSlot = kGmSlotRival + 2;
// Models of the machine set: 0 the machine, 1 a carried unit.
inline constexpr int32_t kGmGmkMetalModelMachine = 0;
inline constexpr int32_t kGmGmkMetalModelUnit = 1;
// The zone row of the machine's zone effects.
inline constexpr int32_t kGmGmkMetalZoneRow = 3;

// ---- phases (GM_GMK_METAL::phase) ----
enum GM_METAL_PHASE : int32_t {
  kGmMetalHidden = 0,
  kGmMetalIdle = 1,
  kGmMetalEntering = 2,
  kGmMetalAdvancing = 3,  // flying across and out
  kGmMetalHovering = 4,
  kGmMetalShotAim = 6,    // motion 1 before the shot leaves
  kGmMetalShotFire = 7,   // motion 2 after it
  kGmMetalBeaten = 11,    // beaten or leaving
  kGmMetalActEnd = 12,
};

// ---- trigger commands (GM_GMK_METAL_TRIG::command) ----
enum GM_METAL_COMMAND : int32_t {
  kGmMetalCmdEnter = 0,
  kGmMetalCmdAdvance,
  kGmMetalCmdHover,
  kGmMetalCmdBomb,
  kGmMetalCmdShot,
  kGmMetalCmdUnits,
  kGmMetalCmdEscort,
  kGmMetalCmdLeave,
  kGmMetalCommands,
};

// Record flags of the command triggers, kept in the machine's first general
// word: enter from / leave toward the left; enter with motion 7.
inline constexpr uint32_t kGmMetalFromLeft = 0x1;
inline constexpr uint32_t kGmMetalEnterMotion7 = 0x2;

// ---- machine motions ----
enum : int32_t {
  kGmMetalMotionIdle = 0,
  kGmMetalMotionShotAim = 1,
  kGmMetalMotionShotFire = 2,
  kGmMetalMotionUnitsOut = 4,  // the carried units open (their own motion too)
  kGmMetalMotionUnitsBack = 5,
  kGmMetalMotionHover = 6,
  kGmMetalMotionEnterSwoop = 7,
  kGmMetalMotionEnter = 8,
  kGmMetalMotionAdvance = 9,
  kGmMetalMotionHit = 10,
  kGmMetalMotionBeaten = 11,
  kGmMetalMotionTurn = 12,
  kGmMetalMotionFinish = 13,
};
// Carried units' rest motion.
inline constexpr int32_t kGmMetalUnitMotionRest = 3;
// Rider figure motions.
enum : int32_t {
  kGmMetalFigureRest = 3,
  kGmMetalFigureLook = 88,
  kGmMetalFigureHit = 89,
  kGmMetalFigureIdle = 90,
  kGmMetalFigureEnter = 91,
  kGmMetalFigureWave = 92,
};
// The blend speed of the machine's motion changes.
inline constexpr float kGmMetalBlend = 0.0625f;

// ---- node matrices ----
inline constexpr int32_t kGmMetalNodeCount = 34;
// The model nodes behind the 34 matrices, in matrix order.
inline constexpr int32_t kGmMetalNodes[kGmMetalNodeCount] = {59, 18, 65, 64, 66, 60, 61, 63, 62, 55, 57, 56,
                                                             58, 68, 67, 41, 39, 40, 38, 36, 37, 34, 35, 47,
                                                             49, 48, 45, 46, 44, 51, 53, 50, 52, 54};
// Matrix roles: the figure's seat, the robot-unit mounts (three from 2), the
// four bomb bays (from 9), the shot port, the carried units (eight from 15)
// and the thrusters (six from 23).
inline constexpr int32_t kGmMetalMatFigure = 0;
inline constexpr int32_t kGmMetalMatMount = 2;
inline constexpr int32_t kGmMetalMatBay = 9;
inline constexpr int32_t kGmMetalMatShotPort = 13;
inline constexpr int32_t kGmMetalMatUnit = 15;
inline constexpr int32_t kGmMetalMatThruster = 23;

inline constexpr int32_t kGmMetalUnits = 8;
inline constexpr int32_t kGmMetalEscorts = 4;
inline constexpr int32_t kGmMetalThrusters = 6;
inline constexpr int32_t kGmMetalHitPoints = 8;
// The thrusters' scale at rest and while the machine flies in or out.
inline constexpr float kGmMetalThrusterRest = 0.75f;
inline constexpr float kGmMetalThrusterBoost = 1.15f;
// The machine's rest place: this far right of the view centre.
inline constexpr float kGmMetalRestRight = 117.0f;
// The machine's resting x angle (tilted slightly back).
inline constexpr uint16_t kGmMetalRestTilt = 0xF800;

struct GM_GMK_METAL;
using GM_METAL_FUNC = void (*)(GM_GMK_METAL* w);
using GM_METAL_UNIT_FUNC = void (*)(GM_GMK_METAL* w, int32_t unit);

// A carried robot unit: its model, drawn at its node matrix, with a motion
// of its own.
struct GM_METAL_UNIT {
  GM_MODEL model;
  uint32_t dispFlags;  // its draw flags (loop, motion ended)
  int32_t counter;
  GM_METAL_UNIT_FUNC state;  // null: none
  int32_t node;              // its node matrix, kGmMetalMatUnit + i
};

// The sway: a move of amplitude x (sin b - sin a) over n frames on top of
// the steady speed of 1 a frame; with tilt the x angle and the thrusters
// follow the extra speed.
struct GM_METAL_SWAY {
  uint16_t start;  // a
  uint16_t span;   // b - a, 16-bit
  int32_t step;    // k, 0..n; past n the sway is over
  int32_t steps;   // n; 0: no sway
  float ampX, ampY;
  int32_t tilt;
  int32_t on;  // 1 while the sway runs
};

struct GM_GMK_METAL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_METAL_UNIT unit[kGmMetalUnits];
  GM_MODEL figure;  // the rider figure, a copy of figure model 0
  uint32_t figureFlags;  // its draw flags (loop, motion ended)
  int32_t figureMotion;  // the figure's motion (-1: none)
  GM_OBJ_HANDLE escort[kGmMetalEscorts];      // the Dawsons around it
  GM_OBJ_HANDLE thruster[kGmMetalThrusters];  // zone effect 13
  int32_t phase;  // GM_METAL_PHASE
  GM_METAL_SWAY sway;
  GM_OBJ_FLASH flash;
  float flashRest;  // the strength of the resting tint, 0.35
  int32_t hitPoints;
  // From the end point (638): the x the machine must pass before it turns
  // to leave (0: not set), the end point and the frames to it.
  float leaveX;
  float endX, endY;
  int32_t endTime;
  GM_METAL_FUNC state;  // null: none
  int32_t counter;
  int32_t half;         // the enter swoop's half length
  float restX;          // where the enter ends
  int32_t motion;       // the machine motion last set (-1: none)
  QX_MATRIX node[kGmMetalNodeCount];  // kept by the model's node hook
  int32_t nodesKept;                  // 1 once the hook has run
};

// The command triggers: a placed object with its relative flag (1: the
// threshold follows the machine) and command; the first general word holds
// the threshold offset.
struct GM_GMK_METAL_TRIG {
  GM_STAGE_OBJ_WORK so;
  int32_t relative;
  int32_t command;  // GM_METAL_COMMAND
};

// A trigger record's layout bytes, 0 without a record: p6 (i = 0) and p7
// (i = 1) are signed, p8 is unsigned.
int32_t gmGmkMetalRecSigned(const GM_EVT_REC* rec, int i);
int32_t gmGmkMetalRecP8(const GM_EVT_REC* rec);

// 1 when the machine is in one of `phases` (the commands' ignore lists).
inline bool gmGmkMetalPhaseIn(const GM_GMK_METAL* w, std::initializer_list<int32_t> phases) {
  for (int32_t p : phases)
    if (w->phase == p) return true;
  return false;
}

// ---- resources ----
// The stage-12 set-up: the machine set (slots 2227/2228, build flags 3) and
// the figure set (2231/2232, build flags 12, mode word 12).
void gmGmkMetalBuild();
// The stage-12 exit: both sets queued for release.
void gmGmkMetalRelease();

// ---- the machine ----
// The live machine, spawned hidden (type 785 at (0, 0), flags 1) when none
// lives; null when none could be made.
GM_GMK_METAL* gmGmkMetalGet();
// The live machine or null, spawning nothing.
GM_GMK_METAL* gmGmkMetalFind();
GM_OBJ_WORK* gmGmkMetalCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkMetalMain(GM_OBJ_WORK* obj);
void gmGmkMetalDraw(GM_OBJ_WORK* obj);
// Back to hidden: not drawn, no move step, speeds 0, sway cleared, phase 0,
// no state, the escorts released.
void gmGmkMetalReset(GM_GMK_METAL* w);
// Phase 1: motion 0 looping, steady speed (1, 0, 0), thrusters at rest.
void gmGmkMetalIdle(GM_GMK_METAL* w);
// The act end (from phase 11 only): flags, giant ring, then the players'
// event lock after 300 frames and the act cleared 180 frames later.
void gmGmkMetalClear(GM_GMK_METAL* w);
// The leave's last step: motion 13, the blast, the shake and the rumble.
void gmGmkMetalFinish(GM_GMK_METAL* w);

// ---- sway ----
void gmGmkMetalSwaySet(GM_GMK_METAL* w, uint16_t a, uint16_t b, int32_t n, float ampX, float ampY, int32_t tilt);
void gmGmkMetalSwayStep(GM_GMK_METAL* w);

// ---- motions ----
// Machine motion m blended in at `blend`, frame speed `speed`; with loop it
// loops. Nothing without a model.
void gmGmkMetalSetMotion(GM_GMK_METAL* w, int32_t motion, float blend, float speed, bool loop);
// 1 once the machine's motion has ended (a machine without a model: 1).
int32_t gmGmkMetalMotionEnded(const GM_GMK_METAL* w);
// The frame length of machine motion m (0 without it).
float gmGmkMetalMotionLength(const GM_GMK_METAL* w, int32_t motion);
// The figure's motion m, blended in at `blend` (0: at once); the figure
// goes back to its idle motion once a motion ends.
void gmGmkMetalFigureMotion(GM_GMK_METAL* w, int32_t motion, float blend);
// Carried unit i's motion m from its start (not looping).
void gmGmkMetalUnitMotion(GM_GMK_METAL* w, int32_t i, int32_t motion);
// 1 once carried unit i's motion has ended.
int32_t gmGmkMetalUnitMotionEnded(const GM_GMK_METAL* w, int32_t i);
// Every thruster's scale.
void gmGmkMetalThrusterScale(GM_GMK_METAL* w, float scale);

// ---- node matrices and effects on them ----
// The model's node hook (run by its draw on the game thread, after the
// motion step): keeps the 34 node matrices in world space.
void gmGmkMetalNodeMatrices(KY_MOTION* motion, QX_OBJECT* object, void* arg);
// Node matrix i's translation with y negated (game axes).
GM_VEC3 gmGmkMetalNodePos(const GM_GMK_METAL* w, int32_t i);
// The draw of effects that sit on a machine node (the index in the
// effect's second general word): placed at the node's translation (y
// negated), turned by its rotation without scale, hidden with the machine.
void gmGmkMetalEffFollow(GM_OBJ_WORK* eff);
// Zone effect `column` of the machine's row, attached to the machine and
// drawn at node matrix `node` (gmGmkMetalEffFollow); null when not made.
GM_EFF_WORK* gmGmkMetalNodeEffect(GM_GMK_METAL* w, int32_t column, int32_t node);

// ---- triggers ----
GM_OBJ_WORK* gmGmkMetalTrigEnterCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalTrigAdvanceCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalTrigHoverCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalTrigBombCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalTrigShotCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalTrigUnitsCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalTrigEscortCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalTrigLeaveCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkMetalEndPointCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The triggers' second main: once the threshold passes the trigger's x the
// command runs and the trigger is released.
void gmGmkMetalTrigMain(GM_OBJ_WORK* obj);

// The movement commands (machine, trigger); each ignores the phases it
// does not run in.
void gmGmkMetalCmdEnter(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
void gmGmkMetalCmdAdvance(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
void gmGmkMetalCmdHover(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
void gmGmkMetalCmdLeave(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
