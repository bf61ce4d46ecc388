// Selecting a shader permutation for a draw and sending its constants.
//
// Selection finds the built permutation of a key in the permutation table
// (graphics/qxShaderTable.h), binds its two shaders and uploads the lights,
// fog, matrices (graphics/qxShaderMatrix.h) and material through the entry's
// constant handles. A handle the shader does not have is null and its value
// is skipped; an entry registered without shaders has no handles at all, so
// selecting it binds no shaders and sends nothing. A key without a built
// entry draws with the fallback permutation (key zero), or with no shaders
// when that is not built either.
//
// Render thread only: every call talks to the library's device.
#pragma once
#include <cstdint>

#include "platform/plShader.h"

struct QX_SHADER_ENTRY;      // graphics/qxShaderTable.h
struct QX_MATERIAL_HANDLES;  // graphics/qxShaderTable.h

// What the material handles of both tables receive.
struct QX_MATERIAL_UPLOAD {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float emission[4];
  float shininess;
};

// The 3D primitive drawer's material.
struct QX_PRIM_MATERIAL {
  float diffuse[4];  // r, g, b, a
  float ambient[3];
  float specular;  // level s: specular (s, s, s, 1)
};

// ---- Selection ------------------------------------------------------------------

// For the 3D primitive drawer: the permutation of qxShaderPrimKey. Found:
// binds it, sends the lights, applies the fog switch and sends the fog, the
// matrices, the material and, when textured, one identity texture matrix;
// returns the entry. Not built: the fallback, null.
QX_SHADER_ENTRY* qxShaderSelectPrim(int lighting, int vertexNormal, int vertexColor, int textured,
                                    int generatedCoords, const QX_PRIM_MATERIAL* material);
// SetVertexShader and SetPixelShader with the entry's shaders.
void qxShaderBindEntry(const QX_SHADER_ENTRY* entry);
// The entry the last selection found (null after a fallback).
QX_SHADER_ENTRY* qxShaderCurrent();

// User uniform n = (x, y, z, w) for n < 256; another n changes nothing.
constexpr uint32_t kQxUserUniforms = 256;
void qxSetUserUniform(uint32_t n, float x, float y, float z, float w);
const float* qxGetUserUniform(uint32_t n);  // null from 256 up

// ---- Uploads (each skips what the entry's shaders lack) -------------------------

// The selected lights, at most the configured number of each kind and at
// most eight in all, then the light counts and fall-off values.
void qxShaderSetLights(const QX_SHADER_ENTRY* entry);
// One table's material members from the record (ambient, diffuse, specular,
// emission, shininess).
void qxShaderSetMaterial(PlConstantTable* table, const QX_MATERIAL_HANDLES* handles,
                         const QX_MATERIAL_UPLOAD* upload);
// Shadow slot colours by the draw flags' shadow bits (29-30): 1 slot 0, 2 both.
void qxShaderSetShadowColors(const QX_SHADER_ENTRY* entry, uint32_t drawFlags);
// The current fog values to both tables.
void qxShaderSetFog(const QX_SHADER_ENTRY* entry);
// Model-view, normal, model-view-projection, bone arrays and projection.
void qxShaderSetMatrices(const QX_SHADER_ENTRY* entry);
// The texture kinds a material's summary word can name, one bit each: the
// level walk below reads at most this many texture entries.
constexpr uint32_t kQxTextureKindCount = 20;
// A model material: the upload record and its light-model product to both
// tables; then the texture levels, walked over the kind bits of kindSummary in
// texture-entry order with levels[o] for the o-th texture entry (an entry
// past levelCount sends nothing); the dual-paraboloid matrix; the user
// uniforms; and the first textureMatrixCount texture matrices.
void qxShaderSetMaterialConstants(const QX_SHADER_ENTRY* entry, const QX_MATERIAL_UPLOAD* upload,
                                  uint32_t kindSummary, const float* levels, uint32_t levelCount,
                                  int32_t textureMatrixCount);
