// The permutation shader system of the graphics library, as the shell's
// device hooks use it.
//
// STAND-IN: the permutation table, building and selection are not built
// yet. The configuration record is real; init, release and reset write the
// call log (platform/plCallLog.h) and init keeps a copy of the configuration.
// The shader system replaces qxShaderStandIn.cpp and keeps these names.
#pragma once
#include <cstdint>

// The shader-system configuration: 15 values in this order.
struct QX_SHADER_CONFIG {
  int32_t normalizeVtxNormal;
  int32_t rescaleNormal;
  int32_t maxParallelLight;
  int32_t maxPointLight;
  int32_t maxSpotLight;
  int32_t lightAmbient;
  int32_t pointLightDistAtten;
  int32_t spotLightDistAtten;
  int32_t fogModel;
  int32_t distanceFog;
  int32_t fragFog;
  int32_t maxUserUniform;
  int32_t noScaleEnvelope;
  int32_t vtxSpecular;
  int32_t calcVtxBinormal;
};
static_assert(sizeof(QX_SHADER_CONFIG) == 60, "the configuration record is 60 bytes");

// Zeroes the record.
void qxShaderConfigClear(QX_SHADER_CONFIG* config);
// Copies the configuration and lays the cache over buffer (capacity entries
// of qxShaderCacheSize, graphics/qxDevice.h). Returns the result of the
// standard requests (-1 when the cache is too small).
int qxShaderInit(const QX_SHADER_CONFIG* config, void* buffer, uint32_t capacity);
// Releases every built shader.
void qxShaderReleaseAll();
// Drops the pending entries and asks for the standard set again.
void qxShaderResetPending();
// The configuration qxShaderInit copied (all zero before).
const QX_SHADER_CONFIG& qxShaderConfigInUse();
