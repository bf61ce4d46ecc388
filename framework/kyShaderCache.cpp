#include "framework/kyShaderCache.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyDevice.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyShaderRequest.h"

namespace {

constexpr uint32_t kShaderArchiveRequest = 7;
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
// Member name: 26 digits, ".VSH" or ".PSH", NUL.
constexpr int kMemberNameBytes = kKyShaderKeyNameDigits + 4 + 1;

KY_SHADER_CACHE_HOOKS gShaderCacheHooks{};

using u128 = unsigned __int128;

u128 keyValue(const uint8_t key[kKyShaderKeyBytes]) {
  u128 v = 0;
  for (int i = kKyShaderKeyBytes - 1; i >= 0; --i) v = (v << 8) | key[i];
  return v;
}

// Vertex or pixel shader and its constant table from one archive member;
// both null when the member is missing or unusable.
template <typename Shader>
void makeShader(PlDevice* device, const KY_ARCHIVE* archive, const char* name, Shader** shader,
                PlConstantTable** table, PlResult (*create)(PlDevice*, const void*, size_t, Shader**)) {
  *shader = nullptr;
  *table = nullptr;
  KY_ARCHIVE_ENTRY* entry = nullptr;
  const void* code = kyArchiveFind(archive, name, &entry);
  if (!code || !entry) return;
  if (plFailed(create(device, code, entry->size, shader))) {
    *shader = nullptr;
    kyDebugPrintf("kyShaderCacheRun: %s is not shader code\n", name);
    return;
  }
  if (plFailed(plShaderGetConstantTable(code, entry->size, table))) *table = nullptr;
}

void releaseResult(KY_SHADER_CACHE_RESULT& r) {
  plRelease(r.vertexShader);
  plRelease(r.pixelShader);
  if (r.vertexTable) plConstantTableRelease(r.vertexTable);
  if (r.pixelTable) plConstantTableRelease(r.pixelTable);
  r = KY_SHADER_CACHE_RESULT{};
}

void onShaderArchiveRequest(KY_RENDER_REQUEST* req) {
  auto* archive = kyRenderRequestParams<KY_ARCHIVE*>(req);
  kyShaderArchiveSet(archive);
  kyShaderCacheRun(archive);
  kyRenderRequestComplete(req);
}

}  // namespace

void kyShaderCacheHooksSet(const KY_SHADER_CACHE_HOOKS& hooks) { gShaderCacheHooks = hooks; }
const KY_SHADER_CACHE_HOOKS& kyShaderCacheHooks() { return gShaderCacheHooks; }

int kyShaderKeyName(const uint8_t key[kKyShaderKeyBytes], char out[kKyShaderKeyNameDigits + 1]) {
  u128 v = keyValue(key);
  // Digit 25 holds bits 4-0, digit 1 bits 124-120, digit 0 the top 3 bits.
  for (int k = kKyShaderKeyNameDigits - 1; k >= 0; --k) {
    out[k] = kDigits[static_cast<unsigned>(v & 31)];
    v >>= 5;
  }
  out[kKyShaderKeyNameDigits] = '\0';
  return kKyShaderKeyNameDigits;
}

int kyShaderCacheRun(const KY_ARCHIVE* archive) {
  PlDevice* device = kyDevice();
  if (!device || !archive || !gShaderCacheHooks.nextPending || !gShaderCacheHooks.registerResult) return -1;
  int answer = 0;
  uint8_t key[kKyShaderKeyBytes];
  uint8_t lastKey[kKyShaderKeyBytes];
  bool first = true;
  while (gShaderCacheHooks.nextPending(key) > 0) {
    // Registering takes a key off the pending list; one that stays first
    // would make this pass spin for ever.
    if (!first && std::memcmp(key, lastKey, sizeof key) == 0) {
      kyDebugPrintf("kyShaderCacheRun: the shader system kept a registered permutation pending\n");
      return -1;
    }
    first = false;
    std::memcpy(lastKey, key, sizeof key);

    char name[kMemberNameBytes];
    kyShaderKeyName(key, name);
    KY_SHADER_CACHE_RESULT result{};
    std::memcpy(name + kKyShaderKeyNameDigits, ".VSH", 5);
    makeShader(device, archive, name, &result.vertexShader, &result.vertexTable, plDeviceCreateVertexShader);
    if (!result.vertexShader) kyDebugPrintf("%s\n", name);
    std::memcpy(name + kKyShaderKeyNameDigits, ".PSH", 5);
    makeShader(device, archive, name, &result.pixelShader, &result.pixelTable, plDeviceCreatePixelShader);
    result.ready = result.vertexShader && result.pixelShader ? 1 : 0;
    answer = gShaderCacheHooks.registerResult(key, &result);
    // The shader system keeps nothing of a pair that is not ready.
    if (!result.ready) releaseResult(result);
  }
  return answer;
}

int kyShaderCachePass() {
  auto* archive = static_cast<const KY_ARCHIVE*>(kyShaderArchive());
  return archive ? kyShaderCacheRun(archive) : 0;
}

void kyShaderCacheInstall() {
  kyRenderRequestHandlerSet(kShaderArchiveRequest, onShaderArchiveRequest);
  // The shader pairs that game code makes from its own byte code share the
  // start-up step of the archive's shaders.
  kyShaderRequestsInstall();
  KY_RENDER_REQUEST_HOOKS hooks = kyRenderRequestHooks();
  hooks.shaderArchiveLookup = [](void* archive) { kyShaderCacheRun(static_cast<const KY_ARCHIVE*>(archive)); };
  kyRenderRequestHooksSet(hooks);
}
