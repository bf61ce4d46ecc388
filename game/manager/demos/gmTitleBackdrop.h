// The title screen's live backdrop: the far scenery of zone 1 seen through a
// slowly travelling camera, with the zone's stage environment, lights and
// post effects, a screen capture and a snapshot target. The title screen
// makes one, steps its preparation each frame until it is prepared, starts
// and stops it (a start freezes it behind a captured picture), shows or
// hides its scenery and steps its release before deleting it. Every step
// operation returns at once and is called again next frame.
#pragma once
#include <cstdint>

#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmCamera.h"

struct dmTexArchive;

// The backdrop interface the title screen drives.
class gmBackdrop {
 public:
  virtual ~gmBackdrop() = default;
  virtual void Prepare() = 0;
  virtual void Release() = 0;
  virtual int IsPrepared() const = 0;
  virtual int IsReleased() const = 0;
  virtual void Update() = 0;
  virtual void Start() = 0;
  virtual int IsStarted() const = 0;
  virtual void Stop() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // 1 once a file it needs was missing or refused: it will never be
  // prepared, and its owner goes on without it (still releasing it).
  virtual int IsFailed() const { return 0; }
};

// A step of the preparation: 0 not begun, 1 in progress, 2 done, 4 released.
enum : int32_t { kGmTitleStepNone = 0, kGmTitleStepBusy = 1, kGmTitleStepDone = 2, kGmTitleStepReleased = 4 };
struct GM_TITLE_STEP {
  int32_t state;
  dmTexArchive* holder;  // the file's read, where the step reads one
};

inline constexpr const char* kGmTitleEnvPath = "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB";
inline constexpr const char* kGmTitleFarPath = "G_ZONE1/MAPFAR/VI2_MAPFAR_ZONE1.KYB";
inline constexpr const char* kGmTitleSettingsPath = "G_COM/SETTING/GM_SETTING_MAPFAR.KYB";
// The fake block grid the far camera's scale factors read: 510 x 70 cells.
inline constexpr int32_t kGmTitleGridW = 510, kGmTitleGridH = 70;
// The snapshot stage of the title.
inline constexpr int32_t kGmTitleSnapStage = 46;

class gmTitleBackdrop final : public gmBackdrop {
 public:
  gmTitleBackdrop();
  ~gmTitleBackdrop() override;  // releases what is left, frees the holders

  void Prepare() override;
  void Release() override;
  int IsPrepared() const override;
  int IsReleased() const override;
  void Update() override;
  void Start() override;
  int IsStarted() const override;
  void Stop() override;
  void Show() override;
  void Hide() override;
  int IsFailed() const override;

  int32_t started = 0, prepared = 0, released = 0, stopRequest = 0;
  int32_t failed = 0;  // a file was missing or refused
  int32_t startPending = 0;
  GM_MAPFAR far{};
  GM_TITLE_STEP farStep{}, settingsStep{}, envStep{};
  void* envData = nullptr;  // the stage environment's bytes while they are ours
  GM_TITLE_STEP cameraStep{};
  float driveX = 0, driveY = 0, driveDepth = 0;
  int32_t driveSpeed = 1;
  int32_t objSysCreated = 0;
  GM_TITLE_STEP captureStep{}, snapStep{};
  int32_t snapState = 0;  // 0 none, 1 requested, 2 taken
  int32_t pfxStarted = 0;
  int32_t pfxTaskEnded = 0;
  int32_t releaseStage = 0;  // how far the release has gone

 private:
  bool readStep_(int result);
  bool envStep_();
  bool farArchiveStep_();
  bool settingsStep_();
  void cameraStart_();
  void captureRequest_();
};

// A new backdrop on the framework heap (null when it is full), and its
// deletion.
gmTitleBackdrop* gmTitleBackdropCreate();
void gmTitleBackdropDelete(gmTitleBackdrop* b);

// One step of the camera drive: the speed turns negative above 9000 and
// positive below 4000 (strictly), then x moves by it.
void gmTitleCameraDriveStep(float* x, int32_t* speed);
// The title's draw-key order. The far scenery's keys take entries 2 to 4:
// keys 1, 2 and 3 (its pre-draw, parts and post-draw), the sorted list
// flushed after 2 and 3, as in a stage; the release empties them again.
// The post-effect keys 19 to 23 follow at entries 5 to 9, each flushed, so
// the scenery is drawn before the passes read the picture and neither
// writes over the other; the snapshot's key 46 comes last, at entry 10.
inline constexpr int32_t kGmTitleFarKeyEntry = 2;
inline constexpr int32_t kGmTitlePfxKeyEntry = 5;
inline constexpr int32_t kGmTitleSnapKeyEntry = 10;
void gmTitleFarKeys();
void gmTitleFarKeysClear();
void gmTitlePfxPasses();
// Camera 1's lens on the title: the far-scenery camera's of a stage (field
// of view 3599, eye offset (0, 49.58, 551.78), look-at offset y -4.0; near
// 1, far 60000). Its follow callback does nothing: the drive places it.
void gmTitleCameraLens(GM_CAMERA* c);
