// The permutation table: every requested ShaderKey with its vertex and pixel
// shader, their constant tables and the constant handles the uploads use.
//
// Entries 0 .. built-1 hold a shader pair (or none, for a pair registered
// without shaders), sorted by qxShaderKeyCompare, so selection finds them by
// binary search over a parallel key array. Entries built .. total-1 are
// pending, in request order: requested (by the standard set, or by the object
// walk ahead of drawing) but not yet built. Pending entries become built
// either by compiling them from source (qxShaderCompilePending) or by having
// a precompiled pair registered (qxShaderRegister, the framework's shader
// cache). Nothing is compiled behind the caller's back.
//
// One table per library, laid over a buffer the caller gives; render thread
// only, no lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/qxShaderKey.h"
#include "platform/plDevice.h"
#include "platform/plShader.h"

// ---- Configuration --------------------------------------------------------------

// Values every permutation is built with (the QXD_PROF_ macros), in this order.
struct QX_SHADER_CONFIG {
  int32_t NORMALIZE_VTX_NORMAL;
  int32_t RESCALE_NORMAL;
  int32_t MAX_PARALLEL_LIGHT;
  int32_t MAX_POINT_LIGHT;
  int32_t MAX_SPOT_LIGHT;
  int32_t LIGHT_AMBIENT;
  int32_t POINTLIGHT_DISTATTEN;
  int32_t SPOTLIGHT_DISTATTEN;
  int32_t FOG_MODEL;
  int32_t DISTANCE_FOG;
  int32_t FRAG_FOG;
  int32_t MAX_USER_UNIFORM;
  int32_t NO_SCALE_ENVELOPE;
  int32_t VTX_SPECULAR;
  int32_t CALC_VTX_BINORMAL;
};
static_assert(sizeof(QX_SHADER_CONFIG) == 60);

// ---- Entries ----------------------------------------------------------------------

constexpr int kQxShaderLights = 8;  // u_LightSource elements that get handles

struct QX_MATERIAL_HANDLES {
  PlConstantHandle ambient, diffuse, specular, emission, shininess;
};
struct QX_FOG_HANDLES {
  PlConstantHandle color, density, start, end, scale;
};
// One element of u_LightSource and its members.
struct QX_LIGHT_HANDLES {
  PlConstantHandle element;
  PlConstantHandle ambient, diffuse, specular, position, halfVector, spotDirection;
  PlConstantHandle spotExponent, spotCutoff, spotCosCutoff;
  PlConstantHandle constantAttenuation, linearAttenuation, quadraticAttenuation;
};

// Handles of the vertex shader's constant table; null when absent.
struct QX_SHADER_VS_HANDLES {
  PlConstantHandle modelViewMatrix, normalMatrix, modelViewProjectionMatrix;
  PlConstantHandle modelViewBoneMatrix, modelViewBoneNormalMatrix, projectionMatrix;
  PlConstantHandle textureMatrix;
  PlConstantHandle frontMaterial;
  QX_MATERIAL_HANDLES material;
  PlConstantHandle frontLightModelProduct;
  PlConstantHandle fog;
  QX_FOG_HANDLES fogMembers;
  PlConstantHandle lightSource;
  QX_LIGHT_HANDLES lights[kQxShaderLights];
  PlConstantHandle numParallelLight, numPointLight, numSpotLight;
  PlConstantHandle pointLightFallOffEnd, pointLightFallOffScale;
  PlConstantHandle spotLightFallOffEnd, spotLightFallOffScale, spotLightAngleScale;
  PlConstantHandle texUserParam[8];
  PlConstantHandle userUniform;
};

// Handles of the pixel shader's constant table; null when absent.
struct QX_SHADER_PS_HANDLES {
  PlConstantHandle textureMatrix;
  PlConstantHandle frontMaterial;
  QX_MATERIAL_HANDLES material;
  PlConstantHandle frontLightModelProduct;
  PlConstantHandle fog;
  QX_FOG_HANDLES fogMembers;
  PlConstantHandle lightSource;
  QX_LIGHT_HANDLES lights[kQxShaderLights];
  PlConstantHandle pointLightFallOffEnd, pointLightFallOffScale;
  PlConstantHandle texBaseAlpha;
  PlConstantHandle texDecalAlpha[3];  // decals 1-3
  PlConstantHandle texShininessLevel, texDualParaboloidLevel, texAddLevel;
  PlConstantHandle texShadowColor, texShadow2Color;
  PlConstantHandle texUserParam[8];
  PlConstantHandle dualParaboloidMatrix;
  PlConstantHandle userUniform;
};

// One permutation. A pending entry holds its key and zero everywhere else.
struct QX_SHADER_ENTRY {
  ShaderKey key;
  int32_t built;  // 1 when a shader pair is attached
  PlVertexShader* vertexShader;
  PlPixelShader* pixelShader;
  PlConstantTable* vertexTable;
  PlConstantTable* pixelTable;
  QX_SHADER_VS_HANDLES vs;
  QX_SHADER_PS_HANDLES ps;
};

// Bytes of the buffer a table of n entries is laid over: n keys, then n
// entries. The buffer must be aligned for pointers.
constexpr size_t qxShaderCacheSize(uint32_t n) { return (sizeof(ShaderKey) + sizeof(QX_SHADER_ENTRY)) * size_t(n); }

// What a builder hands to qxShaderRegister. With built 0 (a precompiled file
// missing) the table keeps none of it: the objects stay the caller's.
struct QX_SHADER_PAIR {
  int32_t built;  // 1 when both shaders exist
  PlVertexShader* vertexShader;
  PlPixelShader* pixelShader;
  PlConstantTable* vertexTable;
  PlConstantTable* pixelTable;
};

// ---- Table ------------------------------------------------------------------------

// Copies the configuration, lays the table over buffer (qxShaderCacheSize(
// capacity) bytes), empties it and requests the standard set. Returns the
// result of the last request: -1 when the capacity is below the standard set.
int qxShaderInit(const QX_SHADER_CONFIG* config, void* buffer, uint32_t capacity);
const QX_SHADER_CONFIG* qxShaderGetConfig();
uint32_t qxShaderCapacity();
uint32_t qxShaderTotalCount();  // built and pending
uint32_t qxShaderBuiltCount();
// Entry i (built part first, then pending), null past the total.
QX_SHADER_ENTRY* qxShaderEntry(uint32_t i);
// Key i of the sorted key array (i < built).
const ShaderKey* qxShaderSortedKey(uint32_t i);

// Index of the entry holding the key; appends a pending entry when neither
// part has it; -1 when the table is full (nothing is dropped).
int qxShaderRequest(ShaderKey key);
const ShaderKey* qxShaderFallbackKey();
// Drops every pending entry, then requests the standard set again.
int qxShaderResetPending();
// Releases the shaders of every built entry, then built = 0. Device resets
// follow it with qxShaderResetPending and load the shaders again.
void qxShaderReleaseAll();

// Pending count; when positive the first pending entry's state is unpacked
// into *state. Builders loop: register that state, ask again.
int qxShaderNextPending(QX_SHADER_STATE* state);
// Attaches a pair to the state's permutation: a pending entry moves into the
// sorted part (the first pending entry takes its slot), a built one releases
// its old pair and keeps its place, an unknown key is requested first. With
// pair->built 1 the table takes the pair's references and looks up the
// handles; with 0 the entry is built without shaders. Returns the entry's
// index, or -1 when an unknown key finds the table full (the pair stays the
// caller's).
int qxShaderRegister(const QX_SHADER_PAIR* pair, const QX_SHADER_STATE* state);

// The built entry with the key (binary search), or null.
QX_SHADER_ENTRY* qxShaderFind(ShaderKey key);

// ---- Building ----------------------------------------------------------------------

// 96 definitions and a {null, null} end pair.
constexpr int kQxShaderMacroCount = 96;
// Room for the names and values of one permutation with any configuration
// (each value as an 11-character decimal plus its terminator).
constexpr size_t kQxShaderMacroTextBytes = 1024 + kQxShaderMacroCount * 40;
// Writes the definitions of the state into macros[0..96] with their texts in
// text (textBytes long). Returns the bytes of text used, or -1 when the texts
// do not fit (macros then ends at the first pair that did not fit).
int qxShaderBuildMacros(char* text, size_t textBytes, PlShaderMacro* macros, const QX_SHADER_STATE* state);

// Receives the compiler's error text: stage 0 vertex, 1 pixel.
using QX_SHADER_ERROR_CALLBACK = void (*)(int stage, const char* text, size_t length);
void qxShaderSetErrorCallback(QX_SHADER_ERROR_CALLBACK callback);

// Compiles every pending permutation from the two sources (entry "main",
// the library's current profiles and include handler) and registers each
// pair. Returns 0 when nothing is pending any more, or at the first failing
// permutation (which stays pending) -1 vertex compile, -2 vertex shader
// creation, -3 pixel compile, -4 pixel shader creation.
int qxShaderCompilePending(const char* vertexSource, size_t vertexLength, const char* pixelSource,
                           size_t pixelLength);
// qxShaderRequest(key), then qxShaderCompilePending.
int qxShaderBuildDefault(ShaderKey key, const char* vertexSource, size_t vertexLength, const char* pixelSource,
                         size_t pixelLength);

// ---- Constant handles ----------------------------------------------------------------

// Looks up every handle of a built entry that its state and the configuration
// call for; the others stay null.
void qxShaderGetHandles(QX_SHADER_ENTRY* entry, const QX_SHADER_STATE* state);

// ---- Mesh selection ------------------------------------------------------------------

// Selection of a model mesh's permutation once its key is derived. When the
// key differs from the last one selected: find it, bind it and send its
// lights and shadow colours (*keyChanged = 1). Then, unless the fallback was
// taken, the fog and the matrices. Returns the entry (the caller sends the
// material constants when the key or the material changed), or null after
// binding the fallback.
QX_SHADER_ENTRY* qxShaderSelectKey(ShaderKey key, uint32_t drawFlags, int* keyChanged);
// Forgets the last selected key (all ones), so the next selection looks again.
void qxShaderResetLastKey();
