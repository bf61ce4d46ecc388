/*
 * Prepares global texture slots and user uniforms for shaders that read the screen copy. The full
 * bind combines the other two helpers: texture first, then the projection rows.
 */
#include "game/manager/effects/gmScreenBind.h"

#include "framework/kyScreenCopy.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMath.h"
#include "graphics/qxShaderSelect.h"
#include "platform/plDeviceEnums.h"

void gmScreenTextureBind(int slot, PlBaseTexture* texture) {
  if (!texture) return;
  QX_SAMPLER_STATES s;
  qxSamplerStatesInit(&s);
  // Sampler states count from 1 but the array from 0, hence the - 1.
  for (uint32_t a : {PL_SAMP_ADDRESSU, PL_SAMP_ADDRESSV, PL_SAMP_ADDRESSW}) s.value[a - 1] = PL_TADDRESS_CLAMP;
  s.value[PL_SAMP_MAGFILTER - 1] = PL_TEXF_LINEAR;
  s.value[PL_SAMP_MINFILTER - 1] = PL_TEXF_LINEAR;
  s.value[PL_SAMP_MIPFILTER - 1] = PL_TEXF_NONE;
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  qxSetGlobalTexture(slot, texture, &identity, &s);
}

void gmProjectionRowsToUniforms() {
  const QX_MATRIX* p = qxGetProjection();
  if (!p) return;
  for (uint32_t r = 0; r < 4; ++r) qxSetUserUniform(r, p->m[r * 4], p->m[r * 4 + 1], p->m[r * 4 + 2], p->m[r * 4 + 3]);
}

void gmScreenCopyBind() {
  PlTexture* copy = kyScreenCopyTexture();
  if (!copy) return;
  // The reset must come before the bind, or it would drop slot 0 again.
  qxGlobalTexturesReset();
  gmScreenTextureBind(0, copy);
  gmProjectionRowsToUniforms();
}
