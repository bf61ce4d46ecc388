/*
 * Holds the one display device and the state the graphics library shares around it. qxInit stores
 * the device first, since the setters and the restore step reach it through the global, then
 * derives shader levels and screen values and puts saved states, samplers and texture slots at
 * their starting contents. Hooks must be registered before qxInit for their objects to be created.
 * After that the code splits in two: render-state, sampler and save/restore functions call the
 * device at once, while slot and override functions just store values that others read through the
 * getters.
 */
#include "graphics/qxDevice.h"
#include "graphics/qxVertexFormat.h"

#include <cstring>

#include "graphics/qxCamera.h"
#include "graphics/qxShaderTable.h"

namespace {

// ---- device, caps, screen ------------------------------------------------------

PlDevice* device;
PlCaps caps;
PlPresentParams presentParams;
// Zero-initialized, so every hook counts as absent until qxSetInitHooks is called.
QX_INIT_HOOKS hooks;

// Sizes stay 0 until qxInit; the last two values are the near and far depth.
QX_SCREEN screen = {0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 10000.0f};

// ---- shader levels ---------------------------------------------------------------

struct LevelProfiles {
  const char* vs;
  const char* ps;
};
// Indexed by level. The vertex entry of row 2 just fills the gap: qxSetShaderLevels refuses vertex
// level 2.
constexpr LevelProfiles kLevelProfiles[4] = {
    {"vs_2_0", "ps_2_0"}, {"vs_2_a", "ps_2_a"}, {"vs_2_a", "ps_2_b"}, {"vs_3_0", "ps_3_0"}};

int vsLevel = 3;
int psLevel = 3;
// Must always name the profile of the level above; qxSetShaderLevels changes the two together.
const char* vsProfile = "vs_3_0";
const char* psProfile = "ps_3_0";
PlShaderInclude* shaderInclude;

// ---- saved state -----------------------------------------------------------------

struct SavedState {
  PlRenderState state;
  uint32_t value;
};
// Doubles as start table and save slot: qxDeviceStateSave overwrites the values, so the ones given
// here apply only until the first save. A later qxInit then writes the last saved values instead.
SavedState savedStates[kQxSavedRenderStates] = {
    {PL_RS_ALPHABLENDENABLE, 1}, {PL_RS_SRCBLEND, PL_BLEND_SRCALPHA},
    {PL_RS_DESTBLEND, PL_BLEND_INVSRCALPHA}, {PL_RS_BLENDOP, PL_BLENDOP_ADD},
    {PL_RS_ALPHATESTENABLE, 1}, {PL_RS_ALPHAFUNC, PL_CMP_GREATER},
    {PL_RS_ALPHAREF, 0}, {PL_RS_ZENABLE, 1},
    {PL_RS_ZFUNC, PL_CMP_LESSEQUAL}, {PL_RS_ZWRITEENABLE, 1},
    {PL_RS_CULLMODE, PL_CULL_CCW},
};
// A non-null entry owns a reference, given back by the next restore or save.
PlBaseTexture* savedTextures[kQxSavedTextureStages];

// ---- OpenGL numbering -------------------------------------------------------------

struct GLMapping {
  uint32_t gl;
  uint32_t device;
};
// Blend factors, equations and compare functions share one table, as the
// library always has: any of the three setters accepts any row.
constexpr GLMapping kGLTable[] = {
    {0, PL_BLEND_ZERO},
    {1, PL_BLEND_ONE},
    {0x300, PL_BLEND_SRCCOLOR},
    {0x301, PL_BLEND_INVSRCCOLOR},
    {0x302, PL_BLEND_SRCALPHA},
    {0x303, PL_BLEND_INVSRCALPHA},
    {0x304, PL_BLEND_DESTALPHA},
    {0x305, PL_BLEND_INVDESTALPHA},
    {0x306, PL_BLEND_DESTCOLOR},
    {0x307, PL_BLEND_INVDESTCOLOR},
    {0x308, PL_BLEND_SRCALPHASAT},
    // Constant colour and alpha factors have no device equivalent here.
    {0x8001, PL_BLEND_ONE},
    {0x8002, PL_BLEND_ONE},
    {0x8003, PL_BLEND_ONE},
    {0x8004, PL_BLEND_ONE},
    {0x8006, PL_BLENDOP_ADD},
    {0x8007, PL_BLENDOP_MIN},
    {0x8008, PL_BLENDOP_MAX},
    {0x800A, PL_BLENDOP_SUBTRACT},
    {0x800B, PL_BLENDOP_REVSUBTRACT},
    // The library's own equation values; passed on unchanged as operation 6.
    {0xF005, kQxBlendOpLibrary},
    {0xF006, kQxBlendOpLibrary},
    {0x200, PL_CMP_NEVER},
    {0x201, PL_CMP_LESS},
    {0x202, PL_CMP_EQUAL},
    {0x203, PL_CMP_LESSEQUAL},
    {0x204, PL_CMP_GREATER},
    {0x205, PL_CMP_NOTEQUAL},
    {0x206, PL_CMP_GREATEREQUAL},
    {0x207, PL_CMP_ALWAYS},
};

// ---- slots and overrides -------------------------------------------------------------

QX_TEXTURE_SLOT globalSlots[kQxGlobalTextureSlots];
QX_SHADOW_SLOT shadowSlots[kQxShadowTextureSlots];

constexpr QX_COLOR_OVERRIDE kColorOverrideStart = {QX_OVERRIDE_REPLACE, {255.0f, 255.0f, 255.0f}};
// Maps clip space to texture space for the projected texture draws.
constexpr QX_MATRIX kTexMatrixStart = {
    {0.5f, 0.0f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
// Filled by position, so a field added to or moved in QX_OVERRIDES needs the same change here.
constexpr QX_OVERRIDES kOverridesStart = {kColorOverrideStart,
                                          kColorOverrideStart,
                                          {QX_OVERRIDE_REPLACE, 255.0f},
                                          kColorOverrideStart,
                                          kTexMatrixStart,
                                          QX_BLEND_ALPHA,
                                          {},
                                          nullptr,
                                          nullptr};
// qxInit leaves these alone; overrides set earlier survive it until qxOverridesReset.
QX_OVERRIDES overrides = kOverridesStart;

QX_MATRIX identity() {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  return m;
}

}  // namespace

// All zero until qxSamplerStatesDefaultInit runs, which qxInit does.
QX_SAMPLER_STATES qxDefaultSamplerStates;

// ---- start-up -------------------------------------------------------------------------

void qxSetInitHooks(const QX_INIT_HOOKS& h) { hooks = h; }
const QX_INIT_HOOKS& qxInitHooks() { return hooks; }

// params is read without a check and must not be null. A failure is only remembered in result, so
// the later steps still run and leave defined state behind.
int qxInit(PlDevice* dev, const PlPresentParams* params, int maxVsLevel, int maxPsLevel) {
  device = dev;
  // A declaration remembered from an earlier device must not be skipped as
  // already set on this one.
  qxVertexDeclInvalidate();
  caps = PlCaps{};
  plDeviceGetCaps(dev, &caps);
  presentParams = *params;

  int devVs = 0, devPs = 0;
  int result = qxCheckShaderCaps(caps.vertexShaderVersion, caps.pixelShaderVersion, &devVs, &devPs);
  // A request above what the device has is lowered to it: pixel level 2 stays 2 on a level 3
  // device and becomes 1 on a level 1 device.
  qxSetShaderLevels(maxVsLevel == 4 ? devVs : (maxVsLevel < devVs ? maxVsLevel : devVs),
                    maxPsLevel == 4 ? devPs : (maxPsLevel < devPs ? maxPsLevel : devPs));

  const float w = static_cast<float>(presentParams.backBufferWidth);
  const float h = static_cast<float>(presentParams.backBufferHeight);
  screen.width = w;
  screen.height = h;
  screen.halfWidth = w / 2.0f;
  screen.halfHeight = h / 2.0f;
  screen.left = -(w / 2.0f);
  // The last pixel column, not the edge: 1280 x 720 gives left -640, right 639, top -360 and
  // bottom 359.
  screen.right = (w - 1.0f) - w / 2.0f;
  screen.top = -(h / 2.0f);
  screen.bottom = (h - 1.0f) - h / 2.0f;
  // The same range as the near and far planes passed to qxMatrixPerspective below; change them
  // together.
  screen.nearZ = 1.0f;
  screen.farZ = 10000.0f;

  // Field of view 8191: just under 45 degrees.
  QX_MATRIX projection;
  qxMatrixPerspective(&projection, 8191, w / h, 1.0f, 10000.0f);
  qxSetProjection(&projection, QX_PROJ_PERSPECTIVE);

  // Before any save this writes the start table and, as no textures are held, clears stages 0-7.
  qxDeviceStateRestore();

  if (hooks.fillSphereOutline) hooks.fillSphereOutline();
  qxSamplerStatesDefaultInit();
  qxShadowTexturesReset();
  qxGlobalTexturesReset();

  // Runs once the shader levels are chosen. Only this hook can fail the start-up; the strip
  // declarations report nothing back.
  if (hooks.createPrimResources && hooks.createPrimResources() < 0) result = -1;
  if (hooks.createStripDecls) hooks.createStripDecls();
  return result;
}

PlDevice* qxGetDevice() { return device; }
// Drops just the pointer. Caps, screen values, slots and overrides keep their last contents.
void qxForgetDevice() { device = nullptr; }
const PlCaps* qxGetCaps() { return &caps; }
const QX_SCREEN& qxGetScreen() { return screen; }

void qxReleaseDeviceObjects() {
  if (hooks.releasePrimResources) hooks.releasePrimResources();
  if (hooks.releaseStripDecls) hooks.releaseStripDecls();
}

// ---- shader levels ---------------------------------------------------------------------

namespace {

// Level of a version word among the known ones; another one gives the top
// level when it is newer than 3.0 and the lowest otherwise, and fails.
int levelOf(uint32_t version, const uint32_t* known, int knownCount, uint32_t v30, bool* ok) {
  for (int level = 0; level < knownCount; ++level) {
    // The zero test keeps a version word of 0 from matching the gap at vertex level 2.
    if (known[level] != 0 && version == known[level]) return level;
  }
  *ok = false;
  // v30 has to be the 3.0 word of the same shader kind, since the words are compared as plain
  // numbers.
  return version > v30 ? 3 : 0;
}

}  // namespace

int qxCheckShaderCaps(uint32_t vsVersion, uint32_t psVersion, int* vsOut, int* psOut) {
  // Index = level; 0 marks a level the vertex side does not have (2.b).
  const uint32_t vsKnown[4] = {plVsVersion(2, 0), plVsVersion(2, 0x0A), 0, plVsVersion(3, 0)};
  const uint32_t psKnown[4] = {plPsVersion(2, 0), plPsVersion(2, 0x0A), plPsVersion(2, 0x0B),
                               plPsVersion(3, 0)};
  // Shared by both lookups and only ever cleared, so one unknown version is enough for -1; both
  // output levels are written either way.
  bool ok = true;
  *vsOut = levelOf(vsVersion, vsKnown, 4, plVsVersion(3, 0), &ok);
  *psOut = levelOf(psVersion, psKnown, 4, plPsVersion(3, 0), &ok);
  return ok ? 0 : -1;
}

void qxSetShaderLevels(int vs, int ps) {
  // Each side is checked on its own: a call with (2, 2) leaves the vertex level and profile alone
  // and selects pixel level 2 with ps_2_b.
  if (vs == 0 || vs == 1 || vs == 3) {
    vsLevel = vs;
    vsProfile = kLevelProfiles[vs].vs;
  }
  if (ps >= 0 && ps <= 3) {
    psLevel = ps;
    psProfile = kLevelProfiles[ps].ps;
  }
}

int qxGetVsLevel() { return vsLevel; }
int qxGetPsLevel() { return psLevel; }
const char* qxGetVsProfile() { return vsProfile; }
const char* qxGetPsProfile() { return psProfile; }
// Keeps the pointer only; the handler must stay alive while it is set.
void qxSetShaderInclude(PlShaderInclude* include) { shaderInclude = include; }
PlShaderInclude* qxGetShaderInclude() { return shaderInclude; }

// ---- saved device state -------------------------------------------------------------------

void qxDeviceStateSave() {
  for (SavedState& s : savedStates) plDeviceGetRenderState(device, s.state, &s.value);
  for (int stage = 0; stage < kQxSavedTextureStages; ++stage) {
    // A save over an unrestored one gives back the older references first.
    plRelease(savedTextures[stage]);
    // If the query below stores nothing, the slot is then empty instead of holding the pointer
    // just released.
    savedTextures[stage] = nullptr;
    plDeviceGetTexture(device, stage, &savedTextures[stage]);
  }
}

// The render-state values stay in the table but the textures are handed back, so a second call
// without a new save writes the same states and clears stages 0-7.
void qxDeviceStateRestore() {
  for (const SavedState& s : savedStates) plDeviceSetRenderState(device, s.state, s.value);
  for (int stage = 0; stage < kQxSavedTextureStages; ++stage) {
    // Bound before the release, so that the saved reference keeps the texture alive until it is on
    // its stage.
    plDeviceSetTexture(device, stage, savedTextures[stage]);
    plRelease(savedTextures[stage]);
    savedTextures[stage] = nullptr;
  }
}

void qxPrimEnd() { qxDeviceStateRestore(); }

// Works on the device passed in, not the stored one, so it does not depend on qxInit or
// qxForgetDevice. Stages 4-7 keep their textures.
void qxDeviceStateUnbind(PlDevice* d) {
  if (!d) return;
  for (uint32_t stage = 0; stage < 4; ++stage) plDeviceSetTexture(d, stage, nullptr);
  plDeviceSetVertexShader(d, nullptr);
  plDeviceSetPixelShader(d, nullptr);
  // Without this, a selection with the same key as before would be taken as already bound and the
  // draw would run without shaders.
  qxShaderResetLastKey();
}

// ---- render-state setters --------------------------------------------------------------------

void qxSetRenderState(PlRenderState state, uint32_t value) { plDeviceSetRenderState(device, state, value); }

void qxSetScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const PlRect r{left, top, right, bottom};
  plDeviceSetScissorRect(device, &r);
}

void qxClearDepthStencil(float depth) { plDeviceClear(device, 0, nullptr, 6, 0, depth, 0); }

void qxSetSamplerState(uint32_t stage, PlSamplerState state, uint32_t value) {
  plDeviceSetSamplerState(device, stage, state, value);
}

namespace {
// The shared table: true and *deviceValue for a listed OpenGL value.
bool qxGLToDevice(uint32_t glValue, uint32_t* deviceValue) {
  // The three groups of OpenGL values do not overlap, so one search serves all. When nothing
  // matches, the output is left unwritten and the caller must look at the result.
  for (const GLMapping& m : kGLTable) {
    if (m.gl == glValue) {
      *deviceValue = m.device;
      return true;
    }
  }
  return false;
}

void setMapped(PlRenderState state, uint32_t glValue) {
  uint32_t value;
  // 0x302 writes PL_BLEND_SRCALPHA; 0x8005 is not listed, so the state keeps whatever it had.
  // value is uninitialized unless the lookup succeeds.
  if (qxGLToDevice(glValue, &value)) plDeviceSetRenderState(device, state, value);
}

}  // namespace

// The three setters share one lookup that does not check the kind of value, so the caller has to
// pair a blend value with a blend state.
void qxSetBlendFactorGL(PlRenderState state, uint32_t glValue) { setMapped(state, glValue); }
void qxSetBlendOpGL(PlRenderState state, uint32_t glValue) { setMapped(state, glValue); }
void qxSetCompareGL(PlRenderState state, uint32_t glValue) { setMapped(state, glValue); }

// The four states are set independently, and the factors are written even when enable is 0. An
// unlisted factor or equation leaves that one state at its former value while the others change.
void qxSetBlendState(uint32_t enable, uint32_t srcFactor, uint32_t dstFactor, uint32_t equation) {
  plDeviceSetRenderState(device, PL_RS_ALPHABLENDENABLE, enable);
  qxSetBlendFactorGL(PL_RS_SRCBLEND, srcFactor);
  qxSetBlendFactorGL(PL_RS_DESTBLEND, dstFactor);
  qxSetBlendOpGL(PL_RS_BLENDOP, equation);
}

void qxSetAlphaTestState(uint32_t enable, uint32_t compare, uint32_t reference) {
  plDeviceSetRenderState(device, PL_RS_ALPHATESTENABLE, enable);
  qxSetCompareGL(PL_RS_ALPHAFUNC, compare);
  // The reference goes to the device as given, without scaling.
  plDeviceSetRenderState(device, PL_RS_ALPHAREF, reference);
}

void qxSetDepthState(uint32_t enable, uint32_t compare, uint32_t writeEnable) {
  plDeviceSetRenderState(device, PL_RS_ZENABLE, enable);
  qxSetCompareGL(PL_RS_ZFUNC, compare);
  plDeviceSetRenderState(device, PL_RS_ZWRITEENABLE, writeEnable);
}

// ---- sampler blocks --------------------------------------------------------------------------

QX_SAMPLER_STATES* qxSamplerStatesInit(QX_SAMPLER_STATES* s) {
  *s = QX_SAMPLER_STATES{{PL_TADDRESS_WRAP, PL_TADDRESS_WRAP, PL_TADDRESS_WRAP, 0, PL_TEXF_POINT,
                          PL_TEXF_POINT, PL_TEXF_NONE, 0, 0, 1, 0, 0, 0}};
  return s;
}

// States are numbered from 1 and the array from 0, hence the - 1. With a white border, lookups
// outside the texture on U or V read white instead of repeating it.
QX_SAMPLER_STATES* qxSamplerStatesInitBorder(QX_SAMPLER_STATES* s) {
  qxSamplerStatesInit(s);
  s->value[PL_SAMP_ADDRESSU - 1] = PL_TADDRESS_BORDER;
  s->value[PL_SAMP_ADDRESSV - 1] = PL_TADDRESS_BORDER;
  s->value[PL_SAMP_BORDERCOLOR - 1] = 0xFFFFFFFFu;
  return s;
}

void qxSamplerStatesDefaultInit() { qxSamplerStatesInit(&qxDefaultSamplerStates); }

void qxSetSamplerStates(uint32_t stage, const QX_SAMPLER_STATES* s) {
  // Entry 0 is state 1. kPlSamplerStateCount must not exceed the block's 13 values.
  for (uint32_t i = 0; i < kPlSamplerStateCount; ++i)
    plDeviceSetSamplerState(device, stage, static_cast<PlSamplerState>(i + 1), s->value[i]);
}

// ---- texture slots -----------------------------------------------------------------------------

void qxShadowTexturesReset() {
  for (QX_SHADOW_SLOT& s : shadowSlots) {
    // Nothing is released here, because slots own no reference.
    s.texture = nullptr;
    s.matrix = identity();
    s.colors[0] = s.colors[1] = s.colors[2] = 0.0f;
    qxSamplerStatesInitBorder(&s.sampler);
  }
}

void qxSetShadowTexture(int slot, PlBaseTexture* texture, const QX_MATRIX* matrix, float c0, float c1,
                        float c2, const QX_SAMPLER_STATES* sampler) {
  if (slot < 0 || slot >= kQxShadowTextureSlots) return;
  QX_SHADOW_SLOT& s = shadowSlots[slot];
  s.texture = texture;
  // Matrix and sampler are copied, so the caller may reuse them after the call. Both must be
  // non-null, even when the call is meant to clear the texture.
  s.matrix = *matrix;
  s.colors[0] = c0;
  s.colors[1] = c1;
  s.colors[2] = c2;
  s.sampler = *sampler;
}

void qxGlobalTexturesReset() {
  for (QX_TEXTURE_SLOT& s : globalSlots) {
    s.texture = nullptr;
    s.matrix = identity();
    qxSamplerStatesInit(&s.sampler);
  }
}

void qxTextureSlotsForget(const PlBaseTexture* texture) {
  // Empty slots hold null too, so a null argument would match them and reset their matrix and
  // sampler.
  if (!texture) return;
  for (QX_TEXTURE_SLOT& s : globalSlots) {
    if (s.texture != texture) continue;
    // A matching global slot goes back to its full reset contents, while a shadow slot below loses
    // only its texture and keeps matrix, colours and sampler.
    s.texture = nullptr;
    s.matrix = identity();
    qxSamplerStatesInit(&s.sampler);
  }
  for (QX_SHADOW_SLOT& s : shadowSlots)
    if (s.texture == texture) s.texture = nullptr;
}

void qxSetGlobalTexture(int slot, PlBaseTexture* texture, const QX_MATRIX* matrix,
                        const QX_SAMPLER_STATES* sampler) {
  if (slot < 0 || slot >= kQxGlobalTextureSlots) return;
  QX_TEXTURE_SLOT& s = globalSlots[slot];
  s.texture = texture;
  // As for shadow slots, both pointers must be valid and their contents are copied.
  s.matrix = *matrix;
  s.sampler = *sampler;
}

const QX_SHADOW_SLOT* qxGetShadowTexture(int slot) {
  // Points into the live array, so a later set, reset or forget changes what the caller sees.
  return slot >= 0 && slot < kQxShadowTextureSlots ? &shadowSlots[slot] : nullptr;
}

const QX_TEXTURE_SLOT* qxGetGlobalTexture(int slot) {
  return slot >= 0 && slot < kQxGlobalTextureSlots ? &globalSlots[slot] : nullptr;
}

// ---- overrides ----------------------------------------------------------------------------------

const QX_OVERRIDES& qxGetOverrides() { return overrides; }
// Also drops the filter and mip-level record pointers, after which their owner may free them.
void qxOverridesReset() { overrides = kOverridesStart; }

// The mode is stored unchecked here and in the setters that follow; whoever reads qxGetOverrides
// has to cope with values outside the enum.
void qxSetDiffuseOverride(int32_t mode, float r, float g, float b) { overrides.diffuse = {mode, {r, g, b}}; }
void qxSetAmbientOverride(int32_t mode, float r, float g, float b) { overrides.ambient = {mode, {r, g, b}}; }
void qxSetSpecularOverride(int32_t mode, float r, float g, float b) { overrides.specular = {mode, {r, g, b}}; }
void qxSetAlphaOverride(int32_t mode, float value) { overrides.alpha = {mode, value}; }
// Copies the matrix, so m must not be null; qxOverridesReset is the way back to the start matrix.
void qxSetTexMatrixOverride(int, const QX_MATRIX* m) { overrides.texMatrix = *m; }
void qxSetBlendOverride(int32_t mode) { overrides.blendMode = mode; }

void qxSetTexFilterOverride(const QX_TEXTURE_FILTER* filter, const QX_TEXTURE_LOD* lod) {
  // Both pointers are replaced on each call, so changing just one means passing the other again.
  overrides.texFilter = filter;
  overrides.texLod = lod;
}

void qxSetTexOffsetOverride(int stage, int32_t mode, float u, float v) {
  // Guards the fixed array: stages 0-7 are stored, while -1 or 8 would write outside it.
  if (stage < 0 || stage >= kQxTexOffsetOverrides) return;
  overrides.texOffset[stage] = {mode, u, v};
}
