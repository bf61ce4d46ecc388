#include "ui/dmScreenCapture.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyDevice.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "framework/kyThread.h"
#include "graphics/qxMath.h"
#include "graphics/qxShaderSelect.h"
#include "platform/plShaderBytecode.h"
#include "ui/dmDeferred.h"

namespace {

constexpr uint32_t kWhiteRgba = 0xFFFFFFFFu;
constexpr uint32_t kWhiteArgb = 0xFFFFFFFFu;
constexpr uint32_t kClearAll = PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER | PL_CLEAR_STENCIL;
constexpr KY_COLOR_BYTES kClearColour = {0, 0, 0, 0};

// --- the blur shader pair, in shader assembly ---
//
// Model 2: the assembler loses the usages of model 3 pixel-shader inputs, and
// model 2 carries everything the filter needs (five samples, two of them at
// computed coordinates). The vertex shader moves the pre-transformed
// position by half a pixel so texel centres meet pixel centres.
constexpr char kBlurVsSource[] =
    "vs_2_0\n"
    "def c0, -0.5, 0, 0, 0\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "dcl_texcoord1 v2\n"
    "dcl_texcoord2 v3\n"
    "dcl_texcoord3 v4\n"
    "add oPos.xy, v0, c0.x\n"
    "mov oPos.zw, v0\n"
    "mov oT0, v1\n"
    "mov oT1, v2\n"
    "mov oT2, v3\n"
    "mov oT3, v4\n";
// 4/14 T(p0) + 3/14 (T(p1) + T(p2 + p3)) + 2/14 (T(p2) + T(p1 + p3)).
constexpr char kBlurPsSource[] =
    "ps_2_0\n"
    "def c0, 0.28571429, 0.21428571, 0.14285714, 0\n"
    "dcl t0.xy\n"
    "dcl t1.xy\n"
    "dcl t2.xy\n"
    "dcl t3.xy\n"
    "dcl_2d s0\n"
    "mov r0, c0.w\n"
    "mov r1, c0.w\n"
    "add r0.xy, t2, t3\n"
    "add r1.xy, t1, t3\n"
    "texld r2, t0, s0\n"
    "texld r3, t1, s0\n"
    "texld r4, r0, s0\n"
    "texld r5, t2, s0\n"
    "texld r6, r1, s0\n"
    "mul r2, r2, c0.x\n"
    "add r3, r3, r4\n"
    "mad r2, r3, c0.y, r2\n"
    "add r5, r5, r6\n"
    "mad r2, r5, c0.z, r2\n"
    "mov oC0, r2\n";
constexpr PlAsmConstant kBlurSampler = {"s_Tex", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1};


// --- draw copies ---

// A quad pass as the render thread draws it from draw data: the pass with its
// vertices and matrix, the pointers set to the copy's own when it runs.
struct QuadCopy {
  DM_PRIM_PASS pass;
  DM_QUAD_VERTEX vertices[4];
  KY_MATRIX world;

  explicit QuadCopy(const dmScreenQuad& q) : pass(q.pass), world(q.world) {
    std::memcpy(vertices, q.vertices, sizeof vertices);
  }
  void operator()() {
    pass.batch.vertices = vertices;
    pass.batch.matrix = &world;
    dmPrimPassDraw(&pass);
  }
};

// What one draw of the capture needs on the render thread: the quad and the
// blur quads by value, the objects the render thread keeps its state in by
// address (the capture lives for the whole run).
struct CaptureCopy {
  dmScreenCapture* capture;
  QuadCopy quad;
  DM_BLUR_VERTEX quads[2][4];
  float weight;
  bool blurReady;
  bool quadReady;

  void operator()();
};

void blurState(PlDevice* d) {
  plDeviceSetFVF(d, kDmBlurFvf);
  kyBlitStateSet();
  plDeviceSetRenderState(d, PL_RS_ALPHATESTENABLE, 0);
}

// Render thread: the frame step. Returns the weight this frame is drawn
// with (0.5 or below: no blur).
float frameStep(dmBlurPass& blur, const CaptureCopy& c) {
  if (!c.blurReady) return 0.0f;
  float drawn = c.weight;
  if (drawn <= 0.5f) return drawn;
  // The wait restarts while the device is lost, once after each reset and
  // once after the images were invalidated.
  if (kyDeviceLost.load(std::memory_order_acquire)) blur.frames = 0;
  if (kyDeviceWasReset.exchange(0, std::memory_order_acq_rel)) blur.frames = 0;
  if (blur.valid.exchange(1, std::memory_order_acq_rel) == 0) blur.frames = 0;
  if (blur.frames < kDmCaptureWaitFrames) {
    ++blur.frames;
    return 0.5f;
  }
  KY_RENDER_TARGET* first = blur.textures[0].ReadyTarget();
  KY_RENDER_TARGET* replaced = kyRenderSetTarget(first, kClearAll, &kClearColour, 1.0f, 0);
  // Redirecting to the target already current returns it: keep the earlier one.
  if (replaced != first) blur.kept.store(replaced, std::memory_order_release);
  return drawn;
}

void blurDraw(dmBlurPass& blur, const CaptureCopy& c) {
  PlDevice* d = kyDevice();
  if (!d) return;
  blurState(d);
  blur.shader.Apply();
  // Horizontal taps into the second texture, from the first.
  KY_RENDER_TARGET* previous =
      kyRenderSetTarget(blur.textures[1].ReadyTarget(), kClearAll, &kClearColour, 1.0f, 0);
  kyRenderSetTexture(0, previous ? previous : &kyDefaultTarget, 0);
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, c.quads[0], sizeof(DM_BLUR_VERTEX));
  // Vertical taps back into the kept target, from the second.
  previous = kyRenderSetTarget(blur.kept.load(std::memory_order_acquire), kClearAll, &kClearColour, 1.0f, 0);
  kyRenderSetTexture(0, previous ? previous : &kyDefaultTarget, 0);
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, c.quads[1], sizeof(DM_BLUR_VERTEX));
  dmShaderPassEnd(d);
}

void CaptureCopy::operator()() {
  dmBlurPass& blur = capture->blur;
  const float drawn = frameStep(blur, *this);
  if (quadReady) quad();
  if (blurReady && drawn > 0.5f) blurDraw(blur, *this);
}

// The unit quad: corners of the 0..1 square, texture coordinates half a
// texel in. Filled by every Init: the half texel follows the capture size
// the owner set for that Init.
DM_QUAD_VERTEX gUnitQuad[4];

void fillUnitQuad(int32_t width, int32_t height) {
  const float du = width > 0 ? 0.5f / float(width) : 0.0f;
  const float dv = height > 0 ? 0.5f / float(height) : 0.0f;
  static const float kCorner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    const float x = kCorner[i][0], y = kCorner[i][1];
    gUnitQuad[i] = DM_QUAD_VERTEX{x, y, 0.0f, kWhiteRgba, x + du, y + dv};
  }
}

dmScreenCapture* gCapture = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Blur quads and shaders.

void dmBlurVerticesFill(DM_BLUR_VERTEX quads[2][4], int32_t W, int32_t H, int32_t w, int32_t h) {
  static const float kST[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const float a0 = W > 0 ? 0.5f / float(W) : 0.0f, b0 = H > 0 ? 0.5f / float(H) : 0.0f;
  const float c0 = w > 0 ? 0.5f / float(w) : 0.0f, d0 = h > 0 ? 0.5f / float(h) : 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float s = kST[i][0], t = kST[i][1];
    quads[0][i] = DM_BLUR_VERTEX{s * float(W), t * float(H), 0.0f, 1.0f, kWhiteArgb,
                                 {{a0 + s, b0 + t}, {kDmBlurTapH1 + s, t}, {kDmBlurTapH2 + s, t},
                                  {kDmBlurTapHMirror, 0.0f}}};
    quads[1][i] = DM_BLUR_VERTEX{s * float(w), t * float(h), 0.0f, 1.0f, kWhiteArgb,
                                 {{c0 + s, d0 + t}, {s, kDmBlurTapV1 + t}, {s, kDmBlurTapV2 + t},
                                  {0.0f, kDmBlurTapVMirror}}};
  }
}

void dmShaderPassEnd(PlDevice* d) {
  if (QX_SHADER_ENTRY* entry = qxShaderCurrent()) {
    qxShaderBindEntry(entry);
  } else {
    plDeviceSetVertexShader(d, nullptr);
    plDeviceSetPixelShader(d, nullptr);
  }
  plDeviceSetRenderState(d, PL_RS_ZENABLE, 1);
  plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 1);
  if (kyDrawBackend().vertexDeclInvalidate) kyDrawBackend().vertexDeclInvalidate();
}

DM_SHADER_CODE dmBlurShaderCode() {
  // Assembled once and kept for the whole run.
  static PlBuffer* vs = plShaderAssembleBuiltin("dmScreenCapture", kBlurVsSource, nullptr, 0);
  static PlBuffer* ps = plShaderAssembleBuiltin("dmScreenCapture", kBlurPsSource, &kBlurSampler, 1);
  DM_SHADER_CODE code{};
  if (vs) {
    code.vertexCode = plBufferPointer(vs);
    code.vertexSize = static_cast<uint32_t>(plBufferSize(vs));
  }
  if (ps) {
    code.pixelCode = plBufferPointer(ps);
    code.pixelSize = static_cast<uint32_t>(plBufferSize(ps));
  }
  return code;
}

// ---------------------------------------------------------------------------
// Quad pass.

void dmScreenQuad::Init(dmScreenQuad* quad) {
  KY_PRIM_BATCH& b = quad->pass.batch;
  b = KY_PRIM_BATCH{};
  std::memset(quad->vertices, 0, sizeof quad->vertices);
  b.vertices = quad->vertices;
  b.kind = 4;      // textured 3D
  b.primType = 1;  // strip
  b.count = 4;
  b.texList = nullptr;
  b.texIndex = -1;
  b.blend = 1;
  b.depth = 0.0f;
  kyBlendPreset(0, &b);
  b.alphaTest = 0;
  b.noDepthWrite = 0;
  b.depthTest = 1;
  b.noSort = 0;
  b.clampU = b.clampV = 0;
  quad->pass.is2D = 0;
  quad->pass.callKind = kDmPrimCallTriangles;
  // The 0..1 square, y down.
  qxMatrixOrtho(&quad->pass.projection, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
  qxMatrixIdentity(&quad->world);
  b.matrix = &quad->world;
  quad->flags |= kDmQuadReady;
}

void dmScreenQuad::SetTarget(const KY_RENDER_TARGET* target) {
  pass.target = target;
  pass.batch.texList = nullptr;
  pass.batch.texIndex = -1;
}

void dmScreenQuad::Draw(dmScreenQuad* quad) {
  if (!quad || !(quad->flags & kDmQuadReady) || (quad->flags & kDmQuadHidden)) return;
  if (kyIsRenderThread(0)) {
    quad->pass.batch.vertices = quad->vertices;
    quad->pass.batch.matrix = &quad->world;
    dmPrimPassDraw(&quad->pass);
    return;
  }
  const QuadCopy copy(*quad);
  if (quad->flags & kDmQuadAsCommand)
    dmDeferredCallPushCommand(quad->drawKey, copy);
  else
    dmDeferredCallPushTask(quad->priority, copy);
}

// ---------------------------------------------------------------------------
// Render passes.

bool dmRenderPass::Create(int32_t w, int32_t h) {
  if (!texture.IsReleased()) return false;
  texture.width = w;
  texture.height = h;
  valid = false;
  return texture.Create();
}

bool dmBlurPass::Create(int32_t w, int32_t h, int32_t destW, int32_t destH) {
  if (!IsReleased()) return false;
  const DM_SHADER_CODE code = dmBlurShaderCode();
  for (er::script::CRenderTexObject& t : textures) {
    t.width = w;
    t.height = h;
    t.Create();
  }
  shader.SetCode(code.vertexCode, code.vertexSize, code.pixelCode, code.pixelSize);
  shader.Load();
  dmBlurVerticesFill(quads, w, h, destW, destH);
  valid.store(0, std::memory_order_release);
  return true;
}

void dmBlurPass::Release() {
  textures[0].Release();
  textures[1].Release();
  shader.Release();
}

bool dmBlurPass::IsReady() const {
  return textures[0].IsReady() && textures[1].IsReady() && shader.IsReady();
}

bool dmBlurPass::IsReleased() const {
  return textures[0].IsReleased() && textures[1].IsReleased() && shader.IsReleased();
}

// ---------------------------------------------------------------------------
// Screen capture.

dmScreenCapture::dmScreenCapture() = default;

dmScreenCapture::~dmScreenCapture() = default;

int dmScreenCapture::Init() {
  if (!capture.Create(captureWidth, captureHeight)) return 0;
  const int32_t w = static_cast<int32_t>(kyScreen.renderWidth);
  const int32_t h = static_cast<int32_t>(kyScreen.renderHeight);
  if (!blur.Create(w, h, w, h)) return 0;
  fillUnitQuad(captureWidth, captureHeight);
  dmScreenQuad::Init(&quad);
  if (quad.flags & kDmQuadReady) std::memcpy(quad.vertices, gUnitQuad, sizeof quad.vertices);
  state.Set(&dmScreenCapture::StateWaitTextures);
  dmProgramRebind(this, 0);
  blur.weight = 1.0f;
  flags |= kDmCaptureSetUp;
  return 1;
}

void dmScreenCapture::SetActive(bool on) {
  if (IsReleased()) return;
  if (on) {
    if (!(flags & kDmCaptureActive)) {
      Invalidate();
      if (IsReady()) {
        state.Set(&dmScreenCapture::StateDrawLoop);
        dmProgramRebind(this, 0);
      }
    }
    flags |= kDmCaptureActive;
  } else {
    if ((flags & kDmCaptureActive) && IsReady()) {
      state.Set(nullptr);
      dmProgramUnbind(this);
    }
    flags &= ~kDmCaptureActive;
  }
}

void dmScreenCapture::Invalidate() {
  if (!(flags & kDmCaptureSetUp)) return;
  capture.valid = false;
  blur.valid.store(0, std::memory_order_release);
}

void dmScreenCapture::Release() {
  if (!IsReady()) return;
  flags &= ~kDmCaptureReady;
  state.Set(&dmScreenCapture::StateRelease);
  dmProgramRebind(this, 0);
}

void dmScreenCapture::Draw() {
  if (!IsReady() || (flags & kDmCaptureHidden)) return;
  CaptureCopy c{this, QuadCopy(quad), {}, blur.weight, blur.IsReady(),
                (quad.flags & (kDmQuadReady | kDmQuadHidden)) == kDmQuadReady};
  std::memcpy(c.quads, blur.quads, sizeof c.quads);
  if (flags & kDmCaptureAsCommand)
    dmDeferredCallPushCommand(drawKey, c);
  else
    dmDeferredCallPushTask(priority, c);
}

void dmScreenCapture::StateWaitTextures() {
  if (!capture.IsReady() || !blur.IsReady()) return;
  quad.SetTarget(capture.texture.ReadyTarget());
  if (flags & kDmCaptureActive) {
    state.Set(&dmScreenCapture::StateDrawLoop);
  } else {
    state.Set(nullptr);
    dmProgramUnbind(this);
  }
  flags |= kDmCaptureReady;
}

void dmScreenCapture::StateDrawLoop() {
  Draw();
}

void dmScreenCapture::StateRelease() {
  // The render thread must stop drawing into the kept target before the
  // textures go.
  if (blur.kept.load(std::memory_order_acquire)) {
    gmDeferredStore(&blur.kept, static_cast<KY_RENDER_TARGET*>(nullptr));
    return;
  }
  capture.Release();
  blur.Release();
  quad.Release();
  state.Set(&dmScreenCapture::StateWaitRelease);
}

void dmScreenCapture::StateWaitRelease() {
  if (!capture.IsReleased() || !blur.IsReleased() || !quad.IsReleased()) return;
  state.Set(nullptr);
  dmProgramUnbind(this);
  flags &= ~kDmCaptureSetUp;
}

dmScreenCapture* dmScreenCaptureGet() {
  if (!gCapture) gCapture = new dmScreenCapture();
  return gCapture;
}

void dmScreenCaptureDestroy() {
  delete gCapture;
  gCapture = nullptr;
}
