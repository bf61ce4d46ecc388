// The object system: the global record GM_OBJ_SYS, the "object" task that
// runs once per frame after the objects (hit pass, camera, draw pass, frame
// end), object creation and destruction, the per-frame order of an object's
// callbacks (gmObjMain), the deferred kill and release, the object pause
// stack, the default out-of-view kill test and the time-step functions.
//
// A kill is only ever a flag (kGmObjKill or kGmObjKillNext) that the object's
// own next main turns into its release; callbacks may kill any object,
// themselves included, at any time.
#pragma once
#include <cstdint>

#include "framework/kyRenderState.h"
#include "game/objects/gmObjWork.h"

struct GM_RES_SLOT;

// sysFlags
inline constexpr uint32_t kGmSysPaused = 0x1;
inline constexpr uint32_t kGmSysPauseRequested = 0x2;
inline constexpr uint32_t kGmSysCulling = 0x8;
inline constexpr uint32_t kGmSysMapCollide = 0x20;
inline constexpr uint32_t kGmSysHitPass = 0x40;
// Cleared by the players' full reset; nothing in the object layer sets it.
inline constexpr uint32_t kGmSysPlayerRestart = 0x400;
inline constexpr uint32_t kGmSysNoCull = 0x10000;
inline constexpr uint32_t kGmSysUnscaledBoxes = 0x400000;
inline constexpr uint32_t kGmSysStop = 0x10000000;
inline constexpr uint32_t kGmSysKillPaused = 0x20000000;
inline constexpr uint32_t kGmSysKeepResTable = 0x40000000;
inline constexpr uint32_t kGmSysShutdown = 0x80000000;

inline constexpr int kGmPauseStackMax = 16;

// Scroll origins, as (x, y) pairs.
struct GM_SCROLL {
  float normal[2];  // for the two screen sizes
  float wide[2];
  float view[2];      // viewX, viewY: left and top of the view, clamped into the map
  float viewPrev[2];  // last frame's
  float base[2];      // at the base zoom
};

struct GM_OBJ_SYS {
  float viewScale[3];
  float axisScale[3];  // world to drawing; 3.2 on stages
  float timeStep;      // every per-frame amount of the object layer is multiplied by it
  float wind[2];       // added to the speed of moved objects (see gmObjMove)
  uint32_t sysFlags;   // kGmSys...
  int16_t screenW, screenH;
  int16_t viewW, viewH;
  int32_t pauseCur;  // meaningful only with kGmSysPaused; -1 after the last pop
  int32_t pauseReq;
  int32_t pauseDepth;
  int32_t pauseLevels[kGmPauseStackMax];
  int32_t pauseOwners[kGmPauseStackMax];
  float orthoHeight;
  GM_SCROLL scroll;
  int32_t camIndex;  // active object camera, -1 none
  int32_t camMode;   // 0 perspective, 1 orthographic
  KY_RENDER_STATE renderStateDefault;  // the draw state's default block
  int8_t footLift;
  GM_RES_SLOT* resTable;
  int32_t resCount;
  GM_OBJ_WORK* objHead;  // the object list, gmObjList
  GM_OBJ_WORK* objTail;
  GM_OBJ_WORK* drawHead;  // the draw-order list
  GM_OBJ_WORK* drawTail;
  void (*hookPre)();
  void (*hookPost)();
  void (*hookDrawOrder)();  // builds the draw-order list, walked instead of the object list
  GM_OBJ_FUNC hookMapCollide;
  GM_OBJ_FUNC hookObjPre;
  GM_OBJ_FUNC hookObjPost;  // every object, every frame, even paused
  GM_OBJ_FUNC hookCollide;
};

extern GM_OBJ_SYS gmObjSys;
// The object task's head, null while no object system exists.
GS_TASK_HEAD* gmObjSysTask();
// gmScrollOriginX/Y: the left and top of the view.
inline float& gmScrollOriginX() { return gmObjSys.scroll.view[0]; }
inline float& gmScrollOriginY() { return gmObjSys.scroll.view[1]; }
// The first object of the global list.
inline GM_OBJ_WORK* gmObjList() { return gmObjSys.objHead; }

// --- object system ---
// The fifth argument is not used.
void gmObjSysCreate(int16_t viewW, int16_t viewH, uint8_t group, uint16_t priority, float unused,
                    float orthoHeight);
void gmObjSysKillAll();

// --- objects ---
// kindName (lasting text) names the object's kind for --trace=objects; null:
// the name of the type whose create function runs (gmObjTypeMake), if any.
GM_OBJ_WORK* gmObjCreate(uint16_t priority, uint8_t group, uint8_t pauseLevel, uint32_t size,
                         const char* kindName = nullptr);
void gmObjReleaseWait(GS_TASK_HEAD* head);
void gmObjDestroy(GS_TASK_HEAD* head);
void gmObjSoundRenew(GM_OBJ_WORK* obj);
int gmObjSoundFree(GM_OBJ_WORK* obj);
void gmObjSetHitBoxes(GM_OBJ_WORK* obj, GM_HIT_BOX* boxes, uint32_t count);
void gmObjSetMapBox(GM_OBJ_WORK* obj, int16_t a, int16_t b, int16_t c, int16_t d);
// The shake pattern's step (each 1, 0.5 or -0.5 or -1) for a shake timer.
void gmObjShakePattern(float timer, float* x, float* y);

// --- kill test and view ---
// The view the objects live in: the scroll origin and the view size, each
// side narrowed to (2 - view scale) of it away from 1. The kill test, the
// players' clamp into the view and the partner's off-screen test all
// measure against it.
struct GM_VIEW_RECT {
  int32_t left, top, right, bottom;
};
GM_VIEW_RECT gmViewRect();
int gmObjOutOfView(GM_OBJ_WORK* obj);
int gmViewIsOutside(float x, float y, int16_t margin, int16_t leftIn, int16_t topIn, int16_t rightOut,
                    int16_t bottomOut);

// --- pause ---
void gmObjPausePush(int32_t level, int32_t owner);
void gmObjPausePush7();
int gmObjPausePop(int32_t owner);
int gmObjPausePop7();
int gmObjPauseActive(uint32_t flags);
int gmObjIsPaused(const GM_OBJ_WORK* obj);

// --- time ---
float gmTimerDec(float v);
float gmTimerInc(float v);

// Within [1 - 2^-23, 1 + 2^-23]: the object layer's "is one" test.
inline bool gmNearOne(float v) {
  return v >= 1.0f - 0x1p-23f && v <= 1.0f + 0x1p-23f;
}
