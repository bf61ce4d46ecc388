// Far scenery: a stage's distant 3D background (sky, far landscape, water
// and haze) drawn behind the block map from a GM_MAPFAR record. The stage
// owns one; the title backdrop and cut-scene scripts make others through the
// same calls. A zone kind's parameter row and part records say which models
// of the far-scenery archive become part objects; the stage's far-map
// settings (13 big-endian words per stage in the settings archive) give how
// the far camera follows the main camera and the fog. "GM MAP FAR PRE DRAW"
// and "GM MAP FAR POST DRAW" frame the scenery in the draw list.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"

struct GS_TASK_HEAD;
struct KY_ARCHIVE;

inline constexpr int32_t kGmMapFarZoneKinds = 10;
inline constexpr int32_t kGmMapFarParts = 16;
inline constexpr int32_t kGmMapFarSettingsEntries = 36;
inline constexpr uint32_t kGmMapFarSettingsBytes = 52;  // 13 words
inline constexpr uint16_t kGmMapFarPriority = 0x3100;

struct GM_MAPFAR_PART {
  int32_t model;   // within the model set
  int32_t motion;  // -1 none
  int32_t anim;    // -1 none
  GM_OBJ_FUNC update;
  GM_OBJ_FUNC draw;
  GM_MODEL_PREDRAW_CB node;  // set with the motion
  int32_t key;
  int32_t set;  // 0 main, 1 screen copy
  float pos[3];
  float scale[3];
  float animSpeed;
};

struct GM_MAPFAR_PARAMS {
  int32_t modelEntry;
  int32_t copyEntry;  // -1 none
  int32_t texEntry;
  int32_t motionEntry;  // -1 none
  int32_t animEntry;    // -1 none
  int32_t unused;
  const GM_MAPFAR_PART* parts;
  int32_t first, end;
  float depth;
  uint32_t clearColor;  // packed ARGB
};

// One stage's far-map settings in native order.
struct GM_MAPFAR_SETTINGS {
  int32_t word0;
  int32_t xOffset, xPeriod, xCount;
  int32_t yOffset, yPeriod, yCount;
  int32_t fogOn;
  float fogColor[3];
  float fogStart, fogEnd;
};

struct GM_MAPFAR_CAMERA {
  int32_t index;  // object camera 1
  int32_t mode;   // 0 perspective
  float scale[2];
  float offset[3];
  float pos[3];
  float target[3];
  float depth;
  float prevX, factor, rangeLow, rangeHigh;
  int32_t rangeJump;
};

struct GM_MAPFAR {
  int32_t active;
  int32_t stage;
  int32_t zoneKind;
  GM_MAPFAR_PARAMS params;
  GM_MAPFAR_SETTINGS settings;  // the current stage's entry
  int32_t hasSettings;          // 0: no wrap, no fog
  KY_ARCHIVE* archive;
  KY_ARCHIVE* settingsArchive;
  GM_MODEL* mainSet;
  int32_t mainCount;
  GM_MODEL* copySet;
  int32_t copyCount;
  GM_MAPFAR_SETTINGS entries[kGmMapFarSettingsEntries];
  uint8_t entryPresent[kGmMapFarSettingsEntries];
  int32_t effectSwitch;
  void* effectParams;
  GM_MAPFAR_CAMERA camera;
  // Handles: a part may go (or the stage may end it) while this lives on.
  GM_OBJ_HANDLE parts[kGmMapFarParts];
  int32_t hidden;
  int32_t visPriority;
  int32_t scissorOn, scissorLeft, scissorTop, scissorRight, scissorBottom;
  float angles[2];  // degrees
  float partFactor;
  float wrapPeriod;
  int32_t effectOn;
  GS_TASK_HEAD* preTask;
  GS_TASK_HEAD* postTask;
};

// The stage's record.
extern GM_MAPFAR gmMapFarStage;
// Parameter rows and part records by zone kind.
extern const GM_MAPFAR_PARAMS gmMapFarParamTable[kGmMapFarZoneKinds];
extern const int32_t gmMapFarPartCounts[kGmMapFarZoneKinds];

// One settings entry: 13 big-endian words into native order. 0 (and *out
// untouched) when fewer than 52 bytes are present. A fog value that is no
// finite number reads as 0; *nonFinite (when given) counts them.
int gmMapFarSettingsRead(const uint8_t* bytes, uint32_t size, GM_MAPFAR_SETTINGS* out, int32_t* nonFinite = nullptr);
// The zone kind of a stage: 0..9; every stage outside the stage table 0.
int32_t gmMapFarZoneKind(int32_t stage);

void gmMapFarInit(GM_MAPFAR* far);
void gmMapFarSetup(KY_ARCHIVE* archive, GM_MAPFAR* far, int32_t stage, const GM_MAPFAR_PARAMS* params);
void gmMapFarBuild(GM_MAPFAR* far);
int gmMapFarIsBuilt(const GM_MAPFAR* far);
void gmMapFarStartRecord(GM_MAPFAR* far);
void gmMapFarCameraUpdate(float x, float y, GM_MAPFAR* far);
int gmMapFarSetVisible(int32_t priority, GM_MAPFAR* far, int show);
void gmMapFarSetPartFactor(GM_MAPFAR* far, float factor);
int gmMapFarRequestScissor(int32_t height, int32_t width);
void gmMapFarKillParts(GM_MAPFAR* far);
int gmMapFarPartsGone(const GM_MAPFAR* far);
void gmMapFarEndTasksRecord(GM_MAPFAR* far);
void gmMapFarReleaseModels(GM_MAPFAR* far);
int gmMapFarReleasePoll(GM_MAPFAR* far);
void gmMapFarRelease(GM_MAPFAR* far);
float gmMapFarWrap(float v, int32_t offset, int32_t period, int32_t count);
// The two places of a looping part: the copy nearest the camera and the
// one a period away on the camera's other side (the second drawn nearer).
void gmMapFarLoopPlaces(float partX, float camX, float period, float out[2]);

// The stage's record at stage start and teardown.
void gmMapFarStart();
void gmMapFarEndTasks();
// The stage client (set-up at load, build, release).
void gmMapFarStageClientInstall();

// Part behaviours.
void gmMapFarPartDefault(GM_OBJ_WORK* obj);
void gmMapFarPartLoop(GM_OBJ_WORK* obj);
void gmMapFarPartStage7(GM_OBJ_WORK* obj);
void gmMapFarPartAtCamera(GM_OBJ_WORK* obj);
void gmMapFarPartAtCameraOff(GM_OBJ_WORK* obj);
void gmMapFarPartFollow(GM_OBJ_WORK* obj);
void gmMapFarPartSky(GM_OBJ_WORK* obj);
void gmMapFarPartCopiesA(GM_OBJ_WORK* obj);
void gmMapFarPartCopiesB(GM_OBJ_WORK* obj);
void gmMapFarPartCopiesC(GM_OBJ_WORK* obj);
void gmMapFarPartStrip(GM_OBJ_WORK* obj);
void gmMapFarPartFront(GM_OBJ_WORK* obj);
void gmMapFarPartFront2(GM_OBJ_WORK* obj);
// Node callback of the refracting parts (game thread, after the motion
// step, with the part's placement on the matrix stack): the root node's
// place through camera 1 becomes the centre of the post effects' light
// shafts (screen coordinates 0..1). Nothing without camera 1 or a
// post-effect manager.
void gmMapFarRefractNodeCb(KY_MOTION* motion, QX_OBJECT* obj, void* arg);
// Render thread, queued by the strip at key 2: the sorted draws so far are
// flushed, the current screen copy becomes the render target (cleared to
// opaque black, depth 1), and the other copy is bound to global texture
// slot 0 with the projection rows as user uniforms 0 to 3.
void gmMapFarCaptureBindCb(void* arg);
