// The computer controller of the partner. It never moves its player: once a
// frame it computes a pad record, which the player's input hook reads in
// place of a pad, so everything the partner does goes through the ordinary
// player states. Each frame the escort object of the player (type 783) posts
// the leader's situation as a leader record; the controller keeps the records
// in a ring of 181, which lets the partner replay the leader's track with a
// delay. What it presses is decided by a stack of state objects
// (gmPlyAiStates.h).
//
// Order within a frame: the escort objects (priority 0x100F) post, the task
// "AI_PLAYER_UPDAT" (0x1010) updates the controllers and delivers the
// messages, then the players (0x1100 + slot) read the pad records.
#pragma once
#include <cstdint>

#include "game/player/ai/gmPlyAiMsg.h"
#include "game/player/base/gmPlyWork.h"
#include "shell/gmState.h"

struct GS_TASK_HEAD;
struct GM_EVT_REC;

// Leader record flags.
inline constexpr uint32_t kGmAiRecLeft = 0x1;
inline constexpr uint32_t kGmAiRecAir = 0x2;
inline constexpr uint32_t kGmAiRecGround = 0x4;
inline constexpr uint32_t kGmAiRecAirAttack = 0x8;
inline constexpr uint32_t kGmAiRecDashCharge = 0x10;
inline constexpr uint32_t kGmAiRecDashHold = 0x20;
inline constexpr uint32_t kGmAiRecRoll = 0x40;
inline constexpr uint32_t kGmAiRecLookUp = 0x80;
inline constexpr uint32_t kGmAiRecCrouch = 0x100;
inline constexpr uint32_t kGmAiRecSlopeStall = 0x200;
inline constexpr uint32_t kGmAiRecRiding = 0x400;
inline constexpr uint32_t kGmAiRecGuideA = 0x800;
inline constexpr uint32_t kGmAiRecGuideB = 0x1000;

// What the leader rides.
inline constexpr int32_t kGmAiRideNone = 0;
inline constexpr int32_t kGmAiRidePlaced = 1;
inline constexpr int32_t kGmAiRideBossPart = 2;

// The leader's situation in one frame (the data of message 8).
struct GM_PLY_AI_RECORD {
  uint16_t buttons;  // from the leader's raw input record
  uint16_t dirBits;
  int16_t stickX, stickY;
  GM_VEC3 pos;
  GM_VEC3 vel;  // along the ground while in ground motion, else the speed
  float groundSpeed;
  GM_VEC3 velChange;  // carried, never read
  int32_t rideKind;   // kGmAiRide...
  union {
    const GM_EVT_REC* rec;  // kind 1: the ridden object's layout record
    uint32_t code;          // kind 2: the boss part's code
  } rideRef;
  int32_t rideRotation;  // kind 2: the boss's rotation (low 16 bits)
  GM_VEC3 rideOffset;    // leader position minus the ridden object's
  GM_VEC3 rideVel;
  uint16_t tiltX, tiltY;
  uint16_t tiltZ;
  uint16_t gravity;
  uint32_t flags;  // kGmAiRec...
};
static_assert(sizeof(GM_PLY_AI_RECORD) <= kGmMsgBlockSize, "a leader record rides in one pool block");

inline constexpr uint32_t kGmAiRingSize = 181;
inline constexpr int kGmAiMaxControllers = 10;

namespace gm::ai_player {

class CAiPlayer : public gm::CMessageTarget {
 public:
  // id = index (the followed slot), the order key from gmPlyAiOrderKeys; the
  // stack holds the root state alone, not entered.
  CAiPlayer(int32_t index, GM_PLY_WORK* owner);
  ~CAiPlayer() override;
  // Counts the start-up delay down, clears the pad and steps the states.
  void Update() override;
  // Offers the message to the states from the top down.
  bool HandleMessage(const GM_MESSAGE& message) override;

  // The leader history.
  void PushRecord(const GM_PLY_AI_RECORD& record);
  const GM_PLY_AI_RECORD* Oldest() const;
  // k counted from the oldest; null when k >= count.
  const GM_PLY_AI_RECORD* Record(uint32_t k) const;
  void TakeOldest();
  // The count, except 180 when all 181 are held.
  uint32_t EffectiveCount() const;
  void Shift(float dx);
  void ClearRing();

  GM_PLY_WORK* owner;
  GM_OBJ_HANDLE ownerHandle;
  GM_STATE_STACK states;
  GM_PLY_RAW_INPUT pad;  // this frame's output
  int32_t counter;       // hop budget of waiting, jump budget of climbing
  uint8_t climbDone;
  uint8_t moved;
  uint8_t nearA, nearB;
  float target[3];
  uint8_t targetFlag;  // final facing of a move-to: 0 right, else left
  int32_t moveToTimer;
  GM_PLY_AI_RECORD ring[kGmAiRingSize];
  uint32_t ringHead;
  uint32_t ringCount;
  GM_PLY_AI_RECORD last;
  uint8_t haveLast;
  uint8_t holdActive;
  int32_t holdFrames;
};

}  // namespace gm::ai_player

using GM_PLY_AI = gm::ai_player::CAiPlayer;

struct GM_PLY_AI_PAIR {
  GM_PLY_WORK* player;
  GM_PLY_AI* ai;
};

struct GM_PLY_AI_SYS {
  uint8_t active;
  uint32_t count;  // the used pairs are the last `count` entries, newest first
  GM_PLY_AI_PAIR pairs[kGmAiMaxControllers];
  GS_TASK_HEAD* task;
};

GM_PLY_AI_SYS* gmPlyAiSysGet();
// Deletes every controller still in the map (restoring the default input
// hook and destroy callback of their players that still exist), ends the
// task, resets the queue and frees every pool block; the registry's list and
// map are emptied.
void gmPlyAiSysClear(GM_PLY_AI_SYS* sys);
void gmPlyAiSysShutdown(GM_PLY_AI_SYS* sys);
// No controllers, no task, an empty registry, no pool block in use and an
// idle queue.
bool gmPlyAiSysIsIdle(const GM_PLY_AI_SYS* sys);
// The game start: resets the queue and shuts a busy system down
// (gmPlyAiSysReset), then opens it unless it stayed active (gmPlyAiSysOpen).
void gmPlyAiSysReset(GM_PLY_AI_SYS* sys);
void gmPlyAiSysOpen(GM_PLY_AI_SYS* sys);

// "AI_PLAYER_UPDAT": priority 0x1010, group mask 0x20, pause level 0.
void gmPlyAiTaskCreate(GM_PLY_AI_SYS* sys);
void gmPlyAiMain(GS_TASK_HEAD* head);

// A controller for the player with id `index`, its escort object and hooks.
// Nothing while the system is inactive, when the map is full or when the
// player has a controller already. Returns the controller or null.
GM_PLY_AI* gmPlyAiCreate(int32_t index, GM_PLY_WORK* player, GM_PLY_AI_SYS* sys);
void gmPlyAiRemove(GM_PLY_AI_SYS* sys, GM_PLY_WORK* player);
GM_PLY_AI* gmPlyAiFind(const GM_PLY_AI_SYS* sys, const GM_PLY_WORK* player);
void gmPlyAiPlayerEndHook(GS_TASK_HEAD* head);
// The input hook of a computer-steered player.
void gmPlyAiPadHook(GM_PLY_RAW_INPUT* raw, GM_PLY_WORK* player, int32_t source);
// Left and right, up and down swapped in both words; both sticks negated.
void gmPlyAiPadRotate(GM_PLY_RAW_INPUT* out, const GM_PLY_RAW_INPUT& in);

// Messages to a player's controller.
void gmPlyAiHold(GM_PLY_WORK* player);
void gmPlyAiResume(GM_PLY_WORK* player);
void gmPlyAiMoveTo(GM_PLY_WORK* player, const GM_VEC3& point, uint8_t flag);
bool gmPlyAiIsMovingTo(GM_PLY_WORK* player);
// Posts a pool block: false when data is not a block start, the queue is
// inactive or the bank is full (the caller then frees the block).
bool gmPlyAiPostPooled(void* data, uint32_t mode, int32_t id, int32_t code);
// The leader record of `leader`, posted as message 8 to `id`.
void gmPlyAiPostLeader(GM_PLY_WORK* leader, int32_t id);
void gmPlyAiRecordOf(GM_PLY_WORK* leader, GM_PLY_AI_RECORD* out);

// The slope-stall test: standing on a slope steeper than the object's
// threshold and moving (or standing) against its pull.
bool gmPlyAiIsSlopeStall(const GM_PLY_WORK* player);
// Stages 7 and 16, where the partner never walks left.
bool gmPlyAiNoLeftStage();
// Where a record places the leader now: on the ridden object's current
// position when it still exists; and the gravity angle as replayed.
GM_VEC3 gmPlyAiRecordPos(const GM_PLY_AI_RECORD& record);
uint16_t gmPlyAiRecordGravity(const GM_PLY_AI_RECORD& record);
