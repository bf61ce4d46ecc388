// Per-mesh set-up of object drawing: the matrices the permutation shaders
// read, the render states of a mesh's material, its colours (with the draw
// overrides), its texture stages with their texture matrices and sampler
// states, the shadow and global texture stages, and the flat-colour
// permutation of the debug draws. The mesh's own permutation is selected by
// graphics/qxShaderMesh.h from what this set-up leaves behind.
//
// A material header points to one colour block, one logic block and its
// texture entries (graphics/qxModelFormat.h).
//
// The set-up keeps caches (last header flags, colour block, logic block and
// shader key) so that consecutive meshes with the same material do not
// repeat the work; qxMaterialResetCache empties them at the first mesh of
// each object. Render thread only; all state is global and unguarded.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxShaderSelect.h"

// ---- Material records ---------------------------------------------------------

// The layouts (QX_COLOR_BLOCK, QX_LOGIC_BLOCK, QX_TEXTURE_ENTRY and its filter
// and LOD records, QX_MATERIAL) are the model file's: graphics/qxModelFormat.h.

// Colour block flag: the specular colour is scaled by the specular level.
constexpr uint32_t kQxColorSpecularLevel = 0x2;
// Logic block flags.
enum : uint32_t {
  kQxLogicBlend = 0x1,
  kQxLogicSeparateAlpha = 0x2,
  kQxLogicAlphaTest = 0x8,
  kQxLogicDepthTest = 0x10,
};
// Texture entry flags beside the kind bit.
enum : uint32_t {
  kQxTexEntryKindMask = 0xFFFFF,
  kQxTexEntryScale = 0x20000000,     // apply the scale
  kQxTexEntryNoOffset = 0x40000000,  // no translation from the entry's offsets
};
// The dual-paraboloid kind takes no offsets.
constexpr uint32_t kQxTexKindDualParaboloid = 0x400;

// Material header flags (word 0) the set-up reads.
enum : uint32_t {
  kQxMatDoubleSided = 0x1,
  kQxMatNoFog = 0x4,
  kQxMatNoDepthWrite = 0x100,
  kQxMatColorMaskShift = 9,  // bits 9-12: colour channels masked off
};

// Draw flags the set-up reads (besides those of graphics/qxShaderKey.h).
enum : uint32_t {
  kQxDrawNoDepthWrite = 0x4,
  kQxDrawNoDepthTest = 0x8,
  kQxDrawCullMask = 0x60,  // 0x20 none, 0x40 counter-clockwise, 0x60 clockwise
  kQxDrawVectorPasses = 0x300,
  kQxDrawPassMask = 0x7000,  // the debug colour passes
  kQxDrawSpecialPasses = 0x7300,
  kQxDrawOverrideAny = 0x73F00C80,
  kQxDrawDiffuseOverride = 0x100000,
  kQxDrawAmbientOverride = 0x200000,
  kQxDrawSpecularOverride = 0x400000,
  kQxDrawAlphaOverride = 0x800000,
  kQxDrawTexMatrix = 0x1000000,
  kQxDrawForceBlend = 0x2000000,
  kQxDrawTexOffset = 0x10000000,
  kQxDrawShadowShift = 29,  // bits 29-30: shadow slots used
  kQxDrawNoColorWrite = 0x80000000,
};
// User-value bit: no alpha test.
constexpr uint32_t kQxUserNoAlphaTest = 0x1;
// User-value bits 26-31: global texture slots 0-5.
constexpr uint32_t kQxUserGlobalShift = 26;

// ---- Current colours --------------------------------------------------------------

struct QX_MATERIAL_COLORS {
  float diffuse[4];  // r, g, b, alpha
  float ambient[4];
  float specular[4];
  float emission[4];
  float shininess;
};
// The two colour records and the selector the upload reads.
struct QX_MATERIAL_STATE {
  QX_MATERIAL_COLORS colors[2];
  uint8_t selector;  // 1: the second record, else the first
};
const QX_MATERIAL_STATE& qxMaterialState();

// ---- Matrices -----------------------------------------------------------------------

// L = palette[the mesh's palette slot] (identity for a negative slot or no
// palette), then as qxShaderSetLocalMatrix.
void qxShaderSetMeshMatrix(const QX_DRAW_CONTEXT* ctx, int transpose);
// The palette qxShaderSetBoneMatrices reads.
void qxShaderSetSkinPalette(const QX_MATRIX* palette);
// Bone matrices of the current mesh's vertex list from the skinning palette:
// at most 16 are set (more is a data error), and for the first skinned kind
// with fewer than four bones the rest of the first four become identity. A
// list without bones sets only the count (0).
void qxShaderSetBoneMatrices(const QX_DRAW_CONTEXT* ctx, int transpose);

// ---- Material set-up --------------------------------------------------------------

// Last header flags -1, colour and logic blocks none, last shader key all ones.
void qxMaterialResetCache();
// Culling, fog, depth writes and colour writes from the draw flags and the
// material header flags; remembers the header flags.
void qxMaterialSetHeaderStates(const QX_DRAW_CONTEXT* ctx, uint32_t headerFlags);
// Unbinds every stage the device offers.
void qxTextureStagesClear();
// Mode 0 fills the first record (the second gets the defaults), 1 the second
// (the first gets the defaults), 2 both; the selector takes the mode.
// Remembers the block.
void qxMaterialSetColors(int mode, const QX_DRAW_CONTEXT* ctx, const QX_COLOR_BLOCK* block);
void qxMaterialGetUpload(int selector, QX_MATERIAL_UPLOAD* out);
// Every colour (0, 0, 0, 1), shininess 1.
void qxMaterialUploadInit(QX_MATERIAL_UPLOAD* out);
// Blending (or the forced blend mode), alpha test and depth test; remembers
// the block.
void qxMaterialSetLogic(const QX_DRAW_CONTEXT* ctx, const QX_LOGIC_BLOCK* block);
// Binds the entries the user value does not disable, then the shadow slots
// and the global slots, to consecutive stages; unbinds the stages after them.
// Returns the stages used (never more than the device offers).
int qxTextureStagesSetup(const QX_DRAW_CONTEXT* ctx, const QX_TEXTURE_ENTRY* entries, int count);
// One material texture at a stage (null unbinds it).
void qxTextureStageSetup(int stage, const QX_DRAW_CONTEXT* ctx, const QX_TEXTURE_ENTRY* entry);
// The library's own material set-up of a mesh (the default material
// callback); always returns 1 (draw).
int32_t qxMaterialCallbackDefault(QX_DRAW_CONTEXT* ctx);

// Stages the set-up binds: the device's count, at most 16.
int qxTextureStageCount();

// ---- Flat colour ------------------------------------------------------------------

// Binds the flat permutation of the current mesh (mode 1: rigid) with the
// colour (r, g, b, a) as its diffuse material; no shaders when it is not
// built. The mesh selection binds its own shaders again afterwards.
void qxShaderSelectFlat(QX_DRAW_CONTEXT* ctx, const float* color, int mode, int vertexColor);

// ---- Object drawing ---------------------------------------------------------------

// qxMeshHooksSet with a filled table.
void qxMeshHooksInstall();
