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
  plCallLogAdd("qxShaderInit");
  gConfig = *config;
  return 0;
}

void qxShaderReleaseAll() {
  plCallLogAdd("qxShaderReleaseAll");
}

void qxShaderResetPending() {
  plCallLogAdd("qxShaderResetPending");
}

const QX_SHADER_CONFIG& qxShaderConfigInUse() {
  return gConfig;
}
