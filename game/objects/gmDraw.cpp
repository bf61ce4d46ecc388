// Object drawing on the game thread: placement, animation steps, colour
// adjustments and the recording of model, camera, callback and matrix
// commands.
#include "game/objects/gmDraw.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyFileNames.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "framework/kyScreen.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageRefusal.h"
#include "graphics/qxCamera.h"
#include "graphics/qxMath.h"
#include "graphics/qxMatrixStack.h"
#include "graphics/qxPrim.h"

namespace {
void gmModelMatMulNextFrame(GM_MODEL* model);
void gmModelMatAddNextFrame(GM_MODEL* model);
void gmModelSpecAddNextFrame(GM_MODEL* model);
void gmModelRampNextFrame(GM_MODEL* model);
void gmModelMatMulRestore(GM_MODEL* model);
void gmModelMatAddRestore(GM_MODEL* model);
void gmModelSpecAddRestore(GM_MODEL* model);
void gmModelDrawContext(GM_DRAW_CONTEXT* ctx, const GM_MODEL* model, bool renderState, bool shadeB);
void gmDrawOutlineContext(GM_DRAW_CONTEXT* ctx);

constexpr float kDrawEps = 0x1p-23f;

bool drawNearZero(float v) {
  return v >= -kDrawEps && v <= kDrawEps;
}

void drawFill(float* v, int n, float value) {
  for (int i = 0; i < n; ++i) v[i] = value;
}

// Both the material copy and the animation record are needed; with either missing the model is
// drawn without material animation.
bool drawHasMatAnim(const KY_MOTION* m) {
  return m && m->materialCopy && kyMatAnimRecord(m);
}

// One model command: the draw data is allocated and filled; a full data
// buffer drops only this command.
void drawRecordModel(int32_t type, const GM_MODEL* model, const GM_DRAW_CONTEXT& ctx, const QX_MOTION* frameMotion,
                     float frame) {
  const KY_MOTION* mo = model->motion;
  const bool posed = type == kGmCmdModelPosed || type == kGmCmdModelPosedMat;
  const int32_t nodes = posed && mo ? mo->nodeCount : 0;
  // The poses follow the command in the same block, so one allocation either holds everything or
  // fails as a whole.
  const uint32_t poseBytes = uint32_t(nodes) * kKyNodePoseBytes;
  auto* cmd = static_cast<GM_MODEL_CMD*>(kyDrawAlloc(uint32_t(sizeof(GM_MODEL_CMD)) + poseBytes));
  if (!cmd) return;
  cmd->object = model->modelObj;
  // The matrix, context and poses are copied because the game thread pops its stack and poses the
  // motion again after recording; the command must keep this frame's values.
  cmd->matrix = *kyMatrixCurrent();
  cmd->ctx = ctx;
  cmd->poses = nullptr;
  cmd->nodeCount = nodes;
  cmd->motion = frameMotion;
  cmd->frame = frame;
  cmd->matMotion = nullptr;
  cmd->matFrame = 0.0f;
  if (nodes > 0) {
    auto* poses = reinterpret_cast<uint8_t*>(cmd + 1);
    std::memcpy(poses, mo->finalPose, poseBytes);
    cmd->poses = reinterpret_cast<const QX_NODE_TRS*>(poses);
  }
  if (type == kGmCmdModelPosedMat && drawHasMatAnim(mo)) {
    cmd->matMotion = kyMatAnimRecord(mo);
    cmd->matFrame = mo->materialFrame;
  }
  kyDrawPush(ctx.drawKey, type, cmd);
}

// The normal pass unless model flag 0x4, then the outline pass with 0x8.
void drawRecordPasses(int32_t type, const GM_MODEL* model, bool renderState, bool shadeB,
                      const QX_MOTION* frameMotion, float frame) {
  // One context serves both passes. drawRecordModel copies it, so the outline changes made
  // afterwards do not reach the normal command; the order of the two must stay.
  GM_DRAW_CONTEXT ctx;
  gmModelDrawContext(&ctx, model, renderState, shadeB);
  if (!(model->flags & kGmModelNoNormalPass)) drawRecordModel(type, model, ctx, frameMotion, frame);
  if (model->flags & kGmModelOutline) {
    gmDrawOutlineContext(&ctx);
    drawRecordModel(type, model, ctx, frameMotion, frame);
  }
}

// Wraps or holds one animation frame; true when it wrapped or reached its
// end. A looping animation of length 0 or less (lengths come from files)
// keeps frame 0 instead of looping for ever.
bool drawWrapFrame(float* frame, float length, bool loop) {
  if (loop) {
    // Written as a negated test so that a NaN length is caught as well.
    if (!(length > 0.0f)) {
      *frame = 0.0f;
      return true;
    }
    bool wrapped = false;
    // Subtracts instead of resetting, so the overshoot is kept: frame 65 of a length of 30 becomes
    // 5.
    while (*frame >= length) {
      *frame -= length;
      wrapped = true;
    }
    return wrapped;
  }
  // The hold is one frame before the length: a length of 30 stops at 29, and a length of 1 or less
  // at 0. The end is reported again on every later call while the frame stays there.
  const float last = length - 1.0f > 0.0f ? length - 1.0f : 0.0f;
  if (*frame >= last) {
    *frame = last;
    return true;
  }
  return false;
}

float drawMotionLength(const KY_MOTION* m, uint32_t id) {
  return kyMotionLastFrame(m, int32_t(id)) - kyMotionFirstFrame(m, int32_t(id));
}

// Stands in when there is no camera: an eye at z 50 looking at the origin, with the same
// half-height formula as the object cameras for mode 1.
void drawCameraDefault(GM_CAMERA_CMD* out, int32_t mode) {
  const float aspect = kyScreen.virtualAspect;
  if (mode == 1) {
    const float h = gmObjSys.orthoHeight * 0.078125f * 0.5f;
    const float w = h * aspect;
    qxMatrixOrtho(&out->projection, -w, w, -h, h, 1.0f, 60000.0f);
  } else {
    qxMatrixPerspective(&out->projection, 0x1FFF, aspect, 1.0f, 60000.0f);
  }
  QX_CAMERA cam{};
  cam.kind = 0;
  cam.fov = 0x1FFF;
  cam.aspect = aspect;
  cam.nearZ = 1.0f;
  cam.farZ = 60000.0f;
  cam.position = {0.0f, 0.0f, 50.0f};
  cam.target = {0.0f, 0.0f, 0.0f};
  cam.roll = 0;
  qxCameraViewRoll(&out->view, &cam);
}

// Render thread: the type-5 payloads of gmDrawPushMatrix and gmDrawPopMatrix.
void drawRtPushMatrix(void* payload) {
  kyMatrixPush(nullptr);
  KY_MATRIX* top = kyMatrixCurrent();
  // Without a payload the new top is left as kyMatrixPush made it. The primitive matrix is set in
  // either case, with the view multiplied in, so that primitives drawn after this follow the new
  // top.
  if (payload) qxMatrixMultiply(top, top, static_cast<const KY_MATRIX*>(payload));
  KY_MATRIX m;
  qxMatrixMultiply(&m, &kyViewMatrix, top);
  qxPrimSetMatrix(&m);
}

void drawRtPopMatrix(void*) {
  kyMatrixPop();
}

}  // namespace

// --- drawing ---

void gmObjDraw(GM_OBJ_WORK* obj) {
  // Each part is drawn only once its own poll succeeds, so an object whose effect is ready shows
  // it while its model is still loading.
  if (obj->model && gmModelPoll(obj->model)) gmObjDrawModel(obj, obj->model);
  if (obj->effect && gmEffInstPoll(obj->effect)) gmObjDrawEffect(obj, obj->effect);
  if (obj->kya && gmKyaInstPoll(obj->kya)) gmObjDrawKya(obj, obj->kya);
}

// The draw offset and move angle affect the picture only; the object's own position and angles
// stay as they are. The display flags go by address so that gmModelDraw can report ended
// animations back to the object.
void gmObjDrawModel(GM_OBJ_WORK* obj, GM_MODEL* model) {
  const GM_VEC3 pos = {obj->pos.x + obj->drawOffset.x, obj->pos.y + obj->drawOffset.y,
                       obj->pos.z + obj->drawOffset.z};
  // The sum wraps at 16 bits, as angles do: 0xC000 plus 0x8000 gives 0x4000.
  const uint16_t angles[3] = {obj->angle[0], obj->angle[1], uint16_t(obj->angle[2] + obj->moveAngle)};
  gmModelDraw(&pos, model, angles, &obj->scale, &obj->dispFlags);
}

// Builds the matrix as translation, rotation, facing, then scale, each of which a flag can leave
// out in whole or part. The model is read only for the local and post matrices, so it may be null
// when neither flag is set.
void gmModelPlacement(KY_MATRIX* out, const GM_VEC3* pos, const GM_MODEL* model, const uint16_t* angles,
                      const GM_VEC3* scale, uint32_t f) {
  KY_MATRIX& m = *out;
  qxMatrixIdentity(&m);
  const bool viewScaled = !(f & kGmDispNoViewScale);
  if (pos && !(f & kGmDispNoTranslate)) {
    // Object space has y running the other way from draw space, so y is negated unless kGmDispRawY
    // is set. The x and z angles below are negated with it, since flipping y reverses turns about
    // those two axes but not about y.
    float v[3] = {pos->x, (f & kGmDispRawY) ? pos->y : -pos->y, pos->z};
    if (viewScaled) {
      for (int i = 0; i < 3; ++i) {
        if (!gmNearOne(gmObjSys.viewScale[i])) v[i] *= gmObjSys.viewScale[i];
      }
    }
    qxMatrixTranslate(&m, &m, v[0], v[1], v[2]);
  }
  if (angles && !(f & kGmDispNoRotate)) {
    const bool raw = (f & kGmDispRawY) != 0;
    const uint16_t ax = raw ? angles[0] : uint16_t(-angles[0]);
    const uint16_t az = raw ? angles[2] : uint16_t(-angles[2]);
    qxMatrixRotateXYZ(&m, &m, ax, angles[1], az);
  }
  if (!(f & kGmDispNoFacing)) {
    if (f & kGmDispHalfTurns) {
      if (f & kGmDispMirrorY) qxMatrixRotateX(&m, &m, 0x8000);
      if (f & kGmDispMirrorX) qxMatrixRotateY(&m, &m, 0x8000);
    } else {
      // The two facings are a quarter turn either way, half a turn apart: 0xC000 - 0x4000 =
      // 0x8000.
      qxMatrixRotateY(&m, &m, (f & kGmDispMirrorX) ? 0xC000 : 0x4000);
    }
  }
  float s[3] = {1.0f, 1.0f, 1.0f};
  if (scale && !(f & kGmDispNoScale)) {
    s[0] = scale->x;
    s[1] = scale->y;
    s[2] = scale->z;
  }
  // The shared axis and view scales have flags of their own, so they still apply when
  // kGmDispNoScale drops the object's scale.
  for (int i = 0; i < 3; ++i) {
    if (!(f & kGmDispNoAxisScale)) s[i] *= gmObjSys.axisScale[i];
    if (viewScaled) s[i] *= gmObjSys.viewScale[i];
  }
  qxMatrixScale(&m, &m, s[0], s[1], s[2]);
  // The local matrix becomes the left factor and the post matrix the right one, so the two are not
  // interchangeable.
  if (f & kGmDispLocalMatrix) qxMatrixMultiply(&m, &model->localMatrix, &m);
  if (f & kGmDispPostMatrix) qxMatrixMultiply(&m, &m, &model->postMatrix);
}

// Places the model, steps its animations, runs the hooks, records the draw commands, and finally
// resets the per-frame colours. The stepping must come before the recording, which copies the
// pose.
void gmModelDraw(const GM_VEC3* pos, GM_MODEL* model, const uint16_t* angles, const GM_VEC3* scale,
                 uint32_t* dispFlags) {
  uint32_t f = dispFlags ? *dispFlags : 0;
  // The ended bits report on one draw only, so they are cleared before stepping; a held animation
  // does not advance and keeps its old report.
  if (!(f & kGmDispHeld)) f &= ~(kGmDispEnded | kGmDispTexAnimEnded);
  KY_MATRIX m;
  gmModelPlacement(&m, pos, model, angles, scale, f);
  kyMatrixPush(&m);

  KY_MOTION* mo = model->motion;
  uint32_t reported = 0;
  if (drawHasMatAnim(mo)) reported |= gmModelStepTexAnim(model, f);
  if (gmObjSys.sysFlags & kGmSysStop) {
    // A stopped frame looks like the last one.
    std::memcpy(model->colorMul, model->colorMulPrev, sizeof(model->colorMul));
    // The resets at the end of this function save the current values as the previous ones.
    // Restoring them first makes every stopped frame repeat the same colours instead of falling
    // back to neutral.
    gmModelMatMulRestore(model);
    gmModelMatAddRestore(model);
    gmModelSpecAddRestore(model);
    std::memcpy(model->rampParam, model->rampParamPrev, sizeof(model->rampParam));
  }
  const bool renderState = (f & kGmDispRenderState) != 0;
  if (mo && kyMotionCount(mo) > 0) {
    reported |= gmModelStepMotion(model, f);
    // Runs after the motion step so that node tables read this frame's pose, and outside the
    // hidden test so that they keep tracking a model that is not drawn.
    if (model->preDrawCb) model->preDrawCb(mo, model->modelObj, model->preDrawArg);
    if (!(f & kGmDispHidden)) {
      // At a blend of about 0 or 1 only one slot shows. A motion record and a frame number are
      // then enough, and no poses need copying unless a material animation asks for the posed
      // command.
      const bool single = !(model->flags & kGmModelAlwaysBlend) && (drawNearZero(model->blend) || gmNearOne(model->blend));
      const bool mat = drawHasMatAnim(mo);
      if (single) {
        const int slot = drawNearZero(model->blend) ? 0 : 1;
        const uint32_t id = model->motionId[slot];
        const float frame = model->motionFrame[slot] + kyMotionFirstFrame(mo, int32_t(id));
        if (mat) {
          drawRecordPasses(kGmCmdModelPosedMat, model, renderState, true, kyMotionRecord(mo, int32_t(id)), frame);
        } else {
          drawRecordPasses(kGmCmdModelFrame, model, renderState, true, kyMotionRecord(mo, int32_t(id)), frame);
        }
      } else {
        // A true blend exists only in the copied poses; the record and frame sent along are those
        // of slot 0.
        const uint32_t id = model->motionId[0];
        const float frame = model->motionFrame[0] + kyMotionFirstFrame(mo, int32_t(id));
        drawRecordPasses(mat ? kGmCmdModelPosedMat : kGmCmdModelPosed, model, renderState, true,
                         kyMotionRecord(mo, int32_t(id)), frame);
      }
    }
  } else {
    // A motion set on a model without motions counts as played to its end.
    if (model->motionMissing && !(f & kGmDispFrozen)) reported |= kGmDispEnded;
    // Node tables hung on a model without motions record its rest pose.
    if (model->preDrawCb && model->modelObj) model->preDrawCb(nullptr, model->modelObj, model->preDrawArg);
    // Static models have this extra hook, which also runs while the model is hidden.
    if (model->staticCb) model->staticCb(model->modelObj, model->staticCbArg);
    if (!(f & kGmDispHidden)) {
      drawRecordPasses(drawHasMatAnim(mo) ? kGmCmdModelPosedMat : kGmCmdModelStatic, model, renderState, false,
                       nullptr, 0.0f);
    }
  }
  // Callback arguments last for one draw and must be set again before the next; the callbacks
  // themselves stay.
  model->drawCbArg = nullptr;
  model->nodeCbArg = nullptr;
  model->matCbArg = nullptr;
  gmModelColorNextFrame(model);
  gmModelMatMulNextFrame(model);
  gmModelMatAddNextFrame(model);
  gmModelSpecAddNextFrame(model);
  gmModelRampNextFrame(model);
  kyMatrixPop();
  // Flags cleared above are written back along with the new reports. With a null dispFlags the
  // caller gets no word of an animation's end.
  if (dispFlags) *dispFlags = f | reported;
}

// Advances the two motion slots and poses the model. The blend is the share of slot 1:
// gmModelBlendMotion starts it at 1 with the old motion there, and it falls to 0 as slot 0 takes
// over. Held keeps the frames but still poses; frozen does nothing at all.
uint32_t gmModelStepMotion(GM_MODEL* model, uint32_t flags) {
  KY_MOTION* mo = model->motion;
  if (!mo || (flags & kGmDispFrozen)) return 0;
  const bool held = (flags & kGmDispHeld) != 0;
  const float step0 = held ? 0.0f : model->motionSpeed[0] * gmObjSys.timeStep;
  const float step1 = held ? 0.0f : model->motionSpeed[1] * gmObjSys.timeStep;
  uint32_t reported = 0;
  const uint32_t both = kGmModelBlending | kGmModelBothSlots;
  if (!held) {
    if (model->flags & kGmModelBlending) {
      // Taken off once per call without the time step: a blendStep of 0.25 ends the blend after
      // four draws, whatever the timeStep.
      model->blend -= model->blendStep;
      if (model->blend <= 0.0f) {
        model->blend = 0.0f;
        model->flags &= ~kGmModelBlending;
      }
    }
    if (model->flags & kGmModelPoseRising) {
      model->poseWeight += model->poseStep;
      if (model->poseWeight >= 1.0f) {
        model->poseWeight = 1.0f;
        model->flags &= ~kGmModelPoseRising;
      }
    }
    if (model->blend < 1.0f || (model->flags & both)) model->motionFrame[0] += step0;
    // While a blend runs the outgoing motion in slot 1 stands still on its frame; only slot 0
    // advances.
    if (!(model->flags & kGmModelBlending) && (model->blend > 0.0f || (model->flags & kGmModelBothSlots))) {
      model->motionFrame[1] += step1;
    }
  }
  const bool loop = (flags & kGmDispLoop) != 0;
  for (int s = 0; s < 2; ++s) {
    const bool ended = drawWrapFrame(&model->motionFrame[s], drawMotionLength(mo, model->motionId[s]), loop);
    // Slot 0 alone decides the report, so an outgoing motion reaching its end does not count as
    // the new one ending.
    if (ended && s == 0) reported |= kGmDispEnded;
  }
  if (model->blend < 1.0f || (model->flags & both)) {
    kyMotionSetFrame(mo, 0, kyMotionFirstFrame(mo, int32_t(model->motionId[0])) + model->motionFrame[0]);
  }
  // A slot with no share in the pose is not given a new frame, unless a blend or kGmModelBothSlots
  // needs both.
  if (model->blend > 0.0f || (model->flags & both)) {
    kyMotionSetFrame(mo, 1, kyMotionFirstFrame(mo, int32_t(model->motionId[1])) + model->motionFrame[1]);
  }
  kyMotionUpdate(mo, model->blend, held && model->poseWeight < 1.0f ? -1.0f : model->poseWeight);
  return reported;
}

// The material counterpart of gmModelStepMotion. Held skips the advance but still evaluates the
// current frame. It shares the loop flag with the motion, but reports its end in a bit of its own.
uint32_t gmModelStepTexAnim(GM_MODEL* model, uint32_t flags) {
  KY_MOTION* mo = model->motion;
  if (!mo || (flags & kGmDispFrozen)) return 0;
  uint32_t reported = 0;
  if (!(flags & kGmDispHeld)) {
    model->texAnimFrame += model->texAnimSpeed * gmObjSys.timeStep;
    const float length = kyMatAnimLastFrame(mo) - kyMatAnimFirstFrame(mo);
    if (drawWrapFrame(&model->texAnimFrame, length, (flags & kGmDispLoop) != 0)) reported |= kGmDispTexAnimEnded;
  }
  kyMatAnimSetFrame(mo, kyMatAnimFirstFrame(mo) + model->texAnimFrame);
  kyMatAnimEvaluate(mo);
  return reported;
}

namespace {

// The motions already said to be missing, by the archive that lacks them:
// each is said once however often it is asked for. A new object system
// starts the list afresh (its archives are new blocks).
struct MotionTold {
  const void* archive;
  uint32_t motionId;
};
constexpr size_t kMotionToldMax = 512;
MotionTold gMotionTold[kMotionToldMax];
size_t gMotionToldCount = 0;

// Adds the pair when it is new and says whether it was. The archive is compared by address, so
// without gmModelMotionNotesReset a later archive loaded at the same address would be taken for
// one already reported.
bool motionFirstTold(const void* archive, uint32_t motionId) {
  for (size_t i = 0; i < gMotionToldCount; ++i)
    if (gMotionTold[i].archive == archive && gMotionTold[i].motionId == motionId) return false;
  // A full list says nothing more: a line a frame is what it is there to stop.
  if (gMotionToldCount == kMotionToldMax) return false;
  gMotionTold[gMotionToldCount++] = MotionTold{archive, motionId};
  return true;
}

}  // namespace

void gmModelMotionNotesReset() { gMotionToldCount = 0; }

// Records in motionMissing whether the motion can play; gmModelDraw reads that to report the end
// of a motion that will never run. The id holds the bank in its upper bits and the motion number
// in the lower 16.
bool gmModelNoteMotion(GM_MODEL* model, uint32_t motionId) {
  const bool playable = kyMotionRecord(model->motion, int32_t(motionId)) != nullptr;
  model->motionMissing = playable ? 0 : 1;
  if (playable) return true;
  // Said once for each motion of the file the bank holds (or once for the
  // empty slot its motions were to come from); a model that was never given
  // motions says nothing.
  const uint32_t bank = motionId >> kKyMotionBankShift;
  // A bank past the table is treated like an empty one, so the index stays within motionData.
  const void* archive = bank < uint32_t(kGmModelBanks) ? model->motionData[bank] : nullptr;
  if (archive) {
    if (motionFirstTold(archive, motionId)) {
      gmStageRefuse("motion", archive, "it has no motion %u in bank %u; the motion counts as played to its end",
                    motionId & 0xFFFF, bank);
    }
  } else if (GM_RES_SLOT* slot = model->motionMissingSlot; slot && !slot->missingTold) {
    // The mark sits on the slot, so all models waiting on the same archive share one message.
    slot->missingTold = 1;
    kyDebugPrintf("motion: refused the motion archive of resource slot %d: it did not load; the motions of its "
                  "models count as played to their end\n",
                  int(gmResSlotIndex(slot)));
  }
  return false;
}

namespace {
// Needs a model with a motion object; gmObjSetMotion tests for both first. Only slot 0 changes, so
// the blend and slot 1 go on as they were.
void gmObjSetMotionFast(GM_OBJ_WORK* obj, uint32_t motionId) {
  obj->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  GM_MODEL* m = obj->model;
  m->motionId[0] = motionId;
  gmModelNoteMotion(m, motionId);
  kyMotionSet(m->motion, 0, int32_t(motionId));
  m->motionFrame[0] = 0.0f;
}
}  // namespace

// Clears the loop flag, so a caller that wants the motion to repeat must set kGmDispLoop after
// this call, not before.
void gmObjSetMotion(GM_OBJ_WORK* obj, uint32_t motionId) {
  obj->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  GM_MODEL* m = obj->model;
  if (!m || !(m->flags & (kGmModelBuilt | kGmModelBuilding))) {
    // No model, or one that will never be built, is never drawn, so nothing
    // would report the motion's end: it counts as ended now. An effect or a
    // KYA reports its own end.
    if ((!m || m->neverBuilt) && !obj->effect && !obj->kya) obj->dispFlags |= kGmDispEnded;
    return;
  }
  if (!m->motion) {
    // No motions to play. A model still building takes its queued binds
    // when done (and is not drawn before); should they bring none, the
    // motion counts as ended all the same.
    if (m->flags & kGmModelBuilt) {
      gmModelNoteMotion(m, motionId);
    } else {
      m->motionMissing = 1;
    }
    return;
  }
  gmObjSetMotionFast(obj, motionId);
}

// Moves the playing motion to slot 1 at its current frame and starts the new one in slot 0. The
// copy must come before slot 0 is overwritten. The fade speed is the model's blendStep, which is
// not set here. Called during a blend, it drops the motion that was fading out.
void gmModelBlendMotion(GM_MODEL* model, uint32_t motionId) {
  gmModelNoteMotion(model, motionId);
  model->motionId[1] = model->motionId[0];
  model->motionFrame[1] = model->motionFrame[0];
  model->motionId[0] = motionId;
  model->motionFrame[0] = 0.0f;
  if (model->motion) {
    kyMotionSet(model->motion, 1, int32_t(model->motionId[1]));
    kyMotionSet(model->motion, 0, int32_t(motionId));
  }
  model->flags |= kGmModelBlending;
  // Starts wholly on the old motion, so the first pose does not jump.
  model->blend = 1.0f;
}

void gmObjSetTexAnim(GM_OBJ_WORK* obj, int32_t index) {
  // The flags are cleared even when there is no motion object to select from. As with
  // gmObjSetMotion, looping must be asked for afterwards.
  obj->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  GM_MODEL* m = obj->model;
  if (!m || !m->motion) return;
  m->texAnimIndex = index;
  kyMatAnimSelect(m->motion, index);
  m->texAnimFrame = 0.0f;
}

// --- colour and material ---

namespace {

// The first value of a frame replaces the current one and sets the bit; later ones combine with
// it. Two factors of 0.5 make 0.25, and two additions of 0.2 and 0.3 make 0.5, so several effects
// can tint one model in the same frame.
void drawMerge(float* cur, const float* v, int n, uint32_t* flags, uint32_t bit, bool multiply) {
  if (!(*flags & bit)) {
    std::memcpy(cur, v, sizeof(float) * size_t(n));
    *flags |= bit;
    return;
  }
  for (int i = 0; i < n; ++i) cur[i] = multiply ? cur[i] * v[i] : cur[i] + v[i];
}

// Saves the frame's value for a stopped frame to restore, then returns to neutral: 1 for factors,
// 0 for additions. Clearing the bit lets the next setter replace instead of combine.
void drawNextFrame(float* cur, float* prev, int n, float neutral, uint32_t* flags, uint32_t bit) {
  std::memcpy(prev, cur, sizeof(float) * size_t(n));
  drawFill(cur, n, neutral);
  *flags &= ~bit;
}

}  // namespace

void gmModelSetColor(GM_MODEL* model, const float color[4]) {
  drawMerge(model->colorMul, color, 4, &model->flags, kGmModelColorSet, true);
}
void gmModelSetMatMul(GM_MODEL* model, const float colors[2][4]) {
  // Both rows of four are handled as one run of eight floats.
  drawMerge(&model->matMul[0][0], &colors[0][0], 8, &model->flags, kGmModelMatMulSet, true);
}
void gmModelSetMatAdd(GM_MODEL* model, const float colors[2][4]) {
  drawMerge(&model->matAdd[0][0], &colors[0][0], 8, &model->flags, kGmModelMatAddSet, false);
}
void gmModelSetSpecAdd(GM_MODEL* model, const float colors[2][4]) {
  drawMerge(&model->specAdd[0][0], &colors[0][0], 8, &model->flags, kGmModelSpecAddSet, false);
}
void gmModelColorNextFrame(GM_MODEL* model) {
  drawNextFrame(model->colorMul, model->colorMulPrev, 4, 1.0f, &model->flags, kGmModelColorSet);
}

namespace {
void gmModelMatMulNextFrame(GM_MODEL* model) {
  drawNextFrame(&model->matMul[0][0], &model->matMulPrev[0][0], 8, 1.0f, &model->flags, kGmModelMatMulSet);
}
void gmModelMatAddNextFrame(GM_MODEL* model) {
  drawNextFrame(&model->matAdd[0][0], &model->matAddPrev[0][0], 8, 0.0f, &model->flags, kGmModelMatAddSet);
}
void gmModelSpecAddNextFrame(GM_MODEL* model) {
  drawNextFrame(&model->specAdd[0][0], &model->specAddPrev[0][0], 8, 0.0f, &model->flags, kGmModelSpecAddSet);
}
// The ramp has no set bit; its neutral value is 0, 1, 0, the same that gmModelDrawContext uses
// when the ramp is off.
void gmModelRampNextFrame(GM_MODEL* model) {
  std::memcpy(model->rampParamPrev, model->rampParam, sizeof(model->rampParam));
  model->rampParam[0] = 0.0f;
  model->rampParam[1] = 1.0f;
  model->rampParam[2] = 0.0f;
}
void gmModelMatMulRestore(GM_MODEL* model) {
  std::memcpy(model->matMul, model->matMulPrev, sizeof(model->matMul));
}
void gmModelMatAddRestore(GM_MODEL* model) {
  std::memcpy(model->matAdd, model->matAddPrev, sizeof(model->matAdd));
}
void gmModelSpecAddRestore(GM_MODEL* model) {
  std::memcpy(model->specAdd, model->specAddPrev, sizeof(model->specAdd));
}

// The context of one model command (the second shader colour only with
// shadeB).
void gmModelDrawContext(GM_DRAW_CONTEXT* ctx, const GM_MODEL* model, bool renderState, bool shadeB) {
  // The flags below are only ever added with OR, and fields behind an unset option are not
  // written, so the context has to start at zero.
  std::memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
  const uint32_t mf = model->flags;
  ctx->texList = model->texList;
  ctx->flagsA = model->drawFlagsA;
  ctx->flagsB = model->drawFlagsB;
  ctx->drawMask = model->drawMask;
  ctx->drawCb = model->drawCb;
  ctx->drawCbArg = model->drawCbArg;
  ctx->drawKey = model->drawKey;
  ctx->nodeCb = model->nodeCb;
  ctx->nodeCbArg = model->nodeCbArg;
  ctx->matCb = model->matCb;
  ctx->matCbArg = model->matCbArg;
  if (renderState) {
    ctx->flags |= kGmCtxRenderState;
    ctx->renderState = model->renderState;
  }
  ctx->sortBias = model->sortBias;
  ctx->lightMask = model->lightMask;
  std::memcpy(ctx->shadeA, model->shadeColorA, sizeof(float) * 3);
  ctx->shadeA[3] = model->shadeValueA;
  if (shadeB) {
    ctx->flags |= kGmCtxShadeB;
    std::memcpy(ctx->shadeB, model->shadeColorB, sizeof(float) * 3);
    ctx->shadeB[3] = model->shadeValueB;
  }
  std::memcpy(ctx->shadeVecC, model->shadeVecC, sizeof(ctx->shadeVecC));
  std::memcpy(ctx->colorOverride, model->colorOverride, sizeof(ctx->colorOverride));
  drawFill(ctx->color, 4, 1.0f);
  if (mf & kGmModelColor) {
    ctx->flags |= kGmCtxColor;
    // The lasting base colour is multiplied by the per-frame one. Without kGmModelColor the
    // context keeps plain 1s and any colour set on the model has no effect.
    for (int i = 0; i < 4; ++i) ctx->color[i] = model->baseColor[i] * model->colorMul[i];
  }
  // The model's own material replaces the shared draw state's, which is read now, while recording,
  // so later changes to it do not alter this command.
  std::memcpy(ctx->material, (mf & kGmModelMatOverride) ? model->matOverride : gmDrawState.material,
              sizeof(ctx->material));
  // Both flags are required. Multiplying comes before adding: 0.8 with a factor of 0.5 and an
  // addition of 0.1 gives 0.5.
  if ((mf & kGmModelMaterial) && (mf & kGmModelMatModulate)) {
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < 4; ++i) ctx->material[c][i] = ctx->material[c][i] * model->matMul[c][i] + model->matAdd[c][i];
    }
  }
  if (mf & kGmModelSpecRamp) {
    std::memcpy(ctx->specAdd, model->specAdd, sizeof(ctx->specAdd));
    std::memcpy(ctx->ramp, model->rampParam, sizeof(ctx->ramp));
  } else {
    ctx->ramp[1] = 1.0f;
  }
  if (mf & kGmModelNoClip) ctx->flags |= kGmCtxNoClip;
  // Tests the material after modulation, so a fade made through matMul counts too; it must stay
  // below that step.
  if ((mf & kGmModelTranslucentPre) && ctx->material[0][3] != 1.0f) ctx->flags |= kGmCtxTranslucentPre;
  if (mf & kGmModelNoSortRadius) ctx->flags |= kGmCtxNoSortRadius;
  ctx->flashOn = model->flashOn;
  std::memcpy(ctx->flash, model->flashColor, sizeof(float) * 3);
  ctx->flash[3] = model->flashNear;
  ctx->flash[4] = model->flashFar;
  std::memcpy(ctx->setting, model->setting, sizeof(ctx->setting));
  ctx->layerBlendOn = model->layerBlendOn;
  std::memcpy(ctx->layerBlend, model->layerBlend, sizeof(ctx->layerBlend));
}

// The stage's draw-key order runs the outline key (25) between the shadow
// map's begin (24) and end (26): this pass draws the model, unlit and
// untextured, into the shadow map as a caster.
void gmDrawOutlineContext(GM_DRAW_CONTEXT* ctx) {
  // Keeps bit 0x2 and replaces the rest: 20 is 0x14, and 22 is the same with 0x2 added.
  ctx->flagsB = (ctx->flagsB & 0x2) ? 22 : 20;
  ctx->flagsA = kGmOutlineFlagsA;
  ctx->matCb = gmDrawHooks().outlineMaterial;
  ctx->matCbArg = nullptr;
  ctx->drawKey = kGmOutlineKey;
  // The outline pass takes its context from the normal one, so this bit has to be removed again.
  ctx->flags &= ~kGmCtxTranslucentPre;
}
}  // namespace

// --- small commands ---

void gmCameraCmdBuild(GM_CAMERA_CMD* out, int32_t mode, const GM_CAMERA* camera) {
  out->mode = mode;
  if (camera) {
    // Mode 1 picks the orthographic projection and any other mode the perspective one. The
    // matrices are copied as last built; nothing is recalculated from the camera's eye or lens
    // here.
    out->projection = mode == 1 ? camera->ortho : camera->projection;
    out->view = camera->view;
  } else {
    drawCameraDefault(out, mode);
  }
}

void gmDrawSetCamera(int32_t mode, const GM_CAMERA* camera, uint32_t key) {
  auto* cmd = static_cast<GM_CAMERA_CMD*>(kyDrawAlloc(sizeof(GM_CAMERA_CMD)));
  GM_CAMERA_CMD local;
  // With the draw buffer full the camera is built in a local instead, so the effects still get
  // their view and only the command is lost.
  GM_CAMERA_CMD* out = cmd ? cmd : &local;
  gmCameraCmdBuild(out, mode, camera);
  kyEffectSetView(&out->view);
  if (cmd) kyDrawPush(key, kGmCmdCamera, cmd);
}

void gmDrawSetCameraIdx(int32_t index, int32_t mode, uint32_t key) {
  // An index with no camera gives null, which selects the default camera.
  gmDrawSetCamera(mode, gmCameraGet(index), key);
}

// Copies len bytes of src behind the command, so the caller's data may go out of scope once this
// returns. A null src or a len of 0 leaves the payload null, and a full buffer drops the call.
void gmDrawPushCallback(uint32_t len, GM_DRAW_CALL_FN fn, const void* src, uint32_t key) {
  const uint32_t copy = src && len ? len : 0;
  auto* cmd = static_cast<GM_CALLBACK_CMD*>(kyDrawAlloc(uint32_t(sizeof(GM_CALLBACK_CMD)) + copy));
  if (!cmd) return;
  cmd->fn = fn;
  cmd->payload = nullptr;
  if (copy) {
    cmd->payload = cmd + 1;
    std::memcpy(cmd->payload, src, copy);
  }
  kyDrawPush(key, kGmCmdCallback, cmd);
}

// A null matrix still pushes, only without a multiplication. Each push needs a gmDrawPopMatrix
// that runs after it on the render thread, or the stack there stays one level deeper.
void gmDrawPushMatrix(const KY_MATRIX* matrix, uint32_t key) {
  gmDrawPushCallback(matrix ? uint32_t(sizeof(KY_MATRIX)) : 0, drawRtPushMatrix, matrix, key);
}

void gmDrawPopMatrix(uint32_t key) {
  gmDrawPushCallback(0, drawRtPopMatrix, nullptr, key);
}
