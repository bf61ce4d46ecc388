/*
 * Holds the table of function slots through which the course reaches other parts. It starts with
 * every slot null, and ssStageSeamsFill sets only five of them, so users must test a slot before
 * calling it.
 */
#include "special_stage/course/ssMapSeams.h"

#include <new>

#include "special_stage/draw/ssLightEnv.h"
#include "special_stage/draw/ssStageParam.h"

SS_MAP_SEAMS ssMapSeams{};

namespace {

ss::CLightEnv* seamCopy(const ss::CLightEnv* from) {
  return from ? new (std::nothrow) ss::CLightEnv(*from) : nullptr;
}
void seamFree(ss::CLightEnv* env) {
  delete env;
}
float* seamIntensity(ss::CLightEnv* env, int32_t light) {
  return env && (light == 0 || light == 1) ? &env->light[light].intensity : nullptr;
}

}  // namespace

void ssStageSeamsFill(SS_MAP_SEAMS* seams) {
  seams->stageParams = ssStageParamRow;
  seams->lightEnvCopy = seamCopy;
  seams->lightEnvFree = seamFree;
  seams->lightIntensity = seamIntensity;
  seams->lightEnvPush = ssLightEnvPush;
}
