// The shader cache: precompiled permutation shaders from the shader archive
// ("QXSTDSHADER/SHADER.KYB").
//
// Every permutation of the graphics library's shader state has a 128-bit key.
// Its vertex program is the archive member named by the key written as 26
// base-32 digits plus ".VSH", its pixel program the same plus ".PSH". The
// cache hands the shader system, for each permutation it has pending, the two
// shaders made from those members; a permutation without both members is
// handed over as not ready, and the shader system then keeps it without
// shaders (nothing is compiled at run time).
//
// The framework does not know the shader system's table or key layout: the
// graphics library installs KY_SHADER_CACHE_HOOKS, and keys cross the
// boundary as their 16 bytes in memory order (two little-endian 64-bit words,
// low word first).
//
// Render thread only (device calls).
#pragma once
#include <cstdint>

#include "framework/kyArchive.h"
#include "platform/plDevice.h"
#include "platform/plShader.h"

constexpr int kKyShaderKeyBytes = 16;
constexpr int kKyShaderKeyNameDigits = 26;

// What the cache hands over for one permutation. A ready result's objects
// belong to the shader system from then on; the objects of a result that is
// not ready stay the cache's, which releases them.
struct KY_SHADER_CACHE_RESULT {
  int32_t ready;  // 1 when both shaders were made
  PlVertexShader* vertexShader;
  PlConstantTable* vertexTable;
  PlPixelShader* pixelShader;
  PlConstantTable* pixelTable;
};

// The shader system's side (the graphics library installs it). Without both
// slots a cache pass does nothing.
struct KY_SHADER_CACHE_HOOKS {
  // Writes the key of the first pending permutation and returns the number
  // pending; 0 (nothing written) when none is.
  int (*nextPending)(uint8_t key[kKyShaderKeyBytes]);
  // Registers the result for the permutation of key; the return value is the
  // shader system's answer, handed on by kyShaderCacheRun. Afterwards the key
  // is no longer pending.
  int (*registerResult)(const uint8_t key[kKyShaderKeyBytes], const KY_SHADER_CACHE_RESULT* result);
};
// Copies the table (a zeroed table removes it).
void kyShaderCacheHooksSet(const KY_SHADER_CACHE_HOOKS& hooks);
const KY_SHADER_CACHE_HOOKS& kyShaderCacheHooks();

// The member name of a key without extension: 26 digits of
// "0123456789ABCDEFGHIJKLMNOPQRSTUV", most significant first (the first digit
// holds only the key's top 3 bits), and a NUL. Returns 26.
int kyShaderKeyName(const uint8_t key[kKyShaderKeyBytes], char out[kKyShaderKeyNameDigits + 1]);

// One cache pass over the archive: every pending permutation is looked up and
// registered, ready or not. Returns the shader system's last answer, 0 when
// nothing was pending, -1 without a device, archive or hooks.
int kyShaderCacheRun(const KY_ARCHIVE* archive);
// kyShaderCacheRun over the archive set by render request 7; 0 when none is.
int kyShaderCachePass();

// Installs the handler of render request 7 (make the request's archive the
// shader archive and run a cache pass over it) and the request runner's
// lookup after requests that changed the shaders, and the handlers of the
// shader-pair requests 9 and 10 (framework/kyShaderRequest.h).
void kyShaderCacheInstall();
