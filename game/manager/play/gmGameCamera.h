// The game camera: places the stage's eight object cameras every frame.
// Camera 0 follows the players (dead zone or spring, zoom, two-player
// framing, look up and down, shake, the map's bounds); the others copy or
// derive from it. The manager state gmCameraMgr and the shake state are
// globals that players, gimmicks and bosses also write directly.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"

struct GM_CAMERA;

inline constexpr float kGmCameraZoomScale = 0.29972595f;  // world units per pixel at zoom 1.0
inline constexpr int32_t kGmCameraBaseW = 383;           // the base view in world units
inline constexpr int32_t kGmCameraBaseH = 215;

// manager flags
inline constexpr uint32_t kGmCamMgrTwoPlayer = 0x1;
inline constexpr uint32_t kGmCamMgrFrameX = 0x2;
inline constexpr uint32_t kGmCamMgrFrameXLast = 0x4;
inline constexpr uint32_t kGmCamMgrFrameY = 0x8;
inline constexpr uint32_t kGmCamMgrFrameYLast = 0x10;
inline constexpr uint32_t kGmCamMgrRange = 0x20;
inline constexpr uint32_t kGmCamMgrRangeFollows = 0x40;
inline constexpr uint32_t kGmCamMgrNoLook = 0x80;

struct GM_CAMERA_MGR {
  int32_t lookDir;     // 0 none, 1 up, 2 down
  int32_t lookFrames;
  int32_t lookOffset;
  float zoom;
  float zoomTarget;
  float zoomStep;
  float rangeUpper, rangeLower;
  float rangeTargetUpper, rangeTargetLower;
  float rangeStepDown, rangeStepUp;
  uint32_t flags;
  int32_t limitMode;     // 0..7, -1 none
  int32_t followChoice;  // -1 automatic, 0 player 1, 1 player 2
  int32_t followBySpeed;
  GM_VEC3 margins;  // what gmCameraSetMargins was given last
  int32_t lockMode;  // 0 free; 1 and 2 set by bosses (the players' screen-edge hold reads it)
};

struct GM_CAMERA_SHAKE {
  GM_VEC3 disp;
  GM_VEC3 step;
};

// A view size in pixels.
struct GM_CAMERA_PIXELS {
  int32_t w, h;
};

extern GM_CAMERA_MGR gmCameraMgr;
extern GM_CAMERA_SHAKE gmCameraShakeState;
// The slot of the player ahead along the course order in online play (0 or
// 1), or -1 for none; written by the online camera-direction areas.
extern int32_t gmCameraLeadSlot;
// The pixel view and the widescreen one (used with game flag 0x20000).
extern GM_CAMERA_PIXELS gmCameraPixelView;
extern GM_CAMERA_PIXELS gmCameraPixelViewWide;

// What the stage's scenery gives the camera set-up: the follow callbacks of
// its own object cameras (1 the far scenery's, 2 to 5 the map's background
// layers) and the map's flag word (bit n: layer n exists; 0 without a map).
struct GM_CAMERA_SCENERY {
  void (*followFar)(GM_CAMERA* camera);
  void (*followLayer)(GM_CAMERA* camera);
  uint32_t mapFlags;
};

// Makes the stage's object cameras: 0, 7, the far camera 1 (zones up to 8),
// one per background layer the map has, and 6; then the manager's state.
void gmCameraInit(const GM_CAMERA_SCENERY& scenery);
void gmCameraSetPosition(float x, float y, float z);
void gmCameraShake(float x, float y, float z, int32_t frames);
void gmCameraSetMargins(float x, float y, float z);
void gmCameraResetMargins();
// Camera 0's dead-zone rest margins for a ride that wants the view placed
// differently (the stopper, the rock and gear rides): rest = (x, y, z), the
// margins now 0. Unlike gmCameraSetMargins the manager keeps the margins it
// was last given; gmCameraResetOffset puts the stage's own back.
void gmCameraSetOffset(float x, float y, float z);
void gmCameraResetOffset();
void gmCameraResetLagLimits();
void gmCameraUpdateScroll(GM_CAMERA* camera);
float gmCameraViewWidth();
float gmCameraViewHeight();
float gmCameraViewWidthZoomed();
float gmCameraViewHeightZoomed();
float gmCameraZoomWidthMax();
float gmCameraZoomWidthMin();
float gmCameraViewCenterX();
float gmCameraViewCenterY();
void gmCameraSetZoomRange(float a, float b);
void gmCameraSetZoomTarget(float a, float b);
// The depth at which bosses put their floor effects: the main plane's.
float gmCameraFloorZ();
int gmCameraEdgeLockX();
int gmCameraEdgeLockXOther();
int gmCameraEdgeLockY();
int gmCameraEdgeLockYOther();
int gmCameraLockAxisTest();
void gmCameraDrawCommand(uint32_t key);
// The result screens' freeze: camera 0 follows the campaign way, zoom 1.0,
// no shake.
void gmCameraFreezeForRetry();

// Steps used by the follow callbacks (the zoom toward its target, the zoom
// range toward its targets, the shake's decay, the clamp into the map, the
// look offset).
void gmCameraZoomStep(GM_CAMERA* camera);
void gmCameraZoomRangeStep();
float gmCameraShakeDecay(float v, float step);
float gmCameraShakeDecayX(float v, float step);
void gmCameraClampToMap(GM_VEC3* point, float w, float h);
void gmCameraLookOffset(GM_CAMERA* camera);

// Follow callbacks.
void gmCameraFollow(GM_CAMERA* camera);
void gmCameraFollowKv1(GM_CAMERA* camera);
void gmCameraFollowSpecial(GM_CAMERA* camera);
void gmCameraFollowCopy(GM_CAMERA* camera);
void gmCameraFollowCopyPoints(GM_CAMERA* camera);
