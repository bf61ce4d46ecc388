// GM_OBJ_WORK: the common work record at the start of every game object's
// work block. The block's size is chosen by the creator; what a kind of
// object adds lies behind these fields. Links to other objects that are kept
// across frames are handles (game/objects/gmObjHandle.h).
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GS_TASK_HEAD;
struct GS_SND_CUE;
struct GM_MODEL;
struct GM_HIT_BOX;
struct GM_SOLID;
struct GM_EFF_INST;  // effect instance (comes with the effect instances)
struct GM_KYA_INST;  // layout-animation instance (likewise)
struct GM_OBJ_WORK;

using GM_OBJ_FUNC = void (*)(GM_OBJ_WORK* obj);
using GM_OBJ_TEST = int (*)(GM_OBJ_WORK* obj);

// A 32-bit word the object layer never touches; its kinds read it bit-exactly
// as an integer or a float.
union GM_OBJ_WORD {
  int32_t i;
  uint32_t u;
  float f;
};
static_assert(sizeof(GM_OBJ_WORD) == 4);

struct GM_VEC3 {
  float x, y, z;
};

// flags
inline constexpr uint32_t kGmObjLayer1 = 0x1;           // map probes use collision layer 1
inline constexpr uint32_t kGmObjDefeated = 0x2;         // hit boxes take no part in hits
inline constexpr uint32_t kGmObjKill = 0x4;             // release begins at the next main
inline constexpr uint32_t kGmObjKillNext = 0x8;         // becomes kGmObjKill at the next main
inline constexpr uint32_t kGmObjNoCull = 0x10;          // the kill test is not called
inline constexpr uint32_t kGmObjNoPause = 0x20;         // exempt from the object pause
inline constexpr uint32_t kGmObjMainPaused = 0x40;      // main runs while paused
inline constexpr uint32_t kGmObjNoMain2 = 0x80;         // second main not run
inline constexpr uint32_t kGmObjNoWait = 0x100;         // runs before its model or layout is ready
inline constexpr uint32_t kGmObjKeepOnParentKill = 0x200;
inline constexpr uint32_t kGmObjFollowParent = 0x400;
inline constexpr uint32_t kGmObjCopyParentDisp = 0x800;  // display bits 0x4..0x20 from the parent
inline constexpr uint32_t kGmObjNoFreeze = 0x2000;
inline constexpr uint32_t kGmObjNoShake = 0x4000;
inline constexpr uint32_t kGmObjCollidePaused = 0x10000;
inline constexpr uint32_t kGmObjNoParentMirror = 0x20000;
inline constexpr uint32_t kGmObjPostPaused = 0x40000;
inline constexpr uint32_t kGmObjNoParentHide = 0x80000;
inline constexpr uint32_t kGmObjOwnsUserBuf = 0x800000;
inline constexpr uint32_t kGmObjOwnsSolid = 0x1000000;
inline constexpr uint32_t kGmObjOwnsBoxes = 0x2000000;
inline constexpr uint32_t kGmObjOwnsKya = 0x4000000;
inline constexpr uint32_t kGmObjOwnsModel = 0x8000000;
inline constexpr uint32_t kGmObjOwnsEffect = 0x10000000;
inline constexpr uint32_t kGmObjModelCopy = 0x20000000;
inline constexpr uint32_t kGmObjNoSolidLink = 0x40000000;

// dispFlags read by the object layer
inline constexpr uint32_t kGmDispMirrorX = 0x1;
inline constexpr uint32_t kGmDispMirrorY = 0x2;
inline constexpr uint32_t kGmDispLoop = 0x4;
inline constexpr uint32_t kGmDispHeld = 0x10;
inline constexpr uint32_t kGmDispHidden = 0x20;
inline constexpr uint32_t kGmDispNoAxisScale = 0x100000;

// moveFlags read by the object layer
inline constexpr uint32_t kGmMoveGround = 0x1;
inline constexpr uint32_t kGmMoveContacts = 0xF;
inline constexpr uint32_t kGmMoveWallFlag = 0x20;
inline constexpr uint32_t kGmMoveGroundSpeed = 0x40;
inline constexpr uint32_t kGmMoveGravity = 0x80;
inline constexpr uint32_t kGmMoveNoMap = 0x100;
inline constexpr uint32_t kGmMoveNoMoveCb = 0x2000;
inline constexpr uint32_t kGmMoveNoGroundXY = 0x8000;
inline constexpr uint32_t kGmMoveSlopeAccel = 0x20000;
inline constexpr uint32_t kGmMoveWasGround = 0x400000;
inline constexpr uint32_t kGmMovePushTaker = 0x1000000;  // takes x movement from its rideX carrier
inline constexpr uint32_t kGmMovePushGiver = 0x2000000;
inline constexpr uint32_t kGmMoveNoWind = 0x4000000;
inline constexpr uint32_t kGmMoveClearRide = 0x8000000;

inline constexpr int kGmObjMapProbes = 16;

struct GM_OBJ_WORK {
  GM_OBJ_WORK* prev;  // global object list, creation order
  GM_OBJ_WORK* next;
  GM_OBJ_WORK* drawPrev;  // draw-order list, rebuilt every frame by the draw-order hook
  GM_OBJ_WORK* drawNext;
  GS_TASK_HEAD* task;
  GM_OBJ_HANDLE handle;  // this object's own handle
  uint32_t workSize;     // bytes of the work block, as asked of gmObjCreate
  int32_t pauseLevel;    // 0..255
  uint16_t kind;         // 2 enemy, 3 other placed object, 5 effect; 0 unless set
  float shakeTimer;
  float freezeTimer;
  float timer;
  int16_t viewMargin;
  int16_t viewLeftIn;
  int16_t viewTopIn;
  int16_t viewRightOut;
  int16_t viewBottomOut;
  uint32_t flags;      // kGmObj...
  uint32_t moveFlags;  // kGmMove...
  uint32_t dispFlags;  // kGmDisp...
  uint32_t envFlags;   // render bits 0x80, 0x100, 0x200 of the stage environment
  uint32_t landMask;   // 0x11 << quadrant: no standing in that down quadrant
  uint16_t angle[3];   // x, y, z; z is also the slope angle
  GM_VEC3 scale;
  GM_VEC3 pos;  // game y grows downward
  GM_VEC3 drawOffset;
  GM_VEC3 drawOffsetPrev;
  GM_VEC3 parentOffset;
  // movement block
  GM_VEC3 prevPos;
  GM_VEC3 speed;
  GM_VEC3 accel;     // added to speed after each move
  GM_VEC3 rideDisp;  // taken over from carriers this frame; cleared after each move
  GM_VEC3 moveDisp;  // applied by the last move, time step included
  float groundSpeed;
  uint16_t slopeDeadZone;
  uint16_t moveAngle;  // gravity angle: turns the x/y displacement
  float slopeAccelWith;
  float slopeAccelAgainst;
  float groundSpeedMax;
  float gravity;
  float fallSpeedMax;
  float rideLimit;
  uint32_t mapHits;
  uint32_t mapHitsPrev;
  int16_t mapBox[4];
  uint8_t mapProbe[kGmObjMapProbes];
  // callbacks
  GM_OBJ_FUNC main2;
  GM_OBJ_FUNC main;
  GM_OBJ_FUNC draw;
  GM_OBJ_FUNC draw2;
  GM_OBJ_FUNC move;
  GM_OBJ_FUNC collide;
  GM_OBJ_FUNC post;
  GM_OBJ_FUNC mapCollide;  // null: the system's hookMapCollide
  GM_OBJ_TEST killTest;    // nonzero: kill; gmObjOutOfView by default
  GM_OBJ_TEST releaseStart;
  GM_OBJ_TEST releaseBusy;
  GM_OBJ_HANDLE rideOn;  // ride link: carrier whose movement this object takes over
  GM_OBJ_HANDLE rideX;   // touched object: carrier whose x movement it takes over
  GM_OBJ_HANDLE parent;
  GM_OBJ_HANDLE owner;  // owner (or part) link of the object kinds; never read here
  void* userBuf;        // freed at destroy with kGmObjOwnsUserBuf
  GM_MODEL* model;
  GM_EFF_INST* effect;
  GM_KYA_INST* kya;
  GS_SND_CUE* cue;
  GM_SOLID* mapColl;
  GM_VEC3 disp;  // added after collision, taken off before the next main
  GM_VEC3 dispLast;
  uint32_t boxCount;  // 1..32
  GM_HIT_BOX* boxes;
  // free words of the object kinds, never touched by the object layer
  GM_OBJ_WORD word[3];
  float scriptRate;      // rate the script services read
  const char* kindName;  // what --trace=objects counts it as (lasting text); null: its task's name
};

inline GM_OBJ_HANDLE gmObjHandle(const GM_OBJ_WORK* obj) {
  return obj ? obj->handle : GM_OBJ_HANDLE{};
}
