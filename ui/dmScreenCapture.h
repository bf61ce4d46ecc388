// Screen capture and full-screen quad passes.
//
// Pause menus and result screens show a blurred copy of the game picture
// behind their layouts. The screen capture (one object for the whole run)
// owns a render texture of the capture size, a blur pass (two render
// textures of the blur size and a shader pair) and a full-screen quad pass.
// While active it draws, each frame and in this order on the render thread:
//   1. the frame step: after a five-frame wait (restarted by activation,
//      while the device is lost and after a device reset) drawing is
//      redirected into the blur pass's first texture, the target it replaced
//      kept;
//   2. the quad pass: the capture texture over the whole current target;
//   3. the blur: horizontally into the second texture, vertically back into
//      the kept target (a symmetric five-tap filter along each axis).
// During the wait frames the capture texture is drawn unblurred.
//
// The quad pass and the two render-pass records are also used on their own
// by other full-screen layers.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyMatrix.h"
#include "framework/kyRenderTarget.h"
#include "ui/dmPart.h"
#include "ui/dmPrimPass.h"
#include "ui/dmTaskBound.h"
#include "ui/erRenderTexObject.h"

// --- vertices and the blur's tap table ---

// One vertex of the unit quad (textured 3D primitive): 24 bytes.
struct DM_QUAD_VERTEX {
  float x, y, z;
  uint32_t colour;  // 0xRRGGBBAA
  float u, v;
};
static_assert(sizeof(DM_QUAD_VERTEX) == 24);

// One pre-transformed vertex of the blur quads: position, rhw, colour and
// four texture-coordinate pairs, 52 bytes (vertex format kDmBlurFvf).
struct DM_BLUR_VERTEX {
  float x, y, z, rhw;
  uint32_t colour;  // 0xAARRGGBB
  float tex[4][2];
};
static_assert(sizeof(DM_BLUR_VERTEX) == 52);
inline constexpr uint32_t kDmBlurFvf = 0x444;  // XYZRHW | DIFFUSE | TEX4

// Tap offsets in texture coordinates (1.5 and 3.5 pixels of a 1280 x 720
// frame). Pair 1 is the inner tap, pair 2 the outer one; pair 3 mirrors
// both: the shader samples pair 2 + pair 3 and pair 1 + pair 3 as the taps on
// the other side.
inline constexpr float kDmBlurTapH1 = 0.0011719f;
inline constexpr float kDmBlurTapH2 = 0.0027344f;
inline constexpr float kDmBlurTapHMirror = -0.00390625f;
inline constexpr float kDmBlurTapV1 = 0.0020833f;
inline constexpr float kDmBlurTapV2 = 0.0048611f;
inline constexpr float kDmBlurTapVMirror = -0.0069444f;
// Weights of the centre, each inner and each outer tap (sum 1).
inline constexpr float kDmBlurWeightCentre = 4.0f / 14.0f;
inline constexpr float kDmBlurWeightInner = 3.0f / 14.0f;
inline constexpr float kDmBlurWeightOuter = 2.0f / 14.0f;
// Frames drawn unblurred after activation and after a device reset.
inline constexpr int32_t kDmCaptureWaitFrames = 5;

// The two blur quads for a blur texture of W x H and a destination of w x h:
// quads[0] the horizontal taps over (0, 0)-(W, H), quads[1] the vertical taps
// over (0, 0)-(w, h).
void dmBlurVerticesFill(DM_BLUR_VERTEX quads[2][4], int32_t W, int32_t H, int32_t w, int32_t h);

// The blur pair's code (built into the program, made once): vertex and pixel
// shader bytes. Null sizes 0 when it could not be assembled.
struct DM_SHADER_CODE {
  const void* vertexCode;
  uint32_t vertexSize;
  const void* pixelCode;
  uint32_t pixelSize;
};
DM_SHADER_CODE dmBlurShaderCode();
// Render thread, after a pass with shaders of its own: the graphics library's
// current shaders (or none), depth test and writes on, and the vertex
// declaration cache invalidated.
void dmShaderPassEnd(PlDevice* d);

// --- full-screen quad pass ---

enum : uint32_t {
  kDmQuadReady = 0x1,
  kDmQuadHidden = 0x2,
  kDmQuadAsCommand = 0x4,  // queue as a draw command under drawKey, else a DRAW task
};

// A textured quad over a 0..1 square (y down) with its own projection.
struct dmScreenQuad {
  uint32_t flags = 0;
  DM_PRIM_PASS pass{};
  DM_QUAD_VERTEX vertices[4]{};
  KY_MATRIX world{};  // identity after Init
  uint32_t drawKey = 0;
  uint16_t priority = 0;

  // Textured 3D strip of 4 (cleared) vertices, depth 0, alpha blending,
  // depth test on, the 0..1 projection, identity matrix; sets ready.
  static void Init(dmScreenQuad* quad);
  // When ready and not hidden: draws at once on the render thread, otherwise
  // queues a copy (with its vertices and matrix) as a draw command or a DRAW
  // task.
  static void Draw(dmScreenQuad* quad);
  // The pass's texture: colour texture 0 of target (null: none).
  void SetTarget(const KY_RENDER_TARGET* target);
  void Release() { flags &= ~kDmQuadReady; }
  bool IsReleased() const { return (flags & kDmQuadReady) == 0; }
};

// --- render passes ---

// A render texture with the parts of the kit and a valid flag for the image
// it holds.
class dmRenderPass : public gm::CPart3 {
 public:
  // Creates the texture at w x h (colour X8R8G8B8, no depth); false when it
  // is not released.
  bool Create(int32_t w, int32_t h);
  void Release() override { texture.Release(); }
  bool IsReady() const override { return texture.IsReady(); }
  bool IsReleased() const override { return texture.IsReleased(); }

  er::script::CRenderTexObject texture;
  bool valid = false;  // the image is current (owners set it, Invalidate clears it)
};

// The blur pass: two render textures of the blur size, the blur shader pair
// and the two tap quads.
class dmBlurPass : public gm::CPart3 {
 public:
  // Creates both textures at w x h and loads the shaders; the quads cover
  // the blur texture and a destination of destW x destH. false when anything
  // is still held.
  bool Create(int32_t w, int32_t h, int32_t destW, int32_t destH);
  void Release() override;
  bool IsReady() const override;
  bool IsReleased() const override;

  er::script::CRenderTexObject textures[2];
  er::script::CShaderObject shader;
  DM_BLUR_VERTEX quads[2][4]{};
  float weight = 1.0f;  // captured-frame weight; no blur at 0.5 or below
  // Render thread: the target the frame step replaced (null: none or the
  // back buffer). The release clears it through the draw list.
  std::atomic<KY_RENDER_TARGET*> kept{nullptr};
  // 0: the blurred image is stale; the render thread restarts its wait and
  // sets it to 1.
  std::atomic<int32_t> valid{0};
  // Render thread: frames drawn since the wait restarted.
  int32_t frames = 0;
};

// --- the screen capture ---

enum : uint32_t {
  kDmCaptureSetUp = 0x1,
  kDmCaptureReady = 0x2,
  kDmCaptureHidden = 0x4,
  kDmCaptureActive = 0x8,
  kDmCaptureAsCommand = 0x10,  // queue the draw as a draw command under drawKey
};

class dmScreenCapture final : public gm::CReleasePart,
                              public gm::CIsReadyPart,
                              public gm::CIsReleasedPart,
                              public gm::CDrawPart,
                              public dmStepObject<dmScreenCapture> {
 public:
  dmScreenCapture();
  ~dmScreenCapture() override;
  using dmStepObject<dmScreenCapture>::Update;

  // Creates the capture texture (captureWidth x captureHeight) and the blur
  // pass (the render size), sets the quad pass up and starts waiting for the
  // textures. 1 when started, 0 when something was still held.
  int Init();
  // On: when not active yet, invalidates the images and, when ready, starts
  // the draw loop. Off: when active and ready, stops it. Nothing while
  // released.
  void SetActive(bool on);
  // When set up: the captured images are stale (the blur waits again).
  void Invalidate();
  // When ready: releases the textures, the shaders and the quad pass.
  void Release() override;
  bool IsReady() const override { return (flags & kDmCaptureReady) != 0; }
  bool IsReleased() const override { return (flags & kDmCaptureSetUp) == 0; }
  // When ready and not hidden: the frame step, the quad pass and the blur,
  // at once on the render thread or queued from a copy.
  void Draw() override;

  int32_t captureWidth = 1280, captureHeight = 720;
  dmRenderPass capture;
  dmBlurPass blur;
  dmScreenQuad quad;
  uint32_t flags = 0;
  uint32_t drawKey = 0;
  uint16_t priority = 0;

 private:
  void StateWaitTextures();
  void StateDrawLoop();
  void StateRelease();
  void StateWaitRelease();
};

// The capture, made on first use.
dmScreenCapture* dmScreenCaptureGet();
// Deletes it (shut-down and tests; its owner released it first).
void dmScreenCaptureDestroy();
