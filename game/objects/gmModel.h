// GM_MODEL: a model instance of an object. Its asynchronous build on the
// render thread, copies that share built data, the four motion banks and four
// texture-animation slots bound to it (queued while it builds), and the
// asynchronous release.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"

struct QX_OBJECT;
struct QX_TEXLIST;
struct KY_MOTION;
struct KY_ARCHIVE;
struct GM_RES_SLOT;
struct GM_OBJ_WORK;

// model flags of the model record
inline constexpr uint32_t kGmModelBlending = 0x1;
inline constexpr uint32_t kGmModelBothSlots = 0x2;
inline constexpr uint32_t kGmModelTexAnimInArchive = 0x2000;  // << slot
inline constexpr uint32_t kGmModelFileInArchive = 0x20000;
inline constexpr uint32_t kGmModelMotionInArchive = 0x40000;  // << bank
inline constexpr uint32_t kGmModelPoseRising = 0x400000;
// Layer blending (the four layerBlend slots) is its own switch, layerBlendOn:
// 0x10000000 below marks queued texture-animation binds.
inline constexpr uint32_t kGmModelReleasing = 0x8000000;
inline constexpr uint32_t kGmModelTexAnimQueued = 0x10000000;
inline constexpr uint32_t kGmModelMotionQueued = 0x20000000;
inline constexpr uint32_t kGmModelBuilt = 0x40000000;
inline constexpr uint32_t kGmModelBuilding = 0x80000000;

inline constexpr int kGmModelBanks = 4;
inline constexpr int kGmModelBindNameMax = 63;

// A bind asked for while the model was still building.
struct GM_MODEL_BIND {
  int32_t pending;
  int32_t secondPose;  // motion binds only
  GM_RES_SLOT* slot;
  char name[kGmModelBindNameMax + 1];
  int32_t index;
  KY_ARCHIVE* archive;
  // Table sizes the bind applies with; 0 for the queue's own 64 and 16.
  int32_t motionTable, matTable;
};

using GM_MODEL_RT_CB = void (*)(void* arg);                                // render thread, before the draw
struct QX_DRAW_CONTEXT;
// render thread, posed draws: the palette (one matrix per node) before drawing
using GM_MODEL_NODE_CB = void (*)(KY_MATRIX* palette, const QX_OBJECT* obj, void* arg);
using GM_MODEL_PREDRAW_CB = void (*)(KY_MOTION* motion, QX_OBJECT* obj, void* arg);  // after the motion step
// render thread, per mesh: non-zero draws the mesh
using GM_MODEL_MAT_CB = int32_t (*)(QX_DRAW_CONTEXT* ctx, void* arg);
using GM_MODEL_STATIC_CB = void (*)(QX_OBJECT* obj, void* arg);            // models without motion

struct GM_MODEL_LAYER {
  int32_t mode;
  float weight;
};

// A colour override of the material set-up: mode 1 replace, 2 add,
// 3 multiply (0 none), and red, green, blue.
struct GM_MODEL_OVERRIDE {
  int32_t mode;
  float value[3];
};

struct GM_MODEL {
  QX_OBJECT* modelObj;  // built device record (heap)
  QX_TEXLIST* texList;
  void* texBuf;         // storage of the texture list (heap)
  KY_MOTION* motion;    // made at the first motion or texture-animation bind
  void* fileData;       // the model file, held until the build is done
  uint32_t fileSize;
  GM_RES_SLOT* fileSlot;
  void* motionData[kGmModelBanks];
  uint32_t motionSize[kGmModelBanks];
  GM_RES_SLOT* motionSlot[kGmModelBanks];
  void* texAnimData[kGmModelBanks];
  uint32_t texAnimSize[kGmModelBanks];
  GM_RES_SLOT* texAnimSlot[kGmModelBanks];
  uint32_t drawKey;
  uint32_t flags;  // kGmModel...
  float blend;       // weight of play slot 1
  float poseWeight;
  uint32_t motionId[2];  // bank * 65536 + index
  float motionFrame[2];
  float motionSpeed[2];
  int32_t texAnimIndex;
  float texAnimFrame;
  float texAnimSpeed;
  KY_MATRIX localMatrix;
  KY_MATRIX postMatrix;  // extra matrix
  float blendStep;
  float poseStep;
  // draw state
  uint32_t drawMask;
  uint32_t drawFlagsA;
  uint32_t drawFlagsB;
  KY_RENDER_STATE renderState;
  int32_t sortBias;
  uint32_t lightMask;
  float colorMul[4];
  float colorMulPrev[4];
  float baseColor[4];
  float matMul[2][4];
  float matMulPrev[2][4];
  float matAdd[2][4];
  float matAddPrev[2][4];
  float matOverride[2][4];
  float specAdd[2][4];
  float specAddPrev[2][4];
  float rampParam[3];
  float rampParamPrev[3];
  float shadeColorA[3];
  float shadeValueA;
  float shadeColorB[3];
  float shadeValueB;
  float shadeVecC[3];
  GM_MODEL_RT_CB drawCb;
  void* drawCbArg;
  GM_MODEL_NODE_CB nodeCb;  // draw hook
  void* nodeCbArg;
  GM_MODEL_PREDRAW_CB preDrawCb;  // node hook
  void* preDrawArg;
  GM_MODEL_MAT_CB matCb;
  void* matCbArg;
  GM_MODEL_STATIC_CB staticCb;
  void* staticCbArg;
  // settings of the object kinds and the stage lighting
  int32_t flashOn;
  float flashColor[3];
  float flashNear;
  float flashFar;
  float setting[3];  // setting[0] starts at the system's default
  int32_t layerBlendOn;
  GM_MODEL_LAYER layerBlend[4];
  uint32_t drawParam;
  uint32_t drawOffsetWord;
  KY_REQUEST_TICKET buildHandle;  // pending build or release; -1 none
  // A copy made while its source still built: the source whose build (the
  // ticket in buildHandle) the copy waits for, and whose built data it takes
  // at the poll that sees the build done. Null otherwise. The source record
  // must outlive that wait (the stage's model sets do).
  const GM_MODEL* buildSource;
  // 1 when the build never started and never will: the model file is
  // missing or was refused (the model reader said which, once per file).
  // Copies share it; an object holding such a model runs without it.
  int32_t neverBuilt;
  // 1 while the motion last set cannot be played: the model has no motion
  // controller with motions, or its archive lacks that motion. The drawing
  // then reports it as played to its end, so no state waits on it for ever.
  int32_t motionMissing;
  // The slot of a motion bind that found no file in it (the name the
  // motion set gives when it finds nothing to play), or null.
  GM_RES_SLOT* motionMissingSlot;
  GM_MODEL_BIND motionQueue[kGmModelBanks];
  GM_MODEL_BIND texAnimQueue[kGmModelBanks];
  // The stretch along the player's trail: a unit direction (0, 0, 0 with no
  // trail) and a length, 0 for none. Set by the player each frame.
  float stretchDir[3];
  float stretchLength;
  // Colour overrides a cut-scene gives the model: [0] the diffuse colour
  // (draw flag 0x100000), [1] the ambient colour (draw flag 0x200000).
  GM_MODEL_OVERRIDE colorOverride[2];
};

// Model defaults held by the object system: build flags A and B merged into
// every gmModelInit, draw flags A and B, and the first model setting.
struct GM_MODEL_DEFAULTS {
  uint32_t buildFlagsA = 0x10000;
  uint32_t buildFlagsB = 2;
  uint32_t drawFlagsA = 0x10000;
  uint32_t drawFlagsB = 2;
  float setting0 = 0.0f;
};
extern GM_MODEL_DEFAULTS gmModelDefaults;
// Back to the values above (the object system does it at creation).
void gmModelDefaultsReset();

void gmModelInit(GM_MODEL* model, GM_RES_SLOT* slot, int32_t i, KY_ARCHIVE* archive, KY_ARCHIVE* texArchive,
                 uint32_t flagsA, uint32_t flagsB, int noDefaults);
void gmModelInitTxb(GM_MODEL* model, int32_t i, KY_ARCHIVE* archive, KY_ARCHIVE* texArchive, uint32_t flagsA,
                    uint32_t flagsB, void* txb, int noDefaults);
// A copy of a model that still builds waits for the source's build and
// becomes built with it (gmModelPoll); queued binds of the copy apply then.
void gmModelCopy(const GM_MODEL* src, GM_MODEL* dst);
GM_MODEL* gmObjAttachModel(GM_MODEL* buffer, GM_OBJ_WORK* obj, const GM_MODEL* src);
void gmObjDetachModel(GM_OBJ_WORK* obj);
void gmModelLoadMotion(KY_ARCHIVE* archive, GM_MODEL* model, int32_t bank, int32_t secondPose, GM_RES_SLOT* slot,
                       const char* name, int32_t i, int32_t motionTable, int32_t matTable);
// gmModelLoadMotion whose queued bind keeps the table sizes given (the
// plain one applies a queued bind with 64 and 16).
void gmModelLoadMotionSized(KY_ARCHIVE* archive, GM_MODEL* model, int32_t bank, int32_t secondPose,
                            GM_RES_SLOT* slot, const char* name, int32_t i, int32_t motionTable, int32_t matTable);
void gmModelLoadTexAnim(KY_ARCHIVE* archive, GM_MODEL* model, int32_t k, GM_RES_SLOT* slot, const char* name,
                        int32_t i, int32_t motionTable, int32_t matTable);
void gmModelLoadTexAnimSlot(int32_t i, GM_RES_SLOT* slot, GM_OBJ_WORK* obj, KY_ARCHIVE* archive);
int gmModelPoll(GM_MODEL* model);
// 1 when the object may run: the model is built, or it never will be (an
// object is not held back by a model that was refused). 0 while it builds.
int gmModelReady(GM_MODEL* model);
void gmModelReleaseStart(GM_MODEL* model);
int gmModelReleaseData(GM_MODEL* model);
void gmModelReleaseAnims(GM_MODEL* model);
// The six flash values every new instance starts with: off, white, near and
// far 0.
void gmModelFlashDefaults(GM_MODEL* model);
