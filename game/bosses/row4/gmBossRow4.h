// The boss of mid-stage row 4: a walking machine that rises out of the arena
// floor, fought in its own boss act and last in the final zone. Namespace
// gm::row4 keeps it apart from the final boss of stage 17 (final/), whose
// names it would otherwise share.
//
// The stage object (type 55) holds the hit points and the fight flags, the
// word through which every object of the fight signals the others; it spawns
// the body (352) and the core (353), runs the arena sequence and zooms the
// camera. The body is a numbered state machine (states 0 to 11, an enter and
// a leave table in gmBossRow4States.cpp) whose steps are stored in its step
// field; its motions, hit layouts and action choice are tables
// (gmBossRow4Data.cpp). The core carries no behaviour of its own: it follows
// the body and places the body's boxes. The floor prop (367) is the lid the
// body rises through.
//
// Every link between these objects is a handle.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"

struct GM_EVT_REC;
struct GM_EFF_WORK;
struct GM_PLY_WORK;
struct GS_SND_CUE;

namespace gm::row4 {

inline constexpr uint16_t kStageType = 55;
inline constexpr uint16_t kBodyType = 352;
inline constexpr uint16_t kCoreType = 353;
inline constexpr uint16_t kArmType = 354;
inline constexpr uint16_t kTurretType = 355;
inline constexpr uint16_t kBoarderType = 356;
inline constexpr uint16_t kFloorType = 366;
inline constexpr uint16_t kPropType = 367;
inline constexpr int32_t kRow = 4;

// Resource slots: the motion banks of the body, the boarding figure and the
// arms, the texture animations of the prop and of the three floor kinds.
inline constexpr int32_t kBodyMotionSlot = 1854;
inline constexpr int32_t kBoarderMotionSlot = 1855;
inline constexpr int32_t kArmMotionSlot = 1856;
inline constexpr int32_t kPropTexAnimSlot = 1857;
inline constexpr int32_t kFloorTexAnimSlot = 1858;  // kinds 0 to 2: 1858 to 1860
inline constexpr int32_t kLastSlot = 1860;
inline constexpr int32_t kStartHitPoints = 33;

// Fight flags (the stage object's signal word).
inline constexpr uint32_t kFfLinked = 0x1;
inline constexpr uint32_t kFfDropBody = 0x2;
inline constexpr uint32_t kFfBelow18 = 0x4;
inline constexpr uint32_t kFfPhaseTwo = 0x8;
inline constexpr uint32_t kFfCamSaved = 0x10;
inline constexpr uint32_t kFfAlarm = 0x20;
inline constexpr uint32_t kFfZoom = 0x40;
inline constexpr uint32_t kFfBoarded = 0x80000;
inline constexpr uint32_t kFfIntroCam = 0x100000;
inline constexpr uint32_t kFfAtStart = 0x200000;
inline constexpr uint32_t kFfTrigger = 0x400000;
inline constexpr uint32_t kFfGrounded = 0x800000;
inline constexpr uint32_t kFfPropGone = 0x1000000;
inline constexpr uint32_t kFfRoared = 0x2000000;
inline constexpr uint32_t kFfLastStand = 0x4000000;
inline constexpr uint32_t kFfBeaten = 0x8000000;
inline constexpr uint32_t kFfBodyLeft = 0x10000000;
inline constexpr uint32_t kFfCrashEnded = 0x20000000;
inline constexpr uint32_t kFfLastStandOver = 0x40000000;
inline constexpr uint32_t kFfWhiteDone = 0x80000000u;

// Body flags.
inline constexpr uint32_t kBfArmour = 0x1;
inline constexpr uint32_t kBfAiming = 0x2;
inline constexpr uint32_t kBfArm0Thrown = 0x4;
inline constexpr uint32_t kBfArm1Thrown = 0x8;
inline constexpr uint32_t kBfPoseOverride = 0x10;
inline constexpr uint32_t kBfLockout = 0x20;
inline constexpr uint32_t kBfPoseRun = 0x40;
inline constexpr uint32_t kBfHitOnce = 0x80;
inline constexpr uint32_t kBfArmStrike = 0x100;
inline constexpr uint32_t kBfTurretHold = 0x200;
inline constexpr uint32_t kBfTurretSpawned = 0x400;
inline constexpr uint32_t kBfEngineOn = 0x800;
inline constexpr uint32_t kBfEngineWanted = 0x1000;
inline constexpr uint32_t kBfNoTarget = 0x2000;
inline constexpr uint32_t kBfJumpDust = 0x4000;
inline constexpr uint32_t kBfLandDust = 0x8000;
inline constexpr uint32_t kBfKillable = 0x10000;
inline constexpr uint32_t kBfNoSteps = 0x20000;
inline constexpr uint32_t kBfPartsLoose = 0x40000;
inline constexpr uint32_t kBfFalling = 0x80000;
inline constexpr uint32_t kBfCharge = 0x100000;
inline constexpr uint32_t kBfLanded = 0x200000;
inline constexpr uint32_t kBfKillingBlow = 0x400000;
inline constexpr uint32_t kBfHitAgain = 0x800000;
inline constexpr uint32_t kBfBoarded = 0x1000000;
inline constexpr uint32_t kBfArm1Back = 0x2000000;
inline constexpr uint32_t kBfArm0Back = 0x4000000;
inline constexpr uint32_t kBfLaunchArm1 = 0x8000000;
inline constexpr uint32_t kBfLaunchArm0 = 0x10000000;
inline constexpr uint32_t kBfRecallArms = 0x60000000;
inline constexpr uint32_t kBfFlashNow = 0x80000000u;

// The placed-object flag that keeps the body (and the core) from being a
// homing target.
inline constexpr uint32_t kNoTargetStageFlag = 0x8000;

// A debris or explosion emitter (eleven words).
struct GM_BOSS_FINAL_EMITTER {
  GM_OBJ_HANDLE target;
  int32_t kind;  // 0, 1 or 2
  int32_t delay;
  int32_t minDelay, maxDelay;
  float cueRate;
  float cueAcc;
  float xOffset, yOffset;
  float xRange, yRange;
};

struct GM_BOSS_FINAL_STAGE_WORK {
  GM_STAGE_OBJ_WORK so;
  int32_t hitPoints;
  GM_OBJ_FUNC arenaStep;  // null once the sequence has ended
  uint32_t fightFlags;
  int32_t arenaTimer;
  float playerTargetX;
  int16_t savedCamOffset[2];
  int32_t finalMode;  // 1 during the last stand
  GM_BOSS_FINAL_EMITTER debris[2];
  GM_OBJ_HANDLE body;
};

// Box groups: 0 and 1 the extra sets (nodes 11 and 18), 2 the standard set.
inline constexpr int kBoxGroups = 3;

// The node ids of table A, in its stored order, and their slots in the
// index array below.
inline constexpr int kNodeA = 16;
inline constexpr int kNodeB = 32;
enum NodeSlot : int {
  kN2, kN12, kN20, kN26, kN27, kN28, kN3, kN4, kN5, kN11, kN18, kN29, kN7, kN15, kN30, kN31,
};
// Override slots of table B.
enum OverrideSlot : int { kO26, kO27, kO28, kO3, kO4, kO5, kO29, kO25, kO24, kO23, kOverrideSlots };

struct GM_BOSS_FINAL_WORK {
  GM_STAGE_OBJ_WORK so;  // its box set is the standard group (2)
  GM_OBJ_FUNC stepHook;  // the core's per-frame follow; null in the body
  GM_MODEL modelBuf;
  int32_t state;
  int32_t prevState;
  int32_t result;  // -1 entering; 0/1 a wall reaction runs, 2 the recoil
  int32_t action;
  GM_OBJ_HANDLE stage;
  GM_OBJ_FUNC step;
  uint32_t flags;
  int32_t motionRow;
  int32_t timer;
  int32_t hitLockout;
  int32_t actionTimer;
  int32_t recentHit;
  float groundY;
  float xOffset;
  uint32_t boxEnables;  // bit g: box 0 of group g enabled by the layout
  GM_HIT_BOX group[2][3];
  GM_BOSS_NODE_LIST nodeList;
  GM_BOSS_NODE_TABLE nodeA;
  int32_t nodeIndex[kNodeA];  // by NodeSlot: the entry of that node in table A
  GM_VEC3 drawnPos;
  GM_BOSS_NODE_OVERRIDE nodeB;
  int32_t overrideIndex[kOverrideSlots];
  int32_t looseIndex[22];
  QX_MATRIX armChain[2];
  // arm-joint pose blend
  QX_QUATERNION jointNow[3], jointMirror[3];
  int32_t poseBlending, poseHold;
  float poseFrac, poseRate;
  QX_QUATERNION jointFrom[3], jointTo[3];
  int32_t poseSteps;
  QX_QUATERNION lidFrom, lidTo;
  float lidFrac, lidRate;
  GM_OBJ_FLASH flash;
  float footA[2], footB[2];
  int32_t compOn, compRow, compFoot;
  GM_VEC3 drawnPos2;
  float followX, followPrevX;
  int32_t followEntry, followFirst, followFoot;
  int32_t stopBand, stopSeen, stepBand;
  int32_t thumpFoot, thumpDelay, thumpCount;
  int32_t hopFoot;
  GS_SND_CUE* cue;  // the engine's own cue player
  int32_t warnDelay, warnOn;
  float warnInterval;
  // the lead player's recent positions
  int32_t trailIndex, trailSize, trailTarget, trailCount;
  GM_VEC3 trail[11];
  int32_t trailDelay;
  int32_t turnStart, turnDelta;
  float turnFrac;
  float spinFrac, spinRate, spinSpeed;
  int32_t shakeDelay, shakeRow;
  float shakeFrac;
  int32_t riseShake;
  int32_t bounces;
  GM_BOSS_FINAL_EMITTER defeat;
  GM_OBJ_HANDLE self;  // set by the stage object: the body is linked
  GM_OBJ_HANDLE core;
};

inline GM_BOSS_FINAL_STAGE_WORK* gmBossFinalStage(GM_OBJ_WORK* o) {
  return reinterpret_cast<GM_BOSS_FINAL_STAGE_WORK*>(o);
}
inline GM_BOSS_FINAL_WORK* gmBossFinalBody(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_FINAL_WORK*>(o); }

// --- loading (row 4) ---
void gmBossFinalLoad();
void gmBossFinalRelease();
// The model set (null when not loaded) and its model count.
GM_MODEL* gmBossFinalModels();
int32_t gmBossFinalModelCount();

// --- the stage object (type 55) ---
GM_OBJ_WORK* gmBossFinalStageCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The stage object of a body or core (through the body's link), null when
// gone.
GM_OBJ_WORK* gmBossFinalStageOf(GM_OBJ_WORK* body);
// The fight flags of the body's stage object (0 without one), and setting
// bits in them.
uint32_t gmBossFinalFightFlags(GM_OBJ_WORK* body);
void gmBossFinalSetFightFlags(GM_OBJ_WORK* body, uint32_t bits);
// The gimmicks' way in: the trigger line sets bits of the type-55 object.
void gmBossFinalStageSetFlags(GM_OBJ_WORK* stage, uint32_t bits);

// --- the body (type 352) and the core (type 353) ---
GM_OBJ_WORK* gmBossFinalBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossFinalCoreCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBossFinalChangeState(GM_OBJ_WORK* body, int32_t state, int32_t action);
// 1 when a wall reaction started this frame.
int gmBossFinalCheckWall(GM_OBJ_WORK* body);
// The body's core, null when gone.
GM_OBJ_WORK* gmBossFinalCoreOf(GM_OBJ_WORK* body);
// The world matrix entry of a body node in table A (by NodeSlot), null when
// the node is not in the model.
bool gmBossFinalNodePos(GM_OBJ_WORK* body, int slot, GM_VEC3* out);

// The state tables: 12 states, each with an enter and a leave (null: none).
inline constexpr int32_t kStates = 12;
struct GM_BOSS_FINAL_STATE {
  GM_OBJ_FUNC enter;
  uint32_t flags;  // 1 for states 2 to 11; nothing reads it
};
extern GM_BOSS_FINAL_STATE gmBossFinalStateTable[kStates];
extern GM_OBJ_FUNC gmBossFinalLeaveTable[kStates];

// --- motions, hit layouts and action choice ---
struct GM_BOSS_FINAL_MOTION {
  uint16_t motion;
  uint8_t keep;
  uint8_t loop;
  float speed;
  int32_t blend;
  float rate;
  float reserved;
};
struct GM_BOSS_FINAL_HIT_GROUP {
  uint32_t enable;
  int16_t box[3][4];
};
struct GM_BOSS_FINAL_HIT_LAYOUT {
  uint32_t armour;
  uint32_t engine;
  GM_BOSS_FINAL_HIT_GROUP group[kBoxGroups];
};
struct GM_BOSS_FINAL_PICK {
  struct {
    int32_t action;
    float weight;
    int32_t behindExcluded;
  } entry[3];
};
struct GM_BOSS_FINAL_REACTION {
  GM_OBJ_FUNC handler;
  int32_t state;
};
inline constexpr int32_t kMotionRows = 47;
inline constexpr int32_t kHitLayouts = 11;
inline constexpr int32_t kActions = 17;
extern const GM_BOSS_FINAL_MOTION gmBossFinalMotions[kMotionRows];
extern const GM_BOSS_FINAL_HIT_LAYOUT gmBossFinalHitLayouts[kHitLayouts];
extern const int32_t gmBossFinalActionStates[kActions];
extern const GM_BOSS_FINAL_PICK gmBossFinalPickTables[4];
extern const GM_BOSS_FINAL_REACTION gmBossFinalReactions[3];

void gmBossFinalSetMotion(int32_t row, GM_OBJ_WORK* body, int force);
void gmBossFinalSetHitLayout(GM_OBJ_WORK* body, int32_t row);
// Row 1 under fight flag 0x8 (phase two), else row 0.
void gmBossFinalStandingLayout(GM_OBJ_WORK* body);
int32_t gmBossFinalPick(int32_t row, int behind);
// 1 when the lead player stands behind the body.
int gmBossFinalBehind(GM_OBJ_WORK* body);
void gmBossFinalNextAction1(GM_OBJ_WORK* body);
void gmBossFinalNextAction2(GM_OBJ_WORK* body);
// The third flag word's motion-ended bit.
bool gmBossFinalMotionEnded(const GM_OBJ_WORK* body);

// --- damage and contact ---
void gmBossFinalOnContact(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmBossFinalHitLockout(GM_OBJ_WORK* body);
void gmBossFinalDamage(GM_OBJ_WORK* body);
void gmPlyBossRebound(GM_PLY_WORK* player, GM_OBJ_WORK* body);
void gmBossFinalRecoil(GM_OBJ_WORK* body);
// The wall reaction (results 0 and 1).
void gmBossFinalWallStop(GM_OBJ_WORK* body);
// The arm-recall steps of the throw; the recoil and the contact hold the
// turret while one of them runs. Empty until the throw lands.
extern const GM_OBJ_FUNC gmBossFinalRecallSteps[3];
bool gmBossFinalInRecall(GM_OBJ_WORK* body);
// Pad rumble of player 1 (frames -1: until stopped): both motors at `motors`,
// taken over only by a request at least as strong as `strength`; and its stop.
void gmBossFinalRumble(float frames, uint16_t motors, uint16_t strength);
void gmBossFinalRumbleOff();

// --- arena sequence and presentation services ---
void gmBossFinalArenaStart(GM_OBJ_WORK* stage);
void gmBossFinalCameraZoom(GM_OBJ_WORK* stage);
// The zoom for a player and body position (without the rate), and the draw
// extent for a zoom.
float gmBossFinalZoomFor(float playerX, float playerY, float bodyX, float bodyY);
int32_t gmBossFinalExtentFor(float zoom);
void gmBossFinalEmitterStep(GM_BOSS_FINAL_EMITTER* e);
void gmBossFinalDebrisInit(GM_OBJ_WORK* stage);
void gmBossFinalDebrisStep(GM_OBJ_WORK* stage);
void gmBossFinalCamOffsetDown(GM_OBJ_WORK* stage);
void gmBossFinalCamOffsetRestore(GM_OBJ_WORK* stage);
void gmBossFinalCamOffsetSide(GM_OBJ_WORK* stage);
void gmBossFinalCamOffsetSideRestore(GM_OBJ_WORK* stage);
void gmBossFinalShakeSet(int32_t row);
GM_OBJ_WORK* gmBossFinalShakeLater(int32_t row, int32_t delay);
GM_OBJ_WORK* gmBossFinalCueLater(const char* name, int32_t delay);
void gmBossFinalAlarmStart(GM_OBJ_WORK* stage);
GM_OBJ_WORK* gmBossFinalScrollReleaseCreate();
GM_OBJ_WORK* gmBossFinalWhiteFadeCreate(GM_OBJ_WORK* stage);
inline constexpr int32_t kAlarmTimes[2][4] = {{40, 90, 40, 180}, {30, 50, 30, 50}};
inline constexpr int32_t kAlarmCueTimes[2] = {120, 60};

// --- floor prop and effects ---
inline constexpr int32_t kEffects = 36;
struct GM_BOSS_FINAL_BANK {
  int32_t hasMotion;
  int32_t dataId;
  int32_t effectSlot;
  int32_t bankModel;
  int32_t modelSlot, texSlot;
  int32_t motion;
  int32_t motionSlot, texAnimSlot;
};
extern const GM_BOSS_FINAL_BANK gmBossFinalEffBanks[kEffects];
void gmBossFinalEffBankInit();
// FinalBoss effect n built on the parent (null when it could not be made).
GM_EFF_WORK* gmBossFinalEffect(int32_t n, GM_OBJ_WORK* parent, uint32_t size);
GM_OBJ_WORK* gmBossFinalPropCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossFinalPropSpawn(GM_OBJ_WORK* body);
void gmBossFinalEngineStart(GM_OBJ_WORK* body);
void gmBossFinalEngineStop(GM_OBJ_WORK* body);
// The body's effects for its states (each null when it could not be made):
// dust (8) and a thump (9) under foot 0 (node 11) or 1 (node 18); the stomp
// (9) 45 frames later under node 11; the jump's dust (12, hit box for 65
// frames, "FinalBoss04" at 50, until body flag 0x4000 clears) and landing
// dust (13, until 0x8000 clears) on node 31 facing right, 30 facing left;
// the shockwave (28, hit box for 8 frames); the crash burst (29, shown after
// 26 frames under node 5, hit box for 15); the crash flash (10); the charge
// (7, until 0x100000 clears) and its two glows (boss effect 3, 90 frames);
// the alarm lamps (common effect 95, each 6 frames, the next on the other
// side).
GM_OBJ_WORK* gmBossFinalFootDust(GM_OBJ_WORK* body, int32_t foot);
GM_OBJ_WORK* gmBossFinalFootThump(GM_OBJ_WORK* body, int32_t foot);
GM_OBJ_WORK* gmBossFinalStompEffect(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalDustA(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalDustB(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalShockwave(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalCrashBurst(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalCrashFlash(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalChargeFx(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalChargeGlow(GM_OBJ_WORK* body);
GM_OBJ_WORK* gmBossFinalLamp(GM_OBJ_WORK* body);
// A spark of row 0 to 2 on the body's centre node: it burns 120 to 239
// frames, dies down, and 60 to 119 frames after its end the next one lights,
// for as long as the body lives.
GM_OBJ_WORK* gmBossFinalSpark(GM_OBJ_WORK* body, int32_t row);
// Whether a blinking marker of this scale shows in this frame: period
// 20 / scale, shown for the first 10 / scale frames of each.
bool gmBossFinalMarkShown(int32_t frame, float scale);
// A marker (FinalBoss effect `effect`, its shadow `shadow`, -1 none) 32
// nearer than `at`: it blinks while body flag 0x2 (aiming) is set, then
// leaves the final flash (effect 31) at its place.
GM_OBJ_WORK* gmBossFinalMark(GM_OBJ_WORK* body, int32_t effect, int32_t shadow, const GM_VEC3& at);
// The lead player's recent positions (the body's trail ring of 11): init
// with the player's place, push one a frame, read the one 10 pushes back
// (entry 0 until there are more than 10); false before any init.
void gmBossFinalTrailInit(GM_OBJ_WORK* body);
void gmBossFinalTrailPush(GM_OBJ_WORK* body);
bool gmBossFinalTrailRead(GM_OBJ_WORK* body, GM_VEC3* out);
// The jump's target marker (effect 32, shadow 35) on the trail: 120 frames
// shrinking from 1.0 to 0.5, then the second stage (30, shadow 33) growing
// from 0.8 by 0.005 a frame to 1.5 until body flag 0x2 clears, then the
// flash (31, shadow 34) at its place.
GM_OBJ_WORK* gmBossFinalTargetMark(GM_OBJ_WORK* body);
// The drop marker of the last stand: 32 above the ground, sweeping the arena
// for 240 frames from a side the game generator picks, then a marker at the
// settled x. Its x at a frame of the sweep: inside centre -/+ 256, from the
// start side (0 left, 1 right), ending on the target (clamped inside).
inline constexpr int32_t kDropSweepFrames = 240;
GM_OBJ_WORK* gmBossFinalDropMark(GM_OBJ_WORK* body, float targetX);
float gmBossFinalDropMarkX(float centre, float target, int32_t side, int32_t frame, int32_t frames);

// Effects of the other objects (arms, boarding figure, turret). `flags` points
// into the owner's own work; an effect watching it stops once its `bit`
// clears (or the owner goes) and lives on to its motion's end.
// The hit flash 11 + n, 32 higher and 64 nearer, only with the object in view.
GM_OBJ_WORK* gmBossFinalArmHitFx(GM_OBJ_WORK* obj, int32_t n);
// Effect 26 at a node of the arm's table, 16 nearer.
GM_OBJ_WORK* gmBossFinalArmNodeFx(GM_OBJ_WORK* arm, const GM_BOSS_NODE_TABLE* table, int32_t entry);
// Effect 24 on body node 28 (side 0) or 5 (side 1), 16 nearer.
GM_OBJ_WORK* gmBossFinalArmTrail(GM_OBJ_WORK* body, int32_t side);
// Effect 25 on a node of the arm, 8 nearer, optionally turned half a turn.
GM_OBJ_WORK* gmBossFinalArmGlow(GM_OBJ_WORK* arm, const uint32_t* flags, uint32_t bit, const GM_BOSS_NODE_TABLE* table,
                                int32_t entry, int turned);
// Effect 23 on the arm, 64 nearer, with its own "FinalBoss11", faded out at
// its end.
GM_OBJ_WORK* gmBossFinalArmJet(GM_OBJ_WORK* arm, const uint32_t* flags, uint32_t bit);
// Common effect 17 at a point (yaw given, rolled a quarter) with "FinalBoss14".
GM_OBJ_WORK* gmBossFinalBurst(const GM_VEC3& at, uint16_t yaw);
// Common effect 18, 64 nearer, flying at `speed` along `angle`, with a hit box;
// outside the scroll bounds it may be culled.
GM_OBJ_WORK* gmBossFinalBullet(const GM_VEC3& at, float speed, uint16_t angle);
GM_OBJ_WORK* gmBossFinalHitFx(const GM_VEC3& at);                   // common 8
GM_OBJ_WORK* gmBossFinalGroundFx(GM_OBJ_WORK* parent, float groundY);  // common 51
GM_OBJ_WORK* gmBossFinalParentFx(GM_OBJ_WORK* parent, const uint32_t* flags, uint32_t bit);  // boss 3
GM_OBJ_WORK* gmBossFinalGlowFx(GM_OBJ_WORK* parent, const uint32_t* flags, uint32_t bit);    // common 99

// The beam link a beam's parent keeps in its own work.
inline constexpr uint32_t kBeamEnd = 0x1;      // the parent ends the beam
inline constexpr uint32_t kBeamReached = 0x2;  // the tip has reached the target's height
struct GM_BOSS_FINAL_BEAM_LINK {
  uint16_t yaw;  // the parent's yaw word
  uint32_t flags;
  float srcX, srcY;  // the source point
  float targetX;     // relative to the parent's x
  float targetY;
};
// The beam and its head effect (FinalBoss 18) on the parent; null when none
// could be made. The link must live in the parent's work.
GM_OBJ_WORK* gmBossFinalBeam(GM_OBJ_WORK* parent, GM_BOSS_FINAL_BEAM_LINK* link);
// One additive quad from the source to the tip, half as wide as `width`
// either side; 0 when nothing was recorded.
int gmBossFinalBeamDrawQuad(float width, float pulse, const GM_VEC3* tip, const GM_VEC3* src);

// --- the body's movement devices: planted feet, foot follow, footsteps,
// thumps, the arm poses and the lid ---
// Foot x: the foot node's world x less the drawn body x, negated when
// mirrored (foot 0 node 12, foot 1 node 20).
void gmBossFinalFeetSnapA(GM_OBJ_WORK* body);
void gmBossFinalFeetSnapB(GM_OBJ_WORK* body);
// Starts planting the foot over the blend into motion row `row` (takes
// snapshot A after the caller switched) and moves once.
void gmBossFinalPlantStart(GM_OBJ_WORK* body, int32_t row, int32_t foot);
void gmBossFinalPlantStep(GM_OBJ_WORK* body);
// Follows the stride's bands; 1 once the last band (3) is reached.
int gmBossFinalFollowBand(GM_OBJ_WORK* body);
void gmBossFinalFollowFoot(GM_OBJ_WORK* body);
void gmBossFinalFollowSet(GM_OBJ_WORK* body, int32_t foot);
void gmBossFinalFootstep(GM_OBJ_WORK* body);
// 1 when the stride should stop at this band; `foot` gets the band's foot.
int gmBossFinalStopTest(GM_OBJ_WORK* body, int32_t* foot);
int gmBossFinalThump(GM_OBJ_WORK* body);
struct GM_BOSS_FINAL_POSE {
  int32_t hold;  // 0: a blend
  float rate;
  int32_t joint[3][7];  // flag, from x, y, z, to x, y, z
};
inline constexpr int32_t kPoses = 9;
extern const GM_BOSS_FINAL_POSE gmBossFinalPoses[kPoses];
void gmBossFinalPoseOn(GM_OBJ_WORK* body);
void gmBossFinalPoseOff(GM_OBJ_WORK* body);
void gmBossFinalPoseStart(GM_OBJ_WORK* body);
void gmBossFinalPoseSet(GM_OBJ_WORK* body, int32_t pose);
int gmBossFinalPoseBlend(GM_OBJ_WORK* body);
// 1 once the ninth pose has finished (the count stays at 8).
int gmBossFinalPoseStep(GM_OBJ_WORK* body);
void gmBossFinalPoseApply(GM_OBJ_WORK* body);
void gmBossFinalLidOn(GM_OBJ_WORK* body);
void gmBossFinalLidOff(GM_OBJ_WORK* body);
void gmBossFinalLidInit(GM_OBJ_WORK* body);
int gmBossFinalLidStep(GM_OBJ_WORK* body, int advance);

// --- states 1 to 4: intro, stride, walk ---
void gmBossFinalIntroEnter(GM_OBJ_WORK* body);
void gmBossFinalIntroLeave(GM_OBJ_WORK* body);
// The rise's side shake: every fourth frame 2 sin(t x 180 degrees), t the
// share of the sink still to rise.
void gmBossFinalRiseShake(GM_OBJ_WORK* body);
void gmBossFinalStrideEnter(GM_OBJ_WORK* body);
void gmBossFinalStrideLeave(GM_OBJ_WORK* body);
void gmBossFinalWalkEnter(GM_OBJ_WORK* body);
void gmBossFinalWalkLeave(GM_OBJ_WORK* body);

// --- states 5, 6, 8 and 9: jump and throw ---
void gmBossFinalJumpEnter(GM_OBJ_WORK* body);
void gmBossFinalJumpLeave(GM_OBJ_WORK* body);
void gmBossFinalThrowEnter(GM_OBJ_WORK* body);
void gmBossFinalThrowLeave(GM_OBJ_WORK* body);
// The warning beep: every `interval` frames, the interval falling 0.25 a
// frame (0.125 in the last stand) to no less than 10.
void gmBossFinalWarnStart(GM_OBJ_WORK* body, float interval);
void gmBossFinalWarnStep(GM_OBJ_WORK* body);
// 1 (face right) or 0 (left) for a drop at x.
int32_t gmBossFinalFaceChoice(float x);
// 1 right, 2 right with yaw 0, else left.
void gmBossFinalSetFacing(GM_OBJ_WORK* body, int32_t kind);
void gmBossFinalLaunchUp(GM_OBJ_WORK* body);
int gmBossFinalAboveScreen(GM_OBJ_WORK* body);
int gmBossFinalLanded(GM_OBJ_WORK* body);
// x kept 32 inside the scroll bounds.
float gmBossFinalClampX(float x);

// --- state 10: the change into phase two ---
void gmBossFinalPhase2Enter(GM_OBJ_WORK* body);
void gmBossFinalPhase2Leave(GM_OBJ_WORK* body);
// Turn in place over 10 frames to 75 degrees (kind 0), 90 (1) or straight
// on (else), mirrored when facing left; the reset faces the side again.
void gmBossFinalTurnTo(GM_OBJ_WORK* body, int32_t kind);
int gmBossFinalTurnStep(GM_OBJ_WORK* body);
void gmBossFinalTurnReset(GM_OBJ_WORK* body);
// The engine's playback speed spun up towards 2.0.
void gmBossFinalSpinUp(GM_OBJ_WORK* body);

// --- state 7: the last stand ---
void gmBossFinalStandEnter(GM_OBJ_WORK* body);
void gmBossFinalStandLeave(GM_OBJ_WORK* body);
// Where the last stand drops, from the act time (frames, at most 35999):
// by its last digit 0-2 the arena centre, 3, 5, 7, 9 256 right, 4, 6, 8 256
// left.
float gmBossFinalArenaOffset(int32_t actTime);
// The 40 shake pairs shared by the body's jitter and the breaking floor.
inline constexpr int32_t kShakeRows = 40;
extern const float gmBossFinalShakeTable[kShakeRows][2];
// Draw offset = row (taken modulo 40) x amplitude; returns the next row.
int32_t gmBossFinalShakeOffset(GM_OBJ_WORK* body, int32_t row, float amplitude);
// The crash's jitter: after its delay, 8 fading to 0 over 80 frames.
void gmBossFinalBodyShake(GM_OBJ_WORK* body);

// --- the boarding figure (356) and the breaking floor (366) ---
GM_OBJ_WORK* gmBossFinalBoarderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Over the first position marker (type 282), its count of 64-wide blocks;
// null without a marker. Its parent is the stage object that spawned it.
GM_OBJ_WORK* gmBossFinalFloorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossFinalBlockCreate(GM_OBJ_WORK* floor, int32_t kind, int32_t index);

// --- the arms (354) ---
// An arm of side 0 (node 28) or 1 (node 5) spawned on the body; the caller
// then runs one set-up: attached (the body's start) or thrown (state 8: out,
// brake, back; state 9: up, hover, drop, lie, back, or knocked into the core).
GM_OBJ_WORK* gmBossFinalArmCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossFinalArmSpawn(GM_OBJ_WORK* body, int32_t side);
void gmBossFinalArmAttach(GM_OBJ_WORK* arm);
void gmBossFinalArmThrow1(GM_OBJ_WORK* arm);
void gmBossFinalArmThrow2(GM_OBJ_WORK* arm);
// The hover time for the stage object's hit points, and the same for given
// hit points and a draw r in [0, 1).
int32_t gmBossFinalArmHoverTime();
int32_t gmBossFinalArmHoverFor(int32_t hitPoints, float r);

// --- the lid turret (355) ---
GM_OBJ_WORK* gmBossFinalTurretCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The one turret on the body's lid (the damage spawns it at 8 hit points).
GM_OBJ_WORK* gmBossFinalTurretSpawn(GM_OBJ_WORK* body);

// --- state 11: the defeat ---
void gmBossFinalDefeatEnter(GM_OBJ_WORK* body);
void gmBossFinalDefeatLeave(GM_OBJ_WORK* body);
inline constexpr int32_t kLooseNodes = 22;
const int32_t* gmBossFinalLooseNodes();
// Override entries in table B for the 22 loose nodes (reusing a node's entry
// when it has one), kept in looseIndex.
void gmBossFinalPartsOn(GM_OBJ_WORK* body);
// Speed 3 away from the parent's side: (gmRand mod 90) + 135 degrees when the
// parent is not left of the object, else - 45; gravity on.
void gmBossFinalFling(GM_OBJ_WORK* obj);

}  // namespace gm::row4
