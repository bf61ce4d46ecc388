// The graphics library's link to the display device and its library-wide
// device state: start-up (qxInit), shader levels, the saved render states of
// primitive drawing, render-state setters that take OpenGL numbering, sampler
// blocks, the global and shadow texture slots, the draw overrides and the
// release of the library's own device objects before a reset.
//
// One device per process; everything lives in globals. Device calls run on
// the render thread only; the plain setters only store values.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "platform/plDevice.h"
#include "platform/plShader.h"

// ---- Start-up ---------------------------------------------------------------

// The pieces qxInit sets up and qxReleaseDeviceObjects takes down that live
// with their own subsystems (object clip sphere, primitive drawer, debug
// colour passes). Each slot may be null: it then succeeds and does nothing.
struct QX_TEXTURE_FILTER;  // graphics/qxModelFormat.h
struct QX_TEXTURE_LOD;

struct QX_INIT_HOOKS {
  // Fills the unit-sphere outline table of the object clip test.
  void (*fillSphereOutline)();
  // Creates the primitive drawer's declarations and shaders; 0, or -1 when
  // one could not be made (qxInit then reports -1).
  int (*createPrimResources)();
  // Creates the strip-pass vertex declarations of the debug colour passes.
  void (*createStripDecls)();
  // Releases the primitive drawer's objects; each only when set, then cleared.
  void (*releasePrimResources)();
  // Releases the strip-pass declarations; each only when set, then cleared.
  void (*releaseStripDecls)();
};
// Copies the table; later qxInit and qxReleaseDeviceObjects calls use it.
void qxSetInitHooks(const QX_INIT_HOOKS& hooks);
const QX_INIT_HOOKS& qxInitHooks();

// Runs every step even after a failure: keeps the device, its caps and the
// present parameters, picks the shader levels (maxVsLevel / maxPsLevel 4 means
// "what the device has"), derives the screen values, sets the default
// projection, restores the saved render states, resets the sampler and texture
// slots and creates the built-in objects. Returns 0, or -1 when the device's
// shader versions are not known ones or a built-in object failed.
int qxInit(PlDevice* device, const PlPresentParams* params, int maxVsLevel, int maxPsLevel);
PlDevice* qxGetDevice();
// Lets go of the device kept by qxInit (it is being released): qxGetDevice
// gives null until the next qxInit.
void qxForgetDevice();
// The caps read by qxInit (vertex and pixel shader versions, simultaneous
// textures).
const PlCaps* qxGetCaps();
// Releases the built-in device objects (before a device reset and at
// shut-down); a second call releases nothing.
void qxReleaseDeviceObjects();

// Screen values derived at qxInit from the back-buffer size W x H: the
// rectangle centred on the origin and the object clip test's depth range.
struct QX_SCREEN {
  float width, height;
  float halfWidth, halfHeight;
  float left, right;  // -W/2, (W - 1) - W/2
  float top, bottom;  // -H/2, (H - 1) - H/2
  float nearZ, farZ;  // 1 and 10000
};
const QX_SCREEN& qxGetScreen();

// ---- Shader levels ----------------------------------------------------------

// Level of a device shader version: vertex 2.0 -> 0, 2.a -> 1, 3.0 -> 3; pixel
// 2.0 -> 0, 2.a -> 1, 2.b -> 2, 3.0 -> 3. Another version gives 3 when it is
// above 3.0 and 0 below, and makes the result -1 (else 0).
int qxCheckShaderCaps(uint32_t vsVersion, uint32_t psVersion, int* vsLevel, int* psLevel);
// Vertex level 0, 1 or 3 and pixel level 0-3 are taken with their compile
// profiles; other values (vertex 2 included) leave that level as it was.
void qxSetShaderLevels(int vsLevel, int psLevel);
int qxGetVsLevel();
int qxGetPsLevel();
const char* qxGetVsProfile();
const char* qxGetPsProfile();

// Handler the shader compiler asks for included files; null until set.
void qxSetShaderInclude(PlShaderInclude* include);
PlShaderInclude* qxGetShaderInclude();

// ---- Saved device state ---------------------------------------------------

// One slot, no nesting: the eleven render states primitive drawing changes
// and the textures of stages 0-7 (each kept with a reference while saved).
constexpr int kQxSavedRenderStates = 11;
constexpr int kQxSavedTextureStages = 8;
void qxDeviceStateSave();
// Writes the saved states back and puts each saved texture back on its stage
// (null included), giving back its reference. Without an earlier save it
// applies the start values (alpha blend and test on, depth on, CCW culling).
void qxDeviceStateRestore();
// Ends 2D and 3D primitive drawing: the same as qxDeviceStateRestore.
void qxPrimEnd();
// Unbinds the textures of stages 0-3 and the vertex and pixel shaders of the
// device (before the render requests, which may release them; null: nothing);
// the next shader selection binds its shaders again even when its key is
// unchanged.
void qxDeviceStateUnbind(PlDevice* device);

// ---- Render-state setters ---------------------------------------------------

void qxSetRenderState(PlRenderState state, uint32_t value);
// The scissor rectangle (its test is render state 174).
void qxSetScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Clears depth to the value and stencil to 0 over the whole target.
void qxClearDepthStencil(float depth);
void qxSetSamplerState(uint32_t stage, PlSamplerState state, uint32_t value);
// Blend factors and equation in OpenGL numbering.
void qxSetBlendState(uint32_t enable, uint32_t srcFactor, uint32_t dstFactor, uint32_t equation);
// Compare in OpenGL numbering (GL_NEVER 512 .. GL_ALWAYS 519).
void qxSetAlphaTestState(uint32_t enable, uint32_t compare, uint32_t reference);
void qxSetDepthState(uint32_t enable, uint32_t compare, uint32_t writeEnable);
// Map an OpenGL blend factor, blend equation or compare value to the
// device's and set it; a value outside the table sets nothing.
void qxSetBlendFactorGL(PlRenderState state, uint32_t glValue);
void qxSetBlendOpGL(PlRenderState state, uint32_t glValue);
void qxSetCompareGL(PlRenderState state, uint32_t glValue);
// Blend operation the library's own equation values 0xF005 and 0xF006 map to.
constexpr uint32_t kQxBlendOpLibrary = 6;

// ---- Sampler blocks -----------------------------------------------------------

// Sampler states 1-13 in order (address U, V, W, border colour, mag, min and
// mip filter, mip LOD bias, max mip level, max anisotropy, sRGB, element
// index, displacement-map offset).
struct QX_SAMPLER_STATES {
  uint32_t value[13];
};
static_assert(sizeof(QX_SAMPLER_STATES) == 52);

// Wrap addressing, point filters, no mips, max anisotropy 1, the rest 0.
QX_SAMPLER_STATES* qxSamplerStatesInit(QX_SAMPLER_STATES* s);
// As qxSamplerStatesInit with border addressing on U and V, border white.
QX_SAMPLER_STATES* qxSamplerStatesInitBorder(QX_SAMPLER_STATES* s);
// The library-wide block for texture entries without sampler values.
extern QX_SAMPLER_STATES qxDefaultSamplerStates;
void qxSamplerStatesDefaultInit();
// Sampler states 1-13 of the stage, in order.
void qxSetSamplerStates(uint32_t stage, const QX_SAMPLER_STATES* s);

// ---- Texture slots ------------------------------------------------------------

constexpr int kQxGlobalTextureSlots = 6;
constexpr int kQxShadowTextureSlots = 2;

// A slot holds no reference: the caller keeps the texture alive.
struct QX_TEXTURE_SLOT {
  PlBaseTexture* texture;
  QX_MATRIX matrix;
  QX_SAMPLER_STATES sampler;
};
struct QX_SHADOW_SLOT {
  PlBaseTexture* texture;
  QX_MATRIX matrix;
  float colors[3];  // uploaded as a colour-like shader constant
  QX_SAMPLER_STATES sampler;
};

// Both shadow slots: no texture, identity matrix, colours 0, border sampler.
void qxShadowTexturesReset();
// Slot 0-1; another slot number is ignored.
void qxSetShadowTexture(int slot, PlBaseTexture* texture, const QX_MATRIX* matrix, float c0, float c1,
                        float c2, const QX_SAMPLER_STATES* sampler);
// All six global slots: no texture, identity matrix, qxSamplerStatesInit block.
void qxGlobalTexturesReset();
// Empties every global and shadow texture slot that holds texture (render
// thread, before the texture is released).
void qxTextureSlotsForget(const PlBaseTexture* texture);
// Slot 0-5; another slot number is ignored.
void qxSetGlobalTexture(int slot, PlBaseTexture* texture, const QX_MATRIX* matrix,
                        const QX_SAMPLER_STATES* sampler);
// Null for a slot number out of range.
const QX_SHADOW_SLOT* qxGetShadowTexture(int slot);
const QX_TEXTURE_SLOT* qxGetGlobalTexture(int slot);

// ---- Draw overrides -------------------------------------------------------------

// Material override modes.
enum : int32_t { QX_OVERRIDE_OFF = 0, QX_OVERRIDE_REPLACE = 1, QX_OVERRIDE_ADD = 2, QX_OVERRIDE_MULTIPLY = 3 };
// Forced blend modes.
enum : int32_t { QX_BLEND_ALPHA = 0, QX_BLEND_ADD = 1, QX_BLEND_SUBTRACT = 2 };

struct QX_COLOR_OVERRIDE {
  int32_t mode;
  float value[3];  // red, green, blue
};
struct QX_VALUE_OVERRIDE {
  int32_t mode;
  float value;
};
struct QX_TEXOFFSET_OVERRIDE {
  int32_t mode;  // 1 replace, 2 add, 3 multiply
  float u, v;
};

// One entry per texture stage of the fixed pipeline.
constexpr int kQxTexOffsetOverrides = 8;

// What the material set-up applies to draws carrying the matching flag bit.
struct QX_OVERRIDES {
  QX_COLOR_OVERRIDE ambient;   // flag 0x200000; replace also sets alpha 1
  QX_COLOR_OVERRIDE diffuse;   // flag 0x100000
  QX_VALUE_OVERRIDE alpha;     // flag 0x800000: the value after the diffuse colour
  QX_COLOR_OVERRIDE specular;  // flag 0x400000
  QX_MATRIX texMatrix;         // flag 0x1000000
  int32_t blendMode;           // flag 0x2000000
  QX_TEXOFFSET_OVERRIDE texOffset[kQxTexOffsetOverrides];  // flag 0x10000000
  // Filter and mip-level records every texture entry is set up with in place
  // of its own while set (null: each entry's own, or the defaults).
  const QX_TEXTURE_FILTER* texFilter;
  const QX_TEXTURE_LOD* texLod;
};
const QX_OVERRIDES& qxGetOverrides();
// Back to the start values (material overrides mode 1 with 255.0, the
// half-scale texture matrix, alpha blending, no offsets).
void qxOverridesReset();

void qxSetDiffuseOverride(int32_t mode, float r, float g, float b);
void qxSetAmbientOverride(int32_t mode, float r, float g, float b);
void qxSetSpecularOverride(int32_t mode, float r, float g, float b);
void qxSetAlphaOverride(int32_t mode, float value);
// The integer is not used.
void qxSetTexMatrixOverride(int unused, const QX_MATRIX* m);
void qxSetBlendOverride(int32_t mode);
// A stage outside the table is ignored.
void qxSetTexOffsetOverride(int stage, int32_t mode, float u, float v);
// The filter and mip-level records of the texture entries set up from now on
// (both null: their own again). The records are read at each set-up, so they
// must stay alive while set.
void qxSetTexFilterOverride(const QX_TEXTURE_FILTER* filter, const QX_TEXTURE_LOD* lod);
