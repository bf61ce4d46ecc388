/*
 * Loads and unloads the course's part models, course data and far model as step tasks spread over
 * frames, so the game thread polls instead of blocking. The build task requests the parts, waits
 * for them, has a worker thread read the course and then selects path 0. The release task waits
 * until the build task is gone, unloads, waits for the renderer and only then frees. A second pair
 * of tasks does the same for the far model, whose controller must be created beforehand. Each task
 * enters itself in a global pointer when constructed and clears it when destroyed, and the Done
 * functions and the release tasks go by these pointers.
 */
#include "special_stage/course/ssMapTasks.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "shell/aoWorkerThread.h"
#include "shell/gmStepTask.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapState.h"

gm::CStepTask* ssMapBuildInst = nullptr;
gm::CStepTask* ssMapReleaseInst = nullptr;
gm::CStepTask* ssMapFarBuildInst = nullptr;
gm::CStepTask* ssMapFarReleaseInst = nullptr;
AO_MODEL_CTRL* ssMapFarCtrl = nullptr;
// What the worker runs. With null the build still completes, without reading a course.
void (*ssMapWorkerBody)() = ssMapBuildCourse;

namespace {

// The same words as kSsSectionFlagsFar and kSsSectionFlagsB, loaded as an additional option pair
// for the rows marked farPair.
constexpr AO_OPTION_PAIR kFarPair{0x20000, 0x8000022};

// Where a part slot's model and textures come from.
struct PartRow {
  int32_t modelFile, modelEntry;
  int32_t texFile, texEntry;  // texEntry -1: the file itself
  uint32_t wordA, wordB;
  bool farPair;
};
// The row order is the slot numbering that ssMapDrawSections uses: 0 and 1 near floor and tube, 2
// decoration, 3 to 5 checkpoints, 6 and 7 far floor and tube. Reordering rows changes what is
// drawn.
constexpr PartRow kPartRows[kSsMapPartSlots] = {
    {kSsFileParts, 0, kSsFilePartTex, 0, 0x20020000, 0x8000022, true},
    {kSsFileParts, 1, kSsFilePartTex, 0, 0x20020000, 0x8000022, true},
    {kSsFileParts, 2, kSsFilePartTex, 0, 0x20000, 0x8000022, false},
    {kSsFileCheckpoints, 0, kSsFileCheckpointTex, -1, 0x20020000, 0x8000022, true},
    {kSsFileCheckpoints, 1, kSsFileCheckpointTex, -1, 0x20020000, 0x8000022, true},
    {kSsFileCheckpoints, 2, kSsFileCheckpointTex, -1, 0x20020000, 0x8000022, true},
    {kSsFileParts, 3, kSsFilePartTex, 0, 0x20020000, 0x8000022, true},
    {kSsFileParts, 4, kSsFilePartTex, 0, 0x20020000, 0x8000022, true},
};

const KY_ARCHIVE* fileArchive(int32_t slot) {
  return static_cast<const KY_ARCHIVE*>(ssFileSlot[slot]);
}

// Entry of an archive, with its size; null for a null archive.
void* archiveEntry(const KY_ARCHIVE* archive, int32_t index, uint32_t* size) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* data = archive ? kyArchiveEntry(archive, uint32_t(index), &entry) : nullptr;
  if (size) *size = data && entry ? entry->size : 0;
  return data;
}

// 1 once the controller's last request has been carried out (a finished id
// becomes -1); also without a model.
int requestSettled(AO_MODEL_CTRL* c) {
  // A finished id is replaced by -1, so polling again in later frames does not ask the renderer
  // about it a second time.
  if (!c->record || c->request == -1) return 1;
  if (!kyRenderRequestDone(c->request)) return 0;
  c->request = -1;
  return 1;
}

class CourseWorker final : public aoWorkerThread {
 public:
  // Stops the thread while the object is still whole, as Run uses it until it returns.
  ~CourseWorker() override { Stop(); }
  int Run(int) override {
    if (ssMapWorkerBody) ssMapWorkerBody();
    // Set after the body has returned: CourseData takes a non-zero status to mean that the course
    // is complete.
    SetStatus(1);
    return 0;
  }
};

class SsMapBuild final : public gm::CStepTaskOwner {
 public:
  SsMapBuild() {
    ssMapBuildInst = this;
    SetStep(&SsMapBuild::LoadParts);
    Bind("ssMapBuild", 0);
  }
  // Leaving while the worker runs waits here until it has ended.
  ~SsMapBuild() override {
    worker_.Stop();
    running_ = 0;
    // Cleared only after the worker has stopped. SsMapRelease begins when this pointer is null and
    // frees the course the worker writes to.
    if (ssMapBuildInst == this) ssMapBuildInst = nullptr;
  }

  void LoadParts() {
    SS_MAP_STATE* s = ssMapStateInst;
    if (!s) {
      SetStep(&SsMapBuild::CourseData);
      return;
    }
    // The requests are issued in the step's first frame only; later frames just poll.
    if (FramesBefore() == 0) {
      for (int32_t i = 0; i < kSsMapPartSlots; ++i) {
        const PartRow& row = kPartRows[i];
        uint32_t size = 0;
        void* model = archiveEntry(fileArchive(row.modelFile), row.modelEntry, &size);
        const KY_ARCHIVE* tex = row.texEntry < 0
                                    ? fileArchive(row.texFile)
                                    : static_cast<const KY_ARCHIVE*>(archiveEntry(fileArchive(row.texFile), 0, nullptr));
        aoModelCtrlInit(&s->parts[i], model, size, tex, row.wordA, row.wordB);
        aoModelCtrlLoad(&s->parts[i], row.farPair ? &kFarPair : nullptr, row.farPair ? 1 : 0);
      }
    }
    for (AO_MODEL_CTRL& c : s->parts) {
      // One pending request ends this frame's pass, and the step runs again next frame.
      if (!requestSettled(&c)) return;
    }
    const auto* motions =
        static_cast<const KY_ARCHIVE*>(archiveEntry(fileArchive(kSsFilePartMotion), 0, nullptr));
    // The decoration gets its motion only after all the parts have settled, and then loops.
    AO_MODEL_CTRL* deco = &s->parts[kSsPartDecoration];
    aoModelCtrlSetMotion(deco, motions);
    aoModelCtrlPlay(0, deco, 0);
    deco->current.loop = 1;
    SetStep(&SsMapBuild::CourseData);
  }

  // 1 while the parts load, 2 during the course data step; ssMapBuildPhase adds 0 for no task.
  int32_t Phase() const { return CurrentStep() == StepOf(&SsMapBuild::LoadParts) ? 1 : 2; }

  void CourseData() {
    if (FramesBefore() == 0) {
      running_ = 1;
      if (!worker_.Start(0, ssMapWorkerPriority())) {
        kyDebugPrintf("ssMapBuild: no worker thread; the course is read on the game thread\n");
        // Without a thread the course is read here, which holds up this frame. running_ is then 0
        // and path 0 is selected in the same call.
        if (ssMapWorkerBody) ssMapWorkerBody();
        running_ = 0;
      }
    }
    if (running_) {
      if (worker_.Status() == 0) return;
      // Ends the thread before the game thread uses the data it wrote.
      worker_.Stop();
      running_ = 0;
    }
    // If path 0 is refused the task ends all the same, so ssMapStateHasPath is what tells whether
    // there is a path to run on.
    ssMapStateSwitchPath(0);
    StepEnd();
  }

 private:
  CourseWorker worker_;
  int32_t running_ = 0;
};

// Substep 0 waits for the build task to go, 1 requests the unloads, and 2 waits until they are
// carried out. Free then releases the contents; the state itself remains until ssMapStateDelete.
class SsMapRelease final : public gm::CStepTaskOwner {
 public:
  SsMapRelease() {
    ssMapReleaseInst = this;
    SetStep(&SsMapRelease::Unload);
    Bind("ssMapRelease", 0);
  }
  ~SsMapRelease() override {
    if (ssMapReleaseInst == this) ssMapReleaseInst = nullptr;
  }

  void Unload() {
    if (FramesBefore() == 0) SetSubStep(0);
    SS_MAP_STATE* s = ssMapStateInst;
    switch (SubStep()) {
      case 0:
        if (!ssMapBuildInst) SetSubStep(1);
        break;
      case 1:
        if (s) {
          for (AO_MODEL_CTRL& c : s->parts) aoModelCtrlUnload(&c);
        }
        SetSubStep(2);
        break;
      default:
        if (s) {
          for (AO_MODEL_CTRL& c : s->parts) {
            // Controllers are not released while a request on one of them is still pending.
            if (!requestSettled(&c)) return;
          }
        }
        SetStep(&SsMapRelease::Free);
        break;
    }
  }

  void Free() {
    if (SS_MAP_STATE* s = ssMapStateInst) {
      ssMapCourseFree(s);
      for (AO_MODEL_CTRL& c : s->parts) aoModelCtrlRelease(&c);
    }
    StepEnd();
  }
};

class SsMapFarBuild final : public gm::CStepTaskOwner {
 public:
  SsMapFarBuild() {
    ssMapFarBuildInst = this;
    SetStep(&SsMapFarBuild::Load);
    Bind("ssMapFarBuild", 0);
  }
  ~SsMapFarBuild() override {
    if (ssMapFarBuildInst == this) ssMapFarBuildInst = nullptr;
  }

  void Load() {
    AO_MODEL_CTRL* c = ssMapFarCtrl;
    const KY_ARCHIVE* file = fileArchive(kSsFileFar);
    // Without a controller there is nothing to load into, and the task ends at once instead of
    // waiting.
    if (!c) {
      StepEnd();
      return;
    }
    if (FramesBefore() == 0) {
      // The far file holds an archive with the model in entry 0, the textures in entry 1 and the
      // motions in entry 2.
      const auto* inner = static_cast<const KY_ARCHIVE*>(archiveEntry(file, 0, nullptr));
      uint32_t size = 0;
      void* model = archiveEntry(inner, 0, &size);
      const auto* tex = static_cast<const KY_ARCHIVE*>(archiveEntry(file, 1, nullptr));
      aoModelCtrlInit(c, model, size, tex, 0, 0);
      aoModelCtrlLoad(c, nullptr, 0);
    }
    if (!requestSettled(c)) return;
    aoModelCtrlSetMotion(c, static_cast<const KY_ARCHIVE*>(archiveEntry(file, 2, nullptr)));
    StepEnd();
  }
};

class SsMapFarRelease final : public gm::CStepTaskOwner {
 public:
  SsMapFarRelease() {
    ssMapFarReleaseInst = this;
    SetStep(&SsMapFarRelease::WaitBuild);
    Bind("ssMapFarRelease", 0);
  }
  ~SsMapFarRelease() override {
    if (ssMapFarReleaseInst == this) ssMapFarReleaseInst = nullptr;
  }

  void WaitBuild() {
    // Waits for the build task to go, so that the two never work on the controller at the same
    // time.
    if (!ssMapFarBuildInst) SetStep(&SsMapFarRelease::Unload);
  }

  void Unload() {
    AO_MODEL_CTRL* c = ssMapFarCtrl;
    if (!c) {
      StepEnd();
      return;
    }
    // The unload is requested once; the release follows in whichever frame finds it carried out.
    if (FramesBefore() == 0) aoModelCtrlUnload(c);
    if (!requestSettled(c)) return;
    aoModelCtrlRelease(c);
    StepEnd();
  }
};

template <class T>
void createOnce(gm::CStepTask* inst) {
  if (inst) return;
  // The result needs no storing, because the constructor enters the task in its global pointer. If
  // the allocation fails that pointer stays null.
  if (!new (std::nothrow) T()) kyDebugPrintf("ssMap: no room for a map task\n");
}

}  // namespace

void ssMapBuildCreate() {
  createOnce<SsMapBuild>(ssMapBuildInst);
}
int ssMapBuildDone() {
  // Also 1 when the task was never created or found no room, so done does not mean that loading
  // succeeded.
  return ssMapBuildInst ? 0 : 1;
}
void ssMapReleaseCreate() {
  createOnce<SsMapRelease>(ssMapReleaseInst);
}
int ssMapReleaseDone() {
  return ssMapReleaseInst ? 0 : 1;
}
void ssMapFarBuildCreate() {
  createOnce<SsMapFarBuild>(ssMapFarBuildInst);
}
int ssMapFarBuildDone() {
  return ssMapFarBuildInst ? 0 : 1;
}
void ssMapFarReleaseCreate() {
  createOnce<SsMapFarRelease>(ssMapFarReleaseInst);
}
int ssMapFarReleaseDone() {
  return ssMapFarReleaseInst ? 0 : 1;
}

// Must run before the far build task's load step. A second call keeps the existing controller.
void ssMapFarCtrlCreate() {
  if (ssMapFarCtrl) return;
  void* block = kyHeapAlloc(sizeof(AO_MODEL_CTRL), 0);
  if (!block) return;
  ssMapFarCtrl = new (block) AO_MODEL_CTRL{};
  aoModelCtrlInit(ssMapFarCtrl, nullptr, 0, nullptr, 0, 0);
}

void ssMapFarCtrlDelete() {
  if (!ssMapFarCtrl) return;
  // The controller gives up what it holds before its own memory is freed.
  aoModelCtrlRelease(ssMapFarCtrl);
  kyHeapFree(ssMapFarCtrl);
  ssMapFarCtrl = nullptr;
}

void ssMapFarStep() {
  AO_MODEL_CTRL* c = ssMapFarCtrl;
  if (!c) return;
  // Advances the motion by one frame per call, so its speed follows how often this is called.
  aoModelCtrlSetFrame(c, c->current.frame + 1.0f);
  aoModelCtrlStep(c);
}

void ssMapFarCamera() {
  QX_CAMERA camera{};
  camera.kind = 0;
  // 30 degrees in QX_ANGLE units. From z = 4500 toward the origin, the far plane at 5000 reaches
  // 500 units behind it.
  camera.fov = 5461;
  camera.aspect = 1.7777778f;
  camera.nearZ = 1.0f;
  camera.farZ = 5000.0f;
  camera.position = {0.0f, 0.0f, 4500.0f};
  camera.target = {0.0f, 0.0f, 0.0f};
  camera.up = {0.0f, 1.0f, 0.0f};
  ssDrawPushCamera(&camera, 1);
  kyDrawPushFogEnable(1, 0);
}

int32_t ssMapBuildPhase() {
  // The cast holds because only SsMapBuild's constructor puts a task in this pointer here.
  return ssMapBuildInst ? static_cast<SsMapBuild*>(ssMapBuildInst)->Phase() : 0;
}

int32_t ssMapWorkerPriority() {
  return 0;
}
