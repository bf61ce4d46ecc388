// The snapshot target: a one-off capture of the finished picture into a
// destination target, driven by the task "GM_SNAP_CAP_UPDATE" and handed to
// the post effects (which then render the finished frame into the
// destination) through the capture flag of "GM_PFX_UPDATE".
#pragma once
#include <atomic>
#include <cstdint>

struct GS_TASK_HEAD;
struct PlTexture;
struct KY_RENDER_TARGET;

struct GM_SNAP_TARGET {
  uint8_t active;
  uint8_t bufferCreated;
  uint8_t capturedOnce;
  uint8_t capturing;
  uint8_t followUpQueued;
  int32_t captureKey, captureHandler;
  int32_t followKey, followHandler;
  KY_RENDER_TARGET* destination;  // the post effects render the captured frame into it
  // 1 once the render thread drew the capture; the follow-up clears it.
  std::atomic<int32_t> filled;
};

// The stage's target (made once; null when the heap has no room).
GM_SNAP_TARGET* gmSnapTargetInit();
GM_SNAP_TARGET* gmSnapTarget();
void gmSnapTargetDestroy();
// Only when inactive: every flag, command and the destination cleared.
void gmSnapTargetReset(GM_SNAP_TARGET* t);
// 1 when inactive or nothing is pending; then inactive and reset.
int gmSnapTargetRelease(GM_SNAP_TARGET* t);
// Ready to capture (active, buffer made, capturing, destination set); -1
// when not, else the destination flag (0 waiting, 1 filled).
int gmSnapTargetIsReady(const GM_SNAP_TARGET* t);
// One frame of a capture: the capture command while the destination is not
// filled, then the follow-up once. Returns 1 when done.
int gmSnapTargetCapture(GM_SNAP_TARGET* t);

// The stage: start (capture handler 21, follow-up 20), release, idle (no
// capture task), and a capture at a draw key into a destination: 1 when it
// was started.
void gmSnapStart();
int gmSnapRelease();
int gmSnapIsIdle();
int gmSnapCapture(int32_t key, KY_RENDER_TARGET* destination);
// The destination of the capture under way on the active target (null
// without a target, inactive, or no capture set): the post effects render
// the finished frame into it.
KY_RENDER_TARGET* gmSnapDestination();
// The snapshot's texture: the picture of the destination the target
// captures into, while it has one (null without a target, inactive, or no
// capture set). Game thread; what the render thread needs of it is recorded.
PlTexture* gmSnapTexture();
// Ends "GM_SNAP_CAP_UPDATE" when it runs (the teardown).
void gmSnapTaskEnd();

// The stage the snapshot is taken for (-1 none; the title backdrop's is 46,
// past every per-stage table), and the row of the per-stage tables it may
// read: the stage when it is one of the 36 rows, else -1.
extern int32_t gmSnapStageNo;
int32_t gmSnapStageRow();
