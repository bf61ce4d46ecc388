// STAND-IN for the permutation shader system (see graphics/qxShader.h):
// replaced whole by the shader system.
#include "graphics/qxShader.h"

#include <cstring>

#include "platform/plCallLog.h"

namespace {

QX_SHADER_CONFIG gConfig{};

}  // namespace

void qxShaderConfigClear(QX_SHADER_CONFIG* config) {
  std::memset(config, 0, sizeof *config);
}

int qxShaderInit(const QX_SHADER_CONFIG* config, void*, uint32_t) {
  plCallLog("qxShaderInit");
  gConfig = *config;
  return 0;
}

void qxShaderReleaseAll() {
  plCallLog("qxShaderReleaseAll");
}

void qxShaderResetPending() {
  plCallLog("qxShaderResetPending");
}

const QX_SHADER_CONFIG& qxShaderConfigInUse() {
  return gConfig;
}
