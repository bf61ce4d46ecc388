// The tiled water of the earlier campaign's stages (28 and above): the water
// archive (two meshes, their motions, the distortion and gradient
// textures), the build and release of its device objects, and the frame's
// draws at keys 9, 4 and 8 with the surface quad over a screen copy.
#include <cmath>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMotion.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTexList.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/manager/scenery/gmWaterMesh.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "graphics/qxCamera.h"
#include "platform/plDevice.h"
#include "ui/dmScreenCapture.h"

// Its state goes from waiting to building in meshBuildStart and to built in gmWaterModelPoll; only
// a built record is stepped and drawn. gmWaterMeshRelease returns it to none and sets releasing,
// which gmWaterBuildPoll clears once the device objects are gone.
GM_WATER_MESH_REC gmWaterMeshRec;

namespace {

constexpr int32_t kMeshCamera = 6;
constexpr uint32_t kMeshKeyBack = 9;
constexpr uint32_t kMeshKeyFront = 4;
constexpr uint32_t kMeshKeyRestore = 8;
constexpr int32_t kMeshDepthBack = 14;   // mesh 2
constexpr int32_t kMeshDepthFront = 11;  // mesh 1
// The polls wait while the stage's pending builds reach this many.
constexpr uint32_t kMeshModelBudget = 448;

enum : int32_t { kMeshNone, kMeshWaiting, kMeshBuilding, kMeshBuilt };

GM_WATER_MESH_REC& rec() { return gmWaterMeshRec; }

bool meshHere() { return gmWaterIsStage(gmStageNo) && gmStageIsCampaign(gmStageNo); }

// Starts the build once the render requests in flight leave room for the
// two meshes; false while it has to wait.
bool meshBuildStart() {
  GM_WATER_MESH_REC& r = rec();
  // The build may start with up to 445 requests pending: 445 + 2 is 447, while 446 + 2 reaches 448
  // and waits.
  if (kyRenderRequestsPending() + 2 >= kMeshModelBudget) return false;
  // The state moves on even without an archive. The poll then finds no file data and tickets of
  // -1, and reports built, so stage loading is not held up.
  r.state = kMeshBuilding;
  KY_ARCHIVE* a = r.archive;
  if (!a) return true;  // no archive: nothing to build, nothing drawn
  for (int32_t k = 0; k < 2; ++k) {
    gmModelInit(&r.mesh[k], nullptr, k, a, a, gmModelDefaults.buildFlagsA, gmModelDefaults.buildFlagsB, 0);
    // A mesh that got no file data is skipped here and by the poll, so one missing member does not
    // block the other.
    if (!r.mesh[k].fileData) continue;
    gmModelLoadMotion(a, &r.mesh[k], 0, 0, nullptr, nullptr, kGmWaterArchiveMotion0 + k, 8, 8);
  }
  for (int32_t k = 0; k < 2; ++k) {
    KY_ARCHIVE_ENTRY* e = nullptr;
    const void* data = kyArchiveEntry(a, uint32_t(kGmWaterArchiveDistortion + k), &e);
    // A missing or empty texture member leaves its ticket at -1, which meshTicketDone counts as
    // finished.
    if (data && e && e->size) r.texTicket[k] = kyTexFromMemoryRequest(&r.texture[k], data, e->size, 0, 0, 0, 0);
  }
  const GM_WATER_SHADER_CODE code = gmWaterShaderCode();
  if (code.vertexCode && code.pixelCode)
    r.shaderTicket = kyShaderRequest9(code.vertexCode, code.vertexSize, code.pixelCode, code.pixelSize, &r.vs, &r.ps,
                                      nullptr, nullptr);
  return true;
}

// A ticket of -1 is no request.
bool meshTicketDone(KY_REQUEST_TICKET t) { return t < 0 || kyRenderRequestDone(t); }

// Serves both directions: the release puts its own requests into the same ticket fields as the
// build.
bool meshRequestsDone() {
  const GM_WATER_MESH_REC& r = rec();
  return meshTicketDone(r.texTicket[0]) && meshTicketDone(r.texTicket[1]) && meshTicketDone(r.shaderTicket);
}

// The motion frame wrapped into its motion's loop.
float meshWrapFrame(const GM_MODEL& m, float frame) {
  if (!m.motion || kyMotionCount(m.motion) <= 0) return frame;
  const float len = kyMotionLastFrame(m.motion, 0) - kyMotionFirstFrame(m.motion, 0);
  if (!(len > 0.0f)) return 0.0f;
  // floor also wraps negative frames upward: with a loop of 60, frame 130 gives 10 and frame -10
  // gives 50.
  return frame - len * std::floor(frame / len);
}

void meshDrawTiles(GM_MODEL& m, float frame, uint32_t key, int32_t depthLayer) {
  if (!m.modelObj || !(m.flags & kGmModelBuilt)) return;
  const GM_WATER_MESH& s = rec().step;
  float x[2];
  gmWaterTiles(s.camX, s.scale, x);
  m.drawKey = key;
  // The frame comes from the record and the speed is zeroed, so gmWaterMeshStep alone advances the
  // motion and both tiles start from the same frame.
  m.motionFrame[0] = frame;
  m.motionSpeed[0] = 0.0f;
  const GM_VEC3 scale{s.scale, s.scale, 1.0f};
  const uint16_t angles[3] = {0, 0, 0};
  // f already has camY taken off, so adding it back gives the negated level: level 500 with camY
  // -300 gives f = -200 and a tile y of -500.
  for (float tx : x) {
    // Draw coordinates: the y is the water line's, up from the camera.
    const GM_VEC3 pos{tx, s.f + s.camY, gmDepthLayer(depthLayer)};
    uint32_t disp = kGmDispRawY;
    gmModelDraw(&pos, &m, angles, &scale, &disp);
  }
}

// What the surface quad needs on the render thread.
struct MeshQuadCmd {
  // This points at the frame's own copy in draw list memory, not at the live record, which the
  // game may step again before the render thread gets here.
  const GM_WATER_SNAPSHOT* snapshot;
  int32_t copy;  // the frame copies the screen (the render thread picks the copy)
  PlTexture* distortion;
  PlTexture* gradient;
  PlVertexShader* vs;
  PlPixelShader* ps;
};

void meshSampler(PlDevice* d, uint32_t stage, uint32_t address) {
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSU, address);
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSV, address);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MINFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MIPFILTER, PL_TEXF_NONE);
}

void meshSurfaceQuadRt(void* arg, uint32_t, uint32_t) {
  const auto* c = static_cast<const MeshQuadCmd*>(arg);
  PlDevice* d = kyDevice();
  const KY_RENDER_TARGET* copy = c->copy ? gmWaterScreenCopyRt() : nullptr;
  // Anything missing drops the quad before a device state is touched, so there is nothing to undo
  // on this path.
  if (!d || !c->snapshot || !copy || !copy->texture[0] || !c->vs || !c->ps) return;
  const QX_MATRIX* p = qxGetProjection();
  if (!p) return;
  GM_WATER_QUAD_VERTEX v[4];
  gmWaterSurfaceQuad(c->snapshot, p, kyScreen.renderWidth, kyScreen.renderHeight, v);
  plDeviceSetRenderState(d, PL_RS_CULLMODE, PL_CULL_NONE);
  plDeviceSetRenderState(d, PL_RS_ZENABLE, 1);
  plDeviceSetRenderState(d, PL_RS_ZFUNC, PL_CMP_LESSEQUAL);
  // The quad is tested against depth but leaves the depth buffer as it was. Blending is off
  // because the shader's colour already contains the copied screen.
  plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_FOGENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ALPHABLENDENABLE, 0);
  plDeviceSetTexture(d, 0, reinterpret_cast<PlBaseTexture*>(copy->texture[0]));
  plDeviceSetTexture(d, 1, reinterpret_cast<PlBaseTexture*>(c->distortion));
  plDeviceSetTexture(d, 2, reinterpret_cast<PlBaseTexture*>(c->gradient));
  meshSampler(d, 0, PL_TADDRESS_CLAMP);
  // The distortion coordinates run past 0..1 as they scroll and have to repeat. The screen copy is
  // clamped, so an offset at the border does not fetch from the opposite side.
  meshSampler(d, 1, PL_TADDRESS_WRAP);
  meshSampler(d, 2, PL_TADDRESS_CLAMP);
  plDeviceSetVertexShader(d, c->vs);
  plDeviceSetPixelShader(d, c->ps);
  // The format and stride must follow GM_WATER_QUAD_VERTEX exactly: 16 bytes of position, 4 of
  // colour and three two-float texture sets, 44 in all.
  plDeviceSetFVF(d, PL_FVF_XYZRHW | PL_FVF_DIFFUSE | 0x300u);
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  // Unbinding keeps the screen copy from still being a bound texture when it is next written as a
  // render target.
  for (uint32_t s = 0; s < 3; ++s) plDeviceSetTexture(d, s, nullptr);
  dmShaderPassEnd(d);
  plDeviceSetRenderState(d, PL_RS_CULLMODE, PL_CULL_CCW);
}

// Key 8: the state the meshes and the quad changed, back to the defaults.
void meshStateRestoreRt(void*, uint32_t, uint32_t) {
  PlDevice* d = kyDevice();
  if (!d) return;
  plDeviceSetRenderState(d, PL_RS_CULLMODE, PL_CULL_CCW);
  plDeviceSetRenderState(d, PL_RS_ZENABLE, 1);
  plDeviceSetRenderState(d, PL_RS_ZFUNC, PL_CMP_LESSEQUAL);
  plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 1);
}

}  // namespace

void gmWaterSurfaceQuad(const GM_WATER_SNAPSHOT* s, const QX_MATRIX* projection, float w, float h,
                        GM_WATER_QUAD_VERTEX out[4]) {
  // The water line's y through the projection, without the divide.
  const float c = projection->m[5] * s->f + projection->m[9] * -0.5f + projection->m[13];
  // Turns clip y into texture v, which grows downward: c = 1 gives 0, c = 0 gives 0.5 and c = -1
  // gives 1.
  const float vl = 0.5f - 0.5f * c;
  float corner[4][2];
  gmWaterSurfaceCorners(corner, w, h, c, uint16_t(s->roll));
  for (int i = 0; i < 4; ++i) {
    // Strip order: the first two corners lie on the water line, and the low bit of i selects the
    // right side.
    const bool top = i < 2;
    const float sign = (i & 1) ? 0.5f : -0.5f;
    GM_WATER_QUAD_VERTEX& v = out[i];
    v.x = corner[i][0];
    v.y = corner[i][1];
    v.z = 0.0125f;
    v.rhw = 1.0f;
    v.color = s->color;
    // Each corner samples the copy at its own screen position. The quad is wider than the screen,
    // so without roll u starts at -0.075.
    v.uv[0][0] = w != 0.0f ? corner[i][0] / w : 0.0f;
    v.uv[0][1] = h != 0.0f ? corner[i][1] / h : 0.0f;
    // The span is factor x scale wide around quadU: with both at 1 and quadU 0.3, u runs from -0.2
    // to 0.8.
    v.uv[1][0] = s->quadU + sign * s->factor[0] * s->scale;
    v.uv[1][1] = top ? vl + s->quadV : vl + s->factor[1] * s->scale + s->quadV;
    // u is fixed, so the gradient changes only from the water line (v 0) down to the quad's lower
    // edge (v 1).
    v.uv[2][0] = 0.5f;
    v.uv[2][1] = top ? 0.0f : 1.0f;
  }
}

void gmWaterAttachArchive() {
  // Cleared first, so that other stages and a block that fails relocation both end with no
  // archive.
  rec().archive = nullptr;
  if (!meshHere()) return;
  GM_LOADED_BLOCK& b = gmStageArchives().waterModel;
  auto* a = static_cast<KY_ARCHIVE*>(b.data);
  // A block that is not a sound archive is no water archive: no water is drawn.
  if (a && kyArchiveRelocateAll(a, b.size) >= 0) rec().archive = a;
}

void gmWaterReleaseArchive() { rec().archive = nullptr; }

void gmWaterMeshBuild() {
  GM_WATER_MESH_REC& r = rec();
  KY_ARCHIVE* a = r.archive;
  // The wipe also clears releasing and both models, so a build must not begin while an earlier
  // release is still being polled. Only the archive is carried over.
  r = GM_WATER_MESH_REC{};
  r.archive = a;
  // Zero would pass for a real ticket, since only negative values mean no request.
  r.texTicket[0] = r.texTicket[1] = r.shaderTicket = -1;
  gmWaterMeshInit(&r.step);
  r.state = kMeshWaiting;
  // The result may be ignored: when there is no room the state stays waiting and gmWaterModelPoll
  // tries again.
  meshBuildStart();
}

int gmWaterModelPoll() {
  if (!meshHere()) return 1;
  GM_WATER_MESH_REC& r = rec();
  if (r.state == kMeshWaiting && !meshBuildStart()) return 0;
  // After a successful start the state is building and the poll carries on below; none and built
  // both answer 1.
  if (r.state != kMeshBuilding) return 1;
  int built = 1;
  for (GM_MODEL& m : r.mesh)
    if (m.fileData || (m.flags & kGmModelBuilding)) built &= gmModelPoll(&m);
  if (!built || !meshRequestsDone()) return 0;
  r.state = kMeshBuilt;
  return 1;
}

void gmWaterMeshRelease() {
  GM_WATER_MESH_REC& r = rec();
  // The stage client's released poll calls this repeatedly; the check lets only the first call
  // queue releases.
  if (r.state == kMeshNone) return;
  for (GM_MODEL& m : r.mesh) {
    gmModelReleaseAnims(&m);
    gmModelReleaseStart(&m);
  }
  for (int k = 0; k < 2; ++k) {
    // The ticket now tracks the release, and the pointer is dropped at once so the texture cannot
    // be queued twice.
    r.texTicket[k] = r.texture[k] ? kyRenderRequest13(reinterpret_cast<PlResource*>(r.texture[k])) : -1;
    r.texture[k] = nullptr;
  }
  r.shaderTicket = (r.vs || r.ps) ? kyShaderRequest10(r.vs, r.ps) : -1;
  r.vs = nullptr;
  r.ps = nullptr;
  r.state = kMeshNone;
  r.releasing = 1;
}

int gmWaterBuildPoll() {
  GM_WATER_MESH_REC& r = rec();
  if (!r.releasing) return 1;
  int done = 1;
  // &= calls the release for both meshes in every poll, where && would leave the second waiting
  // for the first.
  for (GM_MODEL& m : r.mesh) done &= gmModelReleaseData(&m);
  if (!done || !meshRequestsDone()) return 0;
  r.releasing = 0;
  return 1;
}

void gmWaterMeshFrame() {
  GM_WATER_MESH_REC& r = rec();
  if (r.state != kMeshBuilt) {
    gmWater.screenCopy = 0;
    return;
  }
  const GM_CAMERA* cam = gmCameraGet(kMeshCamera);
  if (!cam) return;
  // A pause gives step 0: scrolls and motions freeze while the water is still drawn.
  const float step = (gmObjSys.sysFlags & kGmSysPaused) ? 0.0f : gmObjSys.timeStep;
  // Zoom 2 gives scale 0.5, so a tile is 140 wide; zoom 0 falls back to 1 rather than dividing by
  // zero.
  r.step.scale = gmCameraMgr.zoom != 0.0f ? 1.0f / gmCameraMgr.zoom : 1.0f;
  r.step.roll = uint16_t(cam->roll);
  if (!gmWaterMeshStep(&r.step, step, cam->eye.x, cam->eye.y, gmObjSys.screenH, gmWaterLevel)) {
    gmWater.screenCopy = 0;
    return;
  }
  // The step only adds to the frames, so they are wrapped here, before the snapshot is taken.
  for (int k = 0; k < 2; ++k) r.step.frame[k] = meshWrapFrame(r.mesh[k], r.step.frame[k]);
  auto* snap = static_cast<GM_WATER_SNAPSHOT*>(kyDrawAlloc(sizeof(GM_WATER_SNAPSHOT)));
  if (!snap) return;  // a full draw list drops the frame's water
  gmWaterSnapshot(&r.step, snap);
  const bool covered = r.step.covered != 0;

  gmDrawSetCameraIdx(kMeshCamera, 0, kMeshKeyBack);
  // The back tiles are queued ahead of the copy at the same key, so that the copy can contain them
  // and the quad can distort them.
  if (gmWaterLayerFlag() && !covered) meshDrawTiles(r.mesh[1], r.step.frame[1], kMeshKeyBack, kMeshDepthBack);
  gmWaterScreenCopy(kMeshKeyBack);
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kMeshKeyBack);

  gmDrawSetCameraIdx(kMeshCamera, 0, kMeshKeyFront);
  // gmWater.screenCopy has to be read after gmWaterScreenCopy has set it for this frame; earlier
  // it would hold the previous frame's mark.
  const MeshQuadCmd quad{snap, gmWater.screenCopy, r.texture[0], r.texture[1],
                         r.vs, r.ps};
  kyDrawPushCall(kMeshKeyFront, meshSurfaceQuadRt, &quad, sizeof quad);
  // When the water fills the view the quad alone is drawn.
  if (!covered) meshDrawTiles(r.mesh[0], r.step.frame[0], kMeshKeyFront, kMeshDepthFront);
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kMeshKeyFront);
  kyDrawPushCall(kMeshKeyRestore, meshStateRestoreRt, nullptr, 0);
}

// --- the stage client --------------------------------------------------------------

void gmWaterStageClientInstall() {
  GM_STAGE_CLIENT c{};
  c.start = [] {
    // The archive is attached first because the mesh build reads it.
    gmWaterAttachArchive();
    gmWaterCreate();
  };
  c.ready = gmWaterModelPoll;
  c.release = gmWaterQueueRelease;
  c.released = [] {
    // The release rows of the sets are queued only on stages 0, 1, 2 and 6;
    // the campaign's meshes are let go here, where every stage polls.
    if (meshHere()) gmWaterMeshRelease();
    // The archive may be let go only once this answers 1, since the models were set up from its
    // data.
    if (!gmWaterBuildPoll()) return 0;
    gmWaterReleaseArchive();
    return 1;
  };
  gmStageClientSet(kGmClientWater, c);
}
