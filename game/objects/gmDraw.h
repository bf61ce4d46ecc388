// Object drawing on the game thread: the standard draw callback, the
// placement matrix of a model, the motion and texture-animation steps that
// run while drawing, the per-frame colour and material adjustments, the draw
// context every model command carries, and the small commands for cameras,
// callbacks and matrices. The render thread carries the commands out through
// the executors of game/objects/gmDrawExec.h and reads only what is copied
// into the draw data here.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "framework/kyRenderState.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"

struct QX_OBJECT;
struct QX_TEXLIST;
struct QX_MOTION;
struct QX_NODE_TRS;
struct GM_CAMERA;

// display flags read by the drawing (beside those of gmObjWork.h)
inline constexpr uint32_t kGmDispEnded = 0x8;
inline constexpr uint32_t kGmDispNoRotate = 0x100;
inline constexpr uint32_t kGmDispFrozen = 0x1000;
inline constexpr uint32_t kGmDispNoTranslate = 0x2000;
inline constexpr uint32_t kGmDispNoScale = 0x10000;
inline constexpr uint32_t kGmDispNoViewScale = 0x80000;
inline constexpr uint32_t kGmDispRawY = 0x200000;
inline constexpr uint32_t kGmDispNoFacing = 0x400000;
inline constexpr uint32_t kGmDispLocalMatrix = 0x800000;
inline constexpr uint32_t kGmDispPostMatrix = 0x1000000;
inline constexpr uint32_t kGmDispTexAnimEnded = 0x2000000;
inline constexpr uint32_t kGmDispHalfTurns = 0x4000000;
inline constexpr uint32_t kGmDispRenderState = 0x8000000;

// model flags read by the drawing
inline constexpr uint32_t kGmModelNoNormalPass = 0x4;
inline constexpr uint32_t kGmModelOutline = 0x8;
inline constexpr uint32_t kGmModelColor = 0x10;
inline constexpr uint32_t kGmModelMaterial = 0x20;
inline constexpr uint32_t kGmModelMatOverride = 0x40;
inline constexpr uint32_t kGmModelMatModulate = 0x80;
inline constexpr uint32_t kGmModelSpecRamp = 0x100;
inline constexpr uint32_t kGmModelColorSet = 0x200;
inline constexpr uint32_t kGmModelMatMulSet = 0x400;
inline constexpr uint32_t kGmModelMatAddSet = 0x800;
inline constexpr uint32_t kGmModelSpecAddSet = 0x1000;
inline constexpr uint32_t kGmModelNoClip = 0x800000;
inline constexpr uint32_t kGmModelTranslucentPre = 0x1000000;
inline constexpr uint32_t kGmModelNoSortRadius = 0x2000000;
inline constexpr uint32_t kGmModelAlwaysBlend = 0x4000000;

// draw-context flags
inline constexpr uint32_t kGmCtxColor = 0x1;
inline constexpr uint32_t kGmCtxNoClip = 0x4;
inline constexpr uint32_t kGmCtxTranslucentPre = 0x8;
inline constexpr uint32_t kGmCtxNoSortRadius = 0x10;
inline constexpr uint32_t kGmCtxShadeB = 0x100;  // the second shader colour is carried (posed draws)
inline constexpr uint32_t kGmCtxRenderState = 0x200;  // renderState is applied

// Command types (the handler number of the program's draw handler).
enum : int32_t {
  kGmCmdModelStatic = 0,
  kGmCmdModelStatic2 = 1,
  kGmCmdModelPosed = 2,
  kGmCmdModelPosedMat = 3,
  kGmCmdCamera = 4,
  kGmCmdCallback = 5,
  kGmCmdModelFrame = 6,
  kGmCmdModelFrame2 = 7,
};

// The outline pass's draw key and flags.
inline constexpr uint32_t kGmOutlineKey = 25;
inline constexpr uint32_t kGmOutlineFlagsA = 0x8A0;

// The values a model command carries to the render thread: all copies, so
// the render thread never reads the model record.
struct GM_DRAW_CONTEXT {
  uint32_t flags;  // kGmCtx...
  QX_TEXLIST* texList;
  uint32_t flagsA, flagsB;
  uint32_t drawMask;
  GM_MODEL_RT_CB drawCb;
  void* drawCbArg;
  uint32_t drawKey;
  GM_MODEL_NODE_CB nodeCb;
  void* nodeCbArg;
  GM_MODEL_MAT_CB matCb;
  void* matCbArg;
  KY_RENDER_STATE renderState;  // with kGmCtxRenderState
  int32_t sortBias;
  uint32_t lightMask;
  float shadeA[4];  // first shader colour and value
  float shadeB[4];  // second, with kGmCtxShadeB
  float shadeVecC[3];
  float color[4];
  float material[2][4];
  float specAdd[2][4];
  float ramp[3];
  // The model's settings for the shaders' user values.
  int32_t flashOn;
  float flash[5];  // colour, near, far
  float setting[3];
  int32_t layerBlendOn;
  GM_MODEL_LAYER layerBlend[4];
  // The model's own colour overrides (diffuse, ambient), applied while its
  // draw flags A ask for them.
  GM_MODEL_OVERRIDE colorOverride[2];
};

// Draw data of the model commands.
struct GM_MODEL_CMD {
  const QX_OBJECT* object;
  KY_MATRIX matrix;
  GM_DRAW_CONTEXT ctx;
  // types 2 and 3: the node poses (nodeCount of them) and the motion of play
  // slot 0 at its frame for the hide flags; type 3 also the material
  // animation at its frame
  const QX_NODE_TRS* poses;
  int32_t nodeCount;
  const QX_MOTION* motion;
  float frame;
  const QX_MOTION* matMotion;
  float matFrame;
};

// Draw data of a type-4 command.
struct GM_CAMERA_CMD {
  int32_t mode;  // 0 perspective, 1 orthographic
  KY_MATRIX projection;
  KY_MATRIX view;
};

// Draw data of a type-5 command.
using GM_DRAW_CALL_FN = void (*)(void* payload);
struct GM_CALLBACK_CMD {
  GM_DRAW_CALL_FN fn;
  void* payload;  // the copy behind this record, or null
};

// --- drawing ---
void gmObjDraw(GM_OBJ_WORK* obj);
void gmObjDrawModel(GM_OBJ_WORK* obj, GM_MODEL* model);
// Any of pos, angles, scale and dispFlags may be null.
void gmModelDraw(const GM_VEC3* pos, GM_MODEL* model, const uint16_t* angles, const GM_VEC3* scale,
                 uint32_t* dispFlags);
// The placement matrix of gmModelDraw (steps up to the local and post
// matrices).
void gmModelPlacement(KY_MATRIX* out, const GM_VEC3* pos, const GM_MODEL* model, const uint16_t* angles,
                      const GM_VEC3* scale, uint32_t dispFlags);
// Return the display bits to report (0x8 for slot 0, 0x2000000).
uint32_t gmModelStepMotion(GM_MODEL* model, uint32_t flags);
uint32_t gmModelStepTexAnim(GM_MODEL* model, uint32_t flags);

// A motion that cannot be played (no model, a model that will never be
// built, no motion controller with motions, or an archive without that
// motion) counts as played to its end: display flag 0x8 is reported at the
// next draw (at once for no model or one that is never built; an effect or
// a KYA reports its own end), whatever the loop flag, and the missing
// archive or motion is said once in one line.
void gmObjSetMotion(GM_OBJ_WORK* obj, uint32_t motionId);
void gmModelBlendMotion(GM_MODEL* model, uint32_t motionId);
// Notes whether the model can play motion motionId (false: it counts as
// ended, and why is said once). The motion sets above call it.
bool gmModelNoteMotion(GM_MODEL* model, uint32_t motionId);
// Forgets which missing motions were said (a new object system's archives
// are said afresh).
void gmModelMotionNotesReset();
void gmObjSetTexAnim(GM_OBJ_WORK* obj, int32_t index);

// --- colour and material ---
void gmModelSetColor(GM_MODEL* model, const float color[4]);
void gmModelSetMatMul(GM_MODEL* model, const float colors[2][4]);
void gmModelSetMatAdd(GM_MODEL* model, const float colors[2][4]);
void gmModelSetSpecAdd(GM_MODEL* model, const float colors[2][4]);
void gmModelColorNextFrame(GM_MODEL* model);

// --- small commands ---
// mode 0 perspective, 1 orthographic; a null camera is the default camera.
void gmDrawSetCamera(int32_t mode, const GM_CAMERA* camera, uint32_t key);
// Object camera `index`; the default camera when there is none at it.
void gmDrawSetCameraIdx(int32_t index, int32_t mode, uint32_t key);
// The camera command's matrices (what gmDrawSetCamera records).
void gmCameraCmdBuild(GM_CAMERA_CMD* out, int32_t mode, const GM_CAMERA* camera);
void gmDrawPushCallback(uint32_t len, GM_DRAW_CALL_FN fn, const void* src, uint32_t key);
void gmDrawPushMatrix(const KY_MATRIX* matrix, uint32_t key);
void gmDrawPopMatrix(uint32_t key);
