#include "graphics/qxShaderCacheLink.h"

#include <cstring>

#include "framework/kyShaderCache.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxShaderTable.h"

namespace {

static_assert(sizeof(ShaderKey) == kKyShaderKeyBytes);

int nextPending(uint8_t key[kKyShaderKeyBytes]) {
  QX_SHADER_STATE state;
  int pending = qxShaderNextPending(&state);
  if (pending > 0) {
    ShaderKey k = qxShaderKeyPack(nullptr, &state);
    std::memcpy(key, &k, sizeof k);
  }
  return pending;
}

int registerResult(const uint8_t key[kKyShaderKeyBytes], const KY_SHADER_CACHE_RESULT* r) {
  ShaderKey k;
  std::memcpy(&k, key, sizeof k);
  QX_SHADER_STATE state;
  qxShaderKeyUnpack(&state, k);
  QX_SHADER_PAIR pair{r->ready, r->vertexShader, r->pixelShader, r->vertexTable, r->pixelTable};
  int answer = qxShaderRegister(&pair, &state);
  // A refused ready pair is still ours to give back (a pending key is never
  // refused; only a full table refuses an unknown one).
  if (answer < 0 && r->ready) {
    plRelease(r->vertexShader);
    plRelease(r->pixelShader);
    if (r->vertexTable) plConstantTableRelease(r->vertexTable);
    if (r->pixelTable) plConstantTableRelease(r->pixelTable);
  }
  return answer;
}

}  // namespace

void qxShaderCacheLinkInstall() { kyShaderCacheHooksSet({nextPending, registerResult}); }
