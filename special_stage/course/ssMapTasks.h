// The tasks that load and release the course's part models and course data
// ("ssMapBuild", "ssMapRelease") and the far scenery ("ssMapFarBuild",
// "ssMapFarRelease"), one module each of the build and release lists, and
// the far scenery's per-frame step and camera.
//
// The map build loads the eight part models into the course state's slots
// on the game thread, then parses the course file on a worker thread while
// the game thread goes on running its tasks; once the worker has ended the
// cursor is placed at the start of path 0. A release waits until its build
// is gone, so a build still running when the stage is left ends first.
#pragma once
#include <cstdint>

#include "shell/aoModelCtrl.h"

namespace gm {
class CStepTask;
}

// Part slots of the course state.
enum : int32_t {
  kSsPartFloor = 0,       // half-pipe section, the first five drawn
  kSsPartTube = 1,        // closed-tube section, the first five drawn
  kSsPartDecoration = 2,  // animated
  kSsPartCheckpoint = 3,  // 3 to 5
  kSsPartFloorFar = 6,
  kSsPartTubeFar = 7,
};

// File slots the map tasks read.
enum : int32_t {
  kSsFileFar = 8,
  kSsFileParts = 9,
  kSsFilePartTex = 10,
  kSsFilePartMotion = 11,
  kSsFileCheckpoints = 12,
  kSsFileCheckpointTex = 13,
};

// Non-null exactly while the object exists.
extern gm::CStepTask* ssMapBuildInst;
extern gm::CStepTask* ssMapReleaseInst;
extern gm::CStepTask* ssMapFarBuildInst;
extern gm::CStepTask* ssMapFarReleaseInst;

// Each creator makes its object (nothing when it exists or there is no
// room); each done test answers 1 once its object is gone.
void ssMapBuildCreate();
int ssMapBuildDone();
void ssMapReleaseCreate();
int ssMapReleaseDone();
void ssMapFarBuildCreate();
int ssMapFarBuildDone();
void ssMapFarReleaseCreate();
int ssMapFarReleaseDone();

// The far scenery's model controller, made empty by the build list.
extern AO_MODEL_CTRL* ssMapFarCtrl;
void ssMapFarCtrlCreate();
void ssMapFarCtrlDelete();

// Per frame: the far model one frame on (wrapping) and applied.
void ssMapFarStep();
// Per frame: the far camera on key 1 (30 degrees, aspect 16:9, near 1, far
// 5000, eye (0, 0, 4500) looking at the origin), fog off there.
void ssMapFarCamera();

// The map build's phase: 0 no build, 1 loading the parts, 2 reading the
// course.
int32_t ssMapBuildPhase();
// What the worker runs: ssMapBuildCourse (tests may hold it).
extern void (*ssMapWorkerBody)();

// The worker's priority: the game thread's own where the platform reports
// it, else normal (0). This platform has no query.
int32_t ssMapWorkerPriority();
