// The zone 1 boss (stage 3): one invisible controller (type 439), an arena
// group whose nine children are the boss's parts (body 740, core 738, cap
// 737, four arms 741, two pillars 742), and two backdrop objects (743). The
// controller runs the fight as a table of 51 numbered states {enter,
// update}: each frame the current state's update reads a freshly built view
// of the fight and returns the state to be in; a different index switches
// the state and runs its enter, which gives the parts their orders.
//
// The loop (gmBossZoneLoopStep, gmBossZoneCtrl.h) is shared with the zone 3
// controller: an update stays by returning its own index; an index outside the table also
// stays (with one debug line). The controller's orders to a child that is
// absent (its spawn found the task pool full) are skipped; its done word in
// the view is 1, so a wait on it goes on instead of lasting for ever.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossArena.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmBossStateTable.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/objects/gmEff.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmBossZone1ArenaType = 439;
inline constexpr uint16_t kGmBossZone1CapType = 737;
inline constexpr uint16_t kGmBossZone1CoreType = 738;
inline constexpr uint16_t kGmBossZone1BodyType = 740;
inline constexpr uint16_t kGmBossZone1ArmType = 741;
inline constexpr uint16_t kGmBossZone1PillarType = 742;
inline constexpr uint16_t kGmBossZone1BackdropType = 743;

inline constexpr int32_t kGmBossZone1States = 51;
inline constexpr int32_t kGmBossZone1Children = 9;
inline constexpr int32_t kGmBossZone1BodyNodes = 54;  // node ids 7 to 60

// Children by index.
inline constexpr int32_t kZ1Body = 0;
inline constexpr int32_t kZ1Core = 1;
inline constexpr int32_t kZ1Cap = 2;
inline constexpr int32_t kZ1Arm3 = 3;
inline constexpr int32_t kZ1Arm4 = 4;
inline constexpr int32_t kZ1Arm5 = 5;
inline constexpr int32_t kZ1Arm6 = 6;
inline constexpr int32_t kZ1Pillar7 = 7;
inline constexpr int32_t kZ1Pillar8 = 8;

// The controller's status word (general word 0).
inline constexpr uint32_t kGmBossZone1Backdrop = 0x1;   // the backdrop shows its second model
inline constexpr uint32_t kGmBossZone1UsedSingle = 0x2;  // attack families used this phase
inline constexpr uint32_t kGmBossZone1UsedDouble = 0x4;
inline constexpr uint32_t kGmBossZone1UsedSweep = 0x8;
inline constexpr uint32_t kGmBossZone1UsedAll = 0x10;
inline constexpr uint32_t kGmBossZone1UsedMask = 0x1e;

// The view's event bits (word 19).
inline constexpr uint32_t kGmBossZone1EvDamage = 0x1;   // the core was hit
inline constexpr uint32_t kGmBossZone1EvContact = 0x2;  // the body or an arm touched something
// 0x4..0x20: the controller's attack-family bits, shifted up one.

// Core status bits the controller sets and reads.
inline constexpr uint32_t kGmBossZone1CoreSuper = 0x8;      // the last hit came in super form
inline constexpr uint32_t kGmBossZone1CoreFinal = 0x10;     // phase D
inline constexpr uint32_t kGmBossZone1CoreLastHit = 0x20;   // the next hit ends the fight
// Body status bits.
inline constexpr uint32_t kGmBossZone1BodyShield = 0x40000000;

// The view's done words are the controller's children's.
static_assert(kGmBossViewChildren == kGmBossZone1Children);

struct GM_BOSS_ZONE1_WORK {
  GM_BOSS_ARENA_GROUP group;
  int32_t hitsLeft;
  int32_t attackKind;  // 0-1 phase A, 2-5 B, 6-13 C, 14 D
  int32_t state;
  int32_t frames;
  int32_t targetPlayer;
  const GM_BOSS_STATE* table;
  int32_t count;
  GM_BOSS_VIEW view;
};
inline GM_BOSS_ZONE1_WORK* gmBossZone1(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS_ZONE1_WORK*>(obj); }

// The parts' works: the fields the controller gives orders through. The
// parts' own behaviour fills the rest of their blocks.
struct GM_BOSS_ZONE1_BODY_WORK {
  GM_BOSS_WORK boss;
  GM_BOSS_WHITEOUT whiteout;  // the defeat's
  int32_t targetPlayer;  // never set: the body faces player 1
  int32_t nodeEntry[kGmBossZone1BodyNodes];      // node ids 7 to 60 in the node table
  int32_t overrideEntry[kGmBossZone1BodyNodes];  // and in the override table
  float groundLine;
  int32_t beam[6];  // width, wind-up, spin-up hold, grow, spin, shrink
  int32_t beamAngle;  // 16-bit angle, turned during the spin
  int32_t spinSide;   // 1: the spin started left of the player
  int32_t hitFrames;
  int32_t stompValue;
  int32_t stompInterval;
  int32_t stompFrame;  // frames of the current stomp motion
  int32_t explosions;  // explosions of the defeat so far
  int32_t coreNode;  // the body's node-table entry the core follows
  QX_MATRIX turn;    // the body's turn, copied to the core every frame
  GM_OBJ_HANDLE beamObj;  // the beam of the current spin, if any
};
struct GM_BOSS_ZONE1_CORE_WORK {
  GM_BOSS_WORK boss;
  int32_t capNode;     // the core's node-table entry the cap follows (node 2)
  int32_t effectNode;  // node 10, where the core's effects sit
};
struct GM_BOSS_ZONE1_CAP_WORK {
  GM_BOSS_WORK boss;
  int32_t node;           // node 3 in its node table
  int32_t overrideEntry;  // node 3 in its override table
  int32_t hold;           // frames of part state 7
};
struct GM_BOSS_ZONE1_ARM_WORK {
  GM_BOSS_WORK boss;
  int32_t variant;
  float groundLine;
  float rise;
  int32_t delay, riseFrames, hold, sinkFrames;
  float effectLift;
  int32_t targetPlayer;
  float stripStart, stripEnd;
  float strikeDepth;
  int32_t preAim, finalAim, feintHold;
  int32_t counter;     // timer of the current step
  QX_VECTOR aim;       // the point the arm turns to
  int32_t nodeEntry;   // node 12, the striking end
  int32_t impact;      // strength of the last strike (0x4000 heavy, 8192 normal)
  int32_t impactEffect;  // its floor effect (91 heavy, 92 normal)
};
struct GM_BOSS_ZONE1_PILLAR_WORK {
  GM_BOSS_WORK boss;
  QX_QUATERNION tilt;  // turns the thrown pillar every frame
  float groundLine;
};

// The tuning block (fixed data).
struct GM_BOSS_ZONE1_PARAMS {
  int32_t wait37[3][3];  // kinds 0-1, 2-5, 6-13 by hits left >= 3, 2, <= 1
  float zoom;            // 1.3
};
extern const GM_BOSS_ZONE1_PARAMS gmBossZone1Params;

// --- stage set-up and exit (stage 3) ---
void gmBossZone1Load();
void gmBossZone1Release();
// The backdrop set's models (null while not registered).
extern GM_MODEL* gmBossZone1BackdropModels;

// --- objects ---
GM_OBJ_WORK* gmBossZone1ArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone1BackdropCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBossZone1BackdropWaitOn(GM_OBJ_WORK* obj);
// The arms (741; parameter 0 inner, 1 outer) and the pillars (742;
// 0 and 1 pillars, 2 and 3 their links).
GM_OBJ_WORK* gmBossZone1ArmCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone1PillarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// What every part's create does before gmBossPartInit: model m of the boss
// set attached (when the set has it), the model settings 1.0, 0.75, 1.5,
// never culled, second flag word 0x2100 set and 0x80 cleared, the draw
// flags, stage-object flag 0x8000.
void gmBossZone1PartCommon(GM_OBJ_WORK* obj, int32_t model, uint32_t disp);
// The body (740).
GM_OBJ_WORK* gmBossZone1BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The core (738) and the cap (737).
GM_OBJ_WORK* gmBossZone1CoreCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossZone1CapCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The core's boxes: the damage box (a cube of 64; a player touching it
// from above while airborne hurts it) and the contact box (24, 4 up).
void gmBossZone1CoreSetBoxes(GM_OBJ_WORK* core);
void gmBossZone1BackdropWaitOff(GM_OBJ_WORK* obj);

// --- the controller ---
// Zone 1's step of the shared state loop over {state, frames, table, count,
// view}: the current state's update; a returned index other than the current
// one and inside the table becomes the state (frames 0, its enter with ctrl).
void gmBossStateLoopStep(GM_OBJ_WORK* ctrl, int32_t* state, int32_t* frames, const GM_BOSS_STATE* table,
                         int32_t count, const GM_BOSS_VIEW* view);
void gmBossZone1BuildView(GM_OBJ_WORK* ctrl, GM_BOSS_VIEW* view);
void gmBossZone1ArenaMain(GM_OBJ_WORK* ctrl);
extern const GM_BOSS_STATE gmBossZone1StateTable[kGmBossZone1States];

// Child i of the controller; null when absent or outside the list.
GM_OBJ_WORK* gmBossZone1Child(GM_OBJ_WORK* ctrl, int32_t i);
// Child i as a live part of the given type; null otherwise.
GM_BOSS_WORK* gmBossZone1PartOf(GM_OBJ_WORK* ctrl, int32_t i, uint16_t type);
// Part state s on child i (skipped for an absent child).
void gmBossZone1ChildState(GM_OBJ_WORK* ctrl, int32_t i, int32_t s);

// Orders to child i (nothing for an absent child): show (object flag 0x80
// and draw flag 0x20 cleared), hide, place, the eased timed move.
void gmBossZone1Show(GM_OBJ_WORK* ctrl, int32_t i);
void gmBossZone1Hide(GM_OBJ_WORK* ctrl, int32_t i);
void gmBossZone1Place(GM_OBJ_WORK* ctrl, int32_t i, float x, float y, float z);
void gmBossZone1Move(GM_OBJ_WORK* ctrl, int32_t i, float x, float y, float z, int32_t frames);
// Pins child i to a node-table entry of child parent (the cap on the core,
// the core on the body); unpins with parent -1.
void gmBossZone1Pin(GM_OBJ_WORK* ctrl, int32_t i, int32_t parent, int32_t entry);
// The part blocks of the children, null when absent.
GM_BOSS_ZONE1_BODY_WORK* gmBossZone1BodyOf(GM_OBJ_WORK* ctrl);
GM_BOSS_ZONE1_CORE_WORK* gmBossZone1CoreOf(GM_OBJ_WORK* ctrl);
GM_BOSS_ZONE1_CAP_WORK* gmBossZone1CapOf(GM_OBJ_WORK* ctrl);
GM_BOSS_ZONE1_ARM_WORK* gmBossZone1ArmOf(GM_OBJ_WORK* ctrl, int32_t i);
GM_BOSS_ZONE1_PILLAR_WORK* gmBossZone1PillarOf(GM_OBJ_WORK* ctrl, int32_t i);
// A bounds record (camera-limit closing type 771 or 451) at (x, y): the
// flag word and the limit bytes 6 to 9; nothing from stage 28 on.
void gmBossZone1Bounds(uint16_t type, float x, float y, uint16_t flags, int8_t a, int8_t b, uint8_t c, uint8_t d);
// The arm's contact box: second box, a cube of -32 to 32, once a contact,
// attack = the part's contact event, strength 4, both players' sides.
void gmBossZone1ArmSetBox(GM_OBJ_WORK* arm);
// Child i's contact box made and switched off (arms only).
void gmBossZone1ArmBoxOff(GM_OBJ_WORK* ctrl, int32_t i);
// A phase start: hits left (a negative count first -1) += hits; the attack
// kind; the family bits cleared; the core's final-phase bits.
void gmBossZone1PhaseStart(GM_OBJ_WORK* ctrl, int32_t hits, int32_t kind);
// Bits 0x20 and 0x40 of the camera mode word set or cleared.
void gmBossZone1CameraRange(int on);

// --- the opening and the phases ---
void gmBossZone1PoseRest(GM_OBJ_WORK* ctrl);
void gmBossZone1PoseTwoArms(GM_OBJ_WORK* ctrl);
void gmBossZone1PoseFourArms(GM_OBJ_WORK* ctrl);
void gmBossZone1PoseFinal(GM_OBJ_WORK* ctrl);
// The next attack kind; steps gmRand exactly once.
int32_t gmBossZone1PickAttack(const GM_BOSS_VIEW* view);
// The wind-up's wait for a kind and hits left (frames must exceed it); -1
// for kind 14 (until the body is done).
int32_t gmBossZone1WindUpWait(int32_t kind, int32_t hitsLeft);
// The core's four box slots switched on or off (both sets).
void gmBossZone1CoreBoxesActive(GM_OBJ_WORK* ctrl, int on);

// Enters of the states (opening 0-21, phases 22-50).
void gmBossZone1EnterOpening(GM_OBJ_WORK* ctrl, int32_t state);
void gmBossZone1EnterPhase(GM_OBJ_WORK* ctrl, int32_t state);

// --- the beam of the kind 14 attack ---
// An effect object on the body that reaches from the body's node 49 along
// the body's beam angle. It waits for the body's beam-start bit, grows (or
// jumps to full size on the full-size bit), hurts what its line touches and
// shrinks away on the beam-end bit. Its status word (word 0): 0x1 started,
// 0x2 the line crosses the ground line, 0x4 ended.
inline constexpr uint32_t kGmBossZone1BeamStarted = 0x1;
inline constexpr uint32_t kGmBossZone1BeamGround = 0x2;
inline constexpr uint32_t kGmBossZone1BeamEnded = 0x4;
// Body status bits the beam reads.
inline constexpr uint32_t kGmBossZone1BodyBeamStart = 0x10;
inline constexpr uint32_t kGmBossZone1BodyBeamFull = 0x20;
inline constexpr uint32_t kGmBossZone1BodyBeamEnd = 0x40;
inline constexpr uint32_t kGmBossZone1BodyBeamHarmless = 0x80;
inline constexpr int32_t kGmBossZone1BeamTexSlot = 1299;

struct GM_BOSS_ZONE1_BEAM_WORK {
  GM_EFF_WORK eff;
  GM_VEC3 tip;
  float width, widthFull;
  float reach, reachFull;
  int32_t growFrames, spinFrames, shrinkFrames;
  float groundLine;
  GM_VEC3 origin;   // node 49 this frame
  int32_t step;     // 0 waiting, 1 growing, 2 full, 3 ending
  int32_t counter;  // frames crossing the ground (full); frames left (ending)
  float scroll;     // the texture's scroll along the beam
};
inline GM_BOSS_ZONE1_BEAM_WORK* gmBossZone1Beam(GM_OBJ_WORK* obj) {
  return reinterpret_cast<GM_BOSS_ZONE1_BEAM_WORK*>(obj);
}
// Launches the beam on the body with the body's beam values; null when
// none could be made.
GM_OBJ_WORK* gmBossZone1BeamLaunch(GM_OBJ_WORK* body);
// The beam's per-frame step and its draw.
void gmBossZone1BeamMain(GM_OBJ_WORK* beam);
void gmBossZone1BeamDraw(GM_OBJ_WORK* beam);
// The accept test of the beam's box: no hit while the body is harmless, nor
// for a point behind the origin, past the tip or more than 24 units off the
// line (x and y only).
int gmBossZone1BeamAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
