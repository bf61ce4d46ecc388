// The stage's full-screen post effects: a parameter record game code reads,
// edits and writes back, and the post-effect manager that owns the passes'
// render targets and shaders and records each frame's post-effect commands.
//
// Six passes: 0 bloom, 1 light shafts, 2 tone mapping with eye adaptation,
// 3 sepia, 4 fake blur (a scrolling distortion with a feedback trail) and
// 5 the shrunken picture. Targets and shaders are made and released only
// through render requests; the manager polls them and refuses work while a
// build or a release is pending. The render thread works only on the draw
// records copied when a frame is recorded (game/manager/effects/gmPfxRender.cpp).
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "platform/plShader.h"

struct QX_TEXLIST;

inline constexpr int kGmPfxPasses = 6;
enum GmPfxPass : int32_t {
  kGmPfxBloom = 0,
  kGmPfxGodray = 1,
  kGmPfxTone = 2,
  kGmPfxSepia = 3,
  kGmPfxFakeBlur = 4,
  kGmPfxShrink = 5,
};

namespace gm {

// The parameter record (defaults set by gmPfxParamInit).
struct CPfxParam {
  CPfxParam();
  virtual ~CPfxParam();
  CPfxParam(const CPfxParam&) = default;
  CPfxParam& operator=(const CPfxParam&) = default;

  uint8_t bloomOn, godrayOn, toneOn, sepiaOn, fakeBlurOn, shrinkOn;
  uint8_t captureOn;
  float bloomThreshold, bloomWeight;
  float godrayCentreX, godrayCentreY, godrayLength, godrayStrength;
  float toneKey, toneWhite;
  float sepiaCr, sepiaCb;
  float fakeBlurX, fakeBlurY, fakeBlurBlend;
  float fakeBlurZoom, fakeBlurCentreX, fakeBlurCentreY;
  float scrollBaseX, scrollBaseY, scrollSpeedX, scrollSpeedY;
  int32_t distortIndex;
  int32_t distortWrapU, distortWrapV;  // 0 wrap, 1 clamp
  uint8_t shrinkClear;
};

}  // namespace gm

// The parameter values without the record's virtual table: what the manager
// keeps and what the draw records carry.
struct GM_PFX_VALUES {
  uint8_t on[kGmPfxPasses];  // bloomOn .. shrinkOn
  uint8_t captureOn;
  uint8_t shrinkClear;
  float bloomThreshold, bloomWeight;
  float godrayCentreX, godrayCentreY, godrayLength, godrayStrength;
  float toneKey, toneWhite;
  float sepiaCr, sepiaCb;
  float fakeBlurX, fakeBlurY, fakeBlurBlend;
  float fakeBlurZoom, fakeBlurCentreX, fakeBlurCentreY;
  float scrollBaseX, scrollBaseY, scrollSpeedX, scrollSpeedY;
  int32_t distortIndex, distortWrapU, distortWrapV;
};

// Where the manager records its commands: draw key and executor type of
// each (the executors of the object layer's draw-command table).
struct GM_PFX_SETTINGS {
  int32_t compositeKey, compositeHandler;
  int32_t passKey, passHandler;
  int32_t captureKey, captureHandler;
  int32_t shaftBeginKey, shaftBeginHandler;
  int32_t shaftEndKey, shaftEndHandler;
};
// The stage's settings: composite 23/12, passes 23/11, capture 19/8, shaft
// target bind 20/9 and restore 22/10.
GM_PFX_SETTINGS gmPfxStageSettings();

// Shader slots: the bright pass, the blur, the shafts, the log luminance,
// the 16-tap average, the adaptation, the flat colour and the composites
// (one per set of the five composite passes, bit i = pass i below shrink),
// then the fake-blur composites that take the white stand-in for a missing
// distortion map as a constant instead of reading it (one per set of the
// four passes below the fake blur).
enum GmPfxShader : int32_t {
  kGmPfxShBright = 0,
  kGmPfxShBlur,
  kGmPfxShShaft,
  kGmPfxShLogLum,
  kGmPfxShAverage,
  kGmPfxShAdapt,
  kGmPfxShFlat,
  kGmPfxShComposite,                                  // + mask 0..31
  kGmPfxShCompositePlainMap = kGmPfxShComposite + 32,  // + mask 0..15
  kGmPfxShaderCount = kGmPfxShCompositePlainMap + 16,
};

struct GM_PFX_SHADER {
  PlVertexShader* vs;
  PlPixelShader* ps;
  PlConstantTable* table;  // the pixel shader's
};

// Luminance chain sizes, largest first.
inline constexpr int kGmPfxLumChain = 6;
inline constexpr int32_t kGmPfxLumSize[kGmPfxLumChain] = {512, 256, 64, 16, 4, 1};
inline constexpr int kGmPfxMaxTickets = 80;

struct GM_PFX_MANAGER {
  GM_PFX_MANAGER();
  virtual ~GM_PFX_MANAGER();  // releases an active manager
  GM_PFX_MANAGER(const GM_PFX_MANAGER&) = delete;
  GM_PFX_MANAGER& operator=(const GM_PFX_MANAGER&) = delete;

  uint8_t active;
  uint8_t built[kGmPfxPasses];
  uint8_t requested[kGmPfxPasses];
  uint8_t buildPending, releasePending;
  KY_REQUEST_TICKET buildTicket, releaseTicket;  // the last of the batch; -1 none
  GM_PFX_SETTINGS settings;
  int32_t refCount;
  GM_PFX_VALUES values;
  // Raised on the game thread, acknowledged (cleared) by the render thread.
  std::atomic<uint8_t> toneChanged, blurChanged;
  float scrollX, scrollY;
  QX_TEXLIST* distortMap;
  // Shared picture copy; bloom 256 x 512 (2); shaft screen size and 512 x
  // 256; tone 512 x 512 half-float and adapted 1 x 1; luminance chain;
  // fake blur A and B at screen size and the white 1 x 1.
  KY_RENDER_TARGET copy;
  KY_RENDER_TARGET bloom[2];
  KY_RENDER_TARGET shaft[2];
  KY_RENDER_TARGET tone, adapted;
  KY_RENDER_TARGET lum[kGmPfxLumChain];
  KY_RENDER_TARGET blurA, blurB, white;
  // The fake blur's trail: 1 when blurA holds the picture the next frame's
  // feedback reads, 0 when blurB does; the frame draws into the other one.
  // Kept by the render thread alone.
  uint8_t blurTrailInA;
  GM_PFX_SHADER shaders[kGmPfxShaderCount];
  // Every request of the pending batch (the batch is done when all are).
  KY_REQUEST_TICKET tickets[kGmPfxMaxTickets];
  int32_t ticketCount;
};

// --- parameter record ---
void gmPfxParamInit(gm::CPfxParam* p);
void gmPfxParamFini(gm::CPfxParam* p);

// --- manager ---
// The stage's manager (made once; null when the heap has no room).
GM_PFX_MANAGER* gmPfxManagerCreate();
GM_PFX_MANAGER* gmPfxManager();
// Frees the stage's manager (releases it first when active).
void gmPfxManagerDestroy();
void gmPfxReset(GM_PFX_MANAGER* m);
void gmPfxStart(GM_PFX_MANAGER* m, const GM_PFX_SETTINGS& settings);
int gmPfxEnablePass(GM_PFX_MANAGER* m, int32_t pass);
int gmPfxDisablePass(GM_PFX_MANAGER* m, int32_t pass);
int gmPfxDisableAll(GM_PFX_MANAGER* m);
int gmPfxRelease(GM_PFX_MANAGER* m);
// 1 once no build or release is pending (and polls the pending batch).
int gmPfxPoll(GM_PFX_MANAGER* m);
void gmPfxSetParams(GM_PFX_MANAGER* m, const gm::CPfxParam& p);
void gmPfxGetParams(gm::CPfxParam* p, const GM_PFX_MANAGER* m);
void gmPfxSetDistortMap(GM_PFX_MANAGER* m, QX_TEXLIST* map);
// Records the frame's pass commands and the composite.
void gmPfxUpdate(GM_PFX_MANAGER* m);
void gmPfxDraw(GM_PFX_MANAGER* m, int skipScroll);
// Records the shrink viewport callbacks at keys 10 and 12 when pass 5 is
// built and requested.
void gmPfxShrinkViewport(GM_PFX_MANAGER* m);
// The centred 75 % rectangle of a w x h target (x, y, w, h).
void gmPfxShrinkRect(int32_t w, int32_t h, int32_t out[4]);

// The global shrink switch: when on, the shrink pass draws nothing.
extern int32_t gmPfxShrinkSwitch;

// One smoothing step toward a target: value moves by 1 - 0.98^1.5 of the
// difference while the target is active and more than 0.001 away; within
// that the target is dropped (*active = 0) and base is returned. Without an
// active target the value stays.
float gmPfxSmooth(float value, float target, float base, uint8_t* active);
inline constexpr float kGmPfxSmoothRate = 0.029849496f;  // 1 - 0.98^1.5

// --- the frame's draw records (read by the render thread) ---

struct GM_PFX_PASS_REC {
  KY_RENDER_TARGET* bloom[2];
  KY_RENDER_TARGET* shaft[2];
  float bloomThreshold, godrayCentreX, godrayCentreY, godrayLength;
  uint8_t on[kGmPfxPasses];  // built and requested
  GM_PFX_MANAGER* manager;
};

struct GM_PFX_COMPOSITE_REC {
  GM_PFX_MANAGER* manager;  // targets and shaders (built: stable while recorded)
  GM_PFX_VALUES values;
  float scrollU, scrollV;  // base plus position
  QX_TEXLIST* distortMap;
  uint8_t on[kGmPfxPasses];  // requested and built
  uint8_t toneChanged, blurChanged, skip;
  KY_RENDER_TARGET* captureTarget;  // with captureOn: the output (null: the picture copy)
  std::atomic<uint8_t>* toneAck;
  std::atomic<uint8_t>* blurAck;
  int32_t screenW, screenH;
};

// --- the distortion map ---

// Starts loading the map from entry 0 of the archive in resource slot 2283
// (nothing without one, or once loaded); 1 once no load is in flight.
void gmPfxTextureLoad();
int gmPfxTextureIsLoaded();
// The loaded map (null while none is loaded, loading or releasing).
QX_TEXLIST* gmPfxTexture();
// Releases the map in steps (the manager forgets it first); 1 when done.
int gmPfxTextureRelease();
// The stage client that loads and releases it with the stage's set-up rows.
struct GM_STAGE_CLIENT;
GM_STAGE_CLIENT gmPfxTextureStageClient();

// --- the stage ---

// The stage's settings record (from the stage environment's post-effect
// block on stages below 28).
struct GM_PFX_STAGE_SETTINGS {
  uint8_t bloomOn, godrayOn, toneOn, shrinkOn, shrinkClear;
  float bloomThreshold, bloomWeight, godrayLength, godrayStrength, toneKey, toneWhite;
};
void gmPfxApplySettings(GM_PFX_MANAGER* m, const GM_PFX_STAGE_SETTINGS& s);
void gmPfxReadSettings(GM_PFX_STAGE_SETTINGS* s, const GM_PFX_MANAGER* m);
// Starts the stage's manager with the stage settings and asks for all six
// passes; 1 when every build was started.
int gmPfxStageStart();
// 1 once the stage's manager has finished building.
int gmPfxStageIsReady();
// "GM_PFX_UPDATE": made by the stage start, ended by the teardown.
void gmPfxUpdateTaskCreate();
void gmPfxUpdateTaskEnd();
int gmPfxUpdateTaskRunning();
// New smoothing targets of the tone key and white point.
void gmPfxSetToneTargets(float key, float white);
// The snapshot state the update task copies into captureOn each frame; the
// snapshot's destination (gmSnapDestination) then takes the finished
// picture (none: the picture copy does).
void gmPfxSetCapture(int on);
int gmPfxCaptureRequested();
// The letter box of a wide-screen game on a display that is not wide: the
// shrink pass on with its black clear. A narrow display shows the middle
// three quarters of the 16:9 frame, which is where the shrink puts the whole
// picture at 75 %, so the full wide view shows with black bars above and
// below. The update task keeps what is set here.
void gmPfxLetterBox();
// The result screen's freeze of the picture: bloom, light shafts, tone
// mapping and the fake blur off; sepia and the shrink kept.
void gmPfxResultFreeze(GM_PFX_MANAGER* m);
