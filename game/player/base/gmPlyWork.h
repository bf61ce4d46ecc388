// GM_PLY_WORK: a player object's work, the common object work followed by
// the player's own fields, and the names of its four flag words. Links to
// other objects kept across frames are handles, so a holder, a target or a
// cart that is destroyed reads as none.
#pragma once
#include <cstdint>

#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

struct GS_SND_CUE;
struct GM_PLY_WORK;

inline constexpr int kGmPlyStates = 202;   // states 0..201
inline constexpr int kGmPlyMotions = 212;  // motions 0..211
inline constexpr int kGmPlyKinds = 3;      // 0 lead, 1 partner, 2 rival
inline constexpr int kGmPlyForms = 11;     // forms 0..10

// Status flags (selection; the full list is in the record's users).
inline constexpr uint32_t kGmPlyStNotJump = 0x1;
inline constexpr uint32_t kGmPlyStTurning = 0x10;
inline constexpr uint32_t kGmPlyStKeepHalfTurn = 0x100;
inline constexpr uint32_t kGmPlyStStartRun = 0x200;
inline constexpr uint32_t kGmPlyStCarried = 0x400;
inline constexpr uint32_t kGmPlyStSuper = 0x4000;
inline constexpr uint32_t kGmPlyStPush = 0x8000;
inline constexpr uint32_t kGmPlyStSpecialOff = 0x10000;
inline constexpr uint32_t kGmPlyStRidingA = 0x20000;
inline constexpr uint32_t kGmPlyStCart = 0x40000;
inline constexpr uint32_t kGmPlyStGoalRun = 0x100000;
inline constexpr uint32_t kGmPlyStWalkToPoint = 0x200000;
inline constexpr uint32_t kGmPlyStInputLocked = 0x400000;
inline constexpr uint32_t kGmPlyStEdgePushed = 0x800000;
inline constexpr uint32_t kGmPlyStActDone = 0x1000000;
inline constexpr uint32_t kGmPlyStFixedCamera = 0x2000000;
inline constexpr uint32_t kGmPlyStUnderWater = 0x4000000;
inline constexpr uint32_t kGmPlyStBarrier = 0x10000000;
inline constexpr uint32_t kGmPlyStShield2 = 0x20000000;
inline constexpr uint32_t kGmPlyStRunToX = 0x40000000;
inline constexpr uint32_t kGmPlyStMotionAfterTurn = 0x80000000;

// Mode flags (selection).
inline constexpr uint32_t kGmPlyMdInputFrozen = 0x1;
inline constexpr uint32_t kGmPlyMdAltRebound = 0x100;
inline constexpr uint32_t kGmPlyMdCoopHold = 0x400;
inline constexpr uint32_t kGmPlyMdLeftCoop = 0x20000;
inline constexpr uint32_t kGmPlyMdAttackKept = 0x2000000;
inline constexpr uint32_t kGmPlyMdEdgeHeld = 0x4000000;
inline constexpr uint32_t kGmPlyMdComputer = 0x800000;

// The shadow draw word's bit while the player casts no shadow.
inline constexpr uint32_t kGmPlyShadowDrawOff = 0x20;

// Action flags (selection).
inline constexpr uint32_t kGmPlyAcKeepDepth = 0x100;
inline constexpr uint32_t kGmPlyAcKeepHolder = 0x600;
inline constexpr uint32_t kGmPlyAcPose = 0x8000;
inline constexpr uint32_t kGmPlyAcNoSlopeBoost = 0x20000;
inline constexpr uint32_t kGmPlyAcNoPlane = 0x20001100;

// Extra flags (selection).
inline constexpr uint32_t kGmPlyExKeepScale = 0x200;
inline constexpr uint32_t kGmPlyExPoseReq = 0x80000;
inline constexpr uint32_t kGmPlyExPoseReqLast = 0x100000;

// Input hook: fills the raw record from source number `source`.
struct GM_PLY_RAW_INPUT {
  uint16_t buttons;
  uint16_t dirBits;
  int16_t stickX, stickY;
  int16_t triggerL, triggerR;
  int32_t extra32[3];
  int16_t extra16[3];
};
using GM_PLY_INPUT_HOOK = void (*)(GM_PLY_RAW_INPUT* raw, GM_PLY_WORK* ply, int32_t source);
using GM_PLY_STATE_FUNC = void (*)(GM_PLY_WORK* ply);

struct GM_PLY_STATE_ATTR {
  uint32_t flags;      // movement and motion bits of the state
  uint32_t checkMask;  // action checks that may end it
};
using GM_PLY_STATE_TBL = GM_PLY_STATE_FUNC[kGmPlyStates];

// The three hit boxes: body (defence, the damage callback), attack (the
// player's attack, the lane test), touch (contact with objects).
inline constexpr int kGmPlyBoxBody = 0;
inline constexpr int kGmPlyBoxAttack = 1;
inline constexpr int kGmPlyBoxTouch = 2;

inline constexpr int kGmPlyInputSlots = 9;
inline constexpr int kGmPlyEffSlots = 8;

// A direction slot: a unit vector (or zero) and a magnitude.
struct GM_PLY_DIRECTION {
  GM_VEC3 vec;
  float magnitude;
};
inline constexpr int kGmPlyDirections = 8;

struct GM_PLY_WORK {
  GM_OBJ_WORK obj;
  GM_MODEL* group[4];  // model of groups 0..3 of the current look
  GM_MODEL models[8];  // look 0, look 1; four each
  GM_HIT_BOX box[3];  // kGmPlyBox...
  uint8_t kind;
  uint8_t slot;
  uint8_t padIndex;
  uint8_t specialByte;
  uint8_t controlByte;  // the final boss's last stand clears it
  int32_t motion;
  int32_t prevMotion;
  int32_t state;
  int32_t prevState;
  int32_t stateCounter;
  uint32_t status;
  uint32_t mode;
  uint32_t action;
  uint32_t extra;
  float dashPower;
  float speedCapNow;
  int32_t form;
  GM_PLY_STATE_FUNC stateFunc;
  const GM_PLY_STATE_FUNC* stateTbl;
  const GM_PLY_STATE_ATTR* attrTbl;
  QX_MATRIX poseMatrix;
  float controlLock;
  float runAccel, runTop, runDecel, dashBase, dashStep, dashMax, rollFriction;
  float slopeBonus, jumpSpeed;
  float keptSpeedCap;
  float airAccel, airTop, airDrag, boardAccel, boardTop, boardDecel, boardSlopeBonus;
  float airLimit, hurtTime;
  float runThreshold[5];  // 0.15, 0.3, 0.4, 0.45, 0.5 x run top speed
  float rememberedPos[3];
  uint16_t idleInput;
  int32_t score;
  float hurtTimer;
  float invincibleTimer;
  float crushTimer;
  float spareTimer;
  float airTimer;
  float inputLockTimer;
  float homingCooldown;
  float speedUpTimer;
  float targetSearchTimer;
  float dropOffTimer;
  float springTimer;
  float runBoostTimer;
  float superDrainTimer;
  float carryFlightTimer;
  float linkCooldown;
  int32_t frameCounter;
  float dashRevTimer, dashRelease;
  float cameraOffset[2];
  float cameraTargetOffset[2];
  float takeOffHeight;
  float edgeLag[2];
  GM_OBJ_HANDLE target;
  GM_OBJ_HANDLE prevTarget;
  float targetReach;
  uint16_t bodyTurnAngle;
  uint16_t bodyTurnStep;
  const uint16_t* turnTable;
  int32_t turnIndex;
  int32_t turnLength;
  int32_t motionAfterTurn;
  float pushValue;
  float pushLow, pushHigh;
  GM_OBJ_HANDLE holder;
  int16_t holderOffset[2];
  int16_t cameraShift[2];
  int16_t holderCameraOffset[2];
  float reaction[4];
  uint16_t prevGravity[2];
  int32_t cartHeadingWide;
  uint16_t cartHeading;
  float cartTurnTimer;
  GM_OBJ_HANDLE cart;
  uint16_t cartSaved[2];  // z angle, gravity angle
  QX_MATRIX cartMatrix;
  float effectValue[3];
  QX_MATRIX nodeMatrix;
  QX_MATRIX handMatrix[2];
  GM_OBJ_HANDLE heldItem;
  // The object the player is attached to and the attachment's state word:
  // while the word is not 0 the player keeps to the object's position
  // (gmPlyAttachFollow). Clearing the word lets go; the link stays.
  GM_OBJ_HANDLE attached;
  uint32_t attachState;
  GM_OBJ_HANDLE effSlot[kGmPlyEffSlots];
  float superValue[2];
  uint8_t pendingLane;  // bit 7: set the lane bit at the next reset
  uint8_t pendingLane2;
  int32_t tailMotion, prevTailMotion;
  uint16_t tailAngle, prevTilt, targetTilt;
  int16_t tailLock;
  float tailOffset[2];
  int32_t propellerOn, tailOn;
  uint32_t tailDispFlags;
  QX_MATRIX partnerNodeMatrix;
  float swimDrift[2];
  int32_t partnerFlightTimer;
  int32_t flightValue;
  int32_t flapCount;
  float propellerSpeed, propellerTarget;
  float ringLift;
  uint16_t ringAngle;
  int32_t ringFrames;
  int32_t offScreen;
  GS_SND_CUE* cues[5];
  float spinHold;
  float coopValue[4];
  int32_t airChain;
  int32_t swimPitch;
  float coopLook[2];
  int32_t lookCounter[3];
  float doublePoint[2];
  uint32_t doubleCount;
  QX_MATRIX rivalNode[2];
  uint16_t drawnAngle[3];
  float footLowering;
  float floorOil;  // set to 2.0 by an oil floor while the player stands on it
  float poseReturnTimer;
  float walkTarget[2];
  int32_t walkArrival;
  uint16_t ssJumpCooldown[2];
  uint32_t ssBlock[30];
  uint16_t held, pressed, repeated, released;
  int32_t triggerBalance;
  int32_t stickStrength;
  uint16_t remap[kGmPlyInputSlots];
  int32_t repeatCounter[kGmPlyInputSlots];
  int32_t prevTriggerBalance;
  int32_t spare[2];
  GM_PLY_RAW_INPUT raw;
  GM_PLY_INPUT_HOOK inputHook;
  // The cart track markers' handshake (gmPlyCartMarks.h): the marker type
  // applied this frame, the one accepted (it may apply) and the one offered
  // (it becomes accepted at the frame's end); the signal bits.
  uint16_t cartMarkApplied, cartMarkAccepted, cartMarkOffered;
  uint32_t cartMarkBits;
  // The point a scripted player turns toward (game y grows downward), and
  // the direction slots gmPlySetDirection fills (gmPlyDirection.h).
  GM_VEC3 facingPoint;
  GM_PLY_DIRECTION direction[kGmPlyDirections];
  // The shadow switch a cut-scene sets, and its draw word (bit 0x20 set
  // while the shadow is off): while it is on, the player casts a shadow in
  // the stage's shadow pass. Off when the player is made.
  uint32_t shadowOn;
  uint32_t shadowDraw;
  // Free for the states a boss drives a player-type object through (the
  // rival's bob counter, sparkle timer and work float); the player's own
  // code never reads them.
  int32_t bossCounter;
  float bossTimer;
  float bossFloat;
};

inline GM_PLY_WORK* gmPlyWork(GM_OBJ_WORK* obj) {
  return reinterpret_cast<GM_PLY_WORK*>(obj);
}
inline bool gmPlyOnGround(const GM_PLY_WORK* p) {
  return (p->obj.moveFlags & kGmMoveGround) != 0;
}
inline bool gmPlyFacingLeft(const GM_PLY_WORK* p) {
  return (p->obj.dispFlags & kGmDispMirrorX) != 0;
}
