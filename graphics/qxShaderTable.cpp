#include "graphics/qxShaderTable.h"

#include <cstring>
#include <type_traits>

#include "graphics/qxDevice.h"
#include "graphics/qxShaderTable_local.h"

namespace {
// The fallback key (zero) and the 30 standard permutations. Returns the last
// request's result.
int qxShaderRequestStandard();
}  // namespace

QX_SHADER_TABLE qxShaderTable;

namespace {

QX_SHADER_TABLE& T = qxShaderTable;

QX_SHADER_ENTRY newEntry(const ShaderKey& key) {
  QX_SHADER_ENTRY e{};
  e.key = key;
  return e;
}

// Entries move when one is registered or the table is reset, so the cached
// mesh selection must not point at a slot any more.
void forgetSelection() {
  T.current = nullptr;
  qxShaderResetLastKey();
}

}  // namespace

int qxShaderInit(const QX_SHADER_CONFIG* config, void* buffer, uint32_t capacity) {
  T.config = *config;
  T.keys = static_cast<ShaderKey*>(buffer);
  T.entries = reinterpret_cast<QX_SHADER_ENTRY*>(static_cast<char*>(buffer) + sizeof(ShaderKey) * size_t(capacity));
  T.capacity = buffer ? capacity : 0;
  T.total = 0;
  T.built = 0;
  forgetSelection();
  return qxShaderRequestStandard();
}

const QX_SHADER_CONFIG* qxShaderGetConfig() { return &T.config; }
uint32_t qxShaderCapacity() { return T.capacity; }
uint32_t qxShaderTotalCount() { return T.total; }
uint32_t qxShaderBuiltCount() { return T.built; }
QX_SHADER_ENTRY* qxShaderEntry(uint32_t i) { return i < T.total ? &T.entries[i] : nullptr; }
const ShaderKey* qxShaderSortedKey(uint32_t i) { return i < T.built ? &T.keys[i] : nullptr; }
const ShaderKey* qxShaderFallbackKey() { return &T.fallbackKey; }

QX_SHADER_ENTRY* qxShaderFind(ShaderKey key) {
  // An empty sorted part has nothing to compare: entry 0 would be a pending
  // entry (or, with no capacity, nothing at all).
  if (T.built == 0) return nullptr;
  uint32_t lo = 0, hi = T.built;
  while (lo + 1 < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (qxShaderKeyCompare(T.keys[mid], key) > 0) hi = mid;
    else lo = mid;
  }
  return qxShaderKeyCompare(T.keys[lo], key) == 0 ? &T.entries[lo] : nullptr;
}

int qxShaderRequest(ShaderKey key) {
  if (QX_SHADER_ENTRY* e = qxShaderFind(key)) return static_cast<int>(e - T.entries);
  // Requests come at load time; a linear walk over the pending part is enough.
  for (uint32_t i = T.built; i < T.total; ++i)
    if (T.entries[i].key == key) return static_cast<int>(i);
  if (T.total >= T.capacity) return -1;
  T.entries[T.total] = newEntry(key);
  return static_cast<int>(T.total++);
}

namespace {
int qxShaderRequestStandard() {
  T.fallbackKey = ShaderKey{{0, 0}};
  int r = -1;
  for (int i = 0; i < kQxShaderStandardCount; ++i) r = qxShaderRequest(qxShaderStandardKey(i));
  return r;
}
}  // namespace

int qxShaderResetPending() {
  T.total = T.built;
  return qxShaderRequestStandard();
}

namespace {
// Releases a built entry's shaders and tables and clears them and its handles.
void qxShaderEntryRelease(QX_SHADER_ENTRY* e) {
  if (!e || !e->built) return;
  if (e->vertexTable) plConstantTableRelease(e->vertexTable);
  if (e->vertexShader) plRelease(e->vertexShader);
  if (e->pixelTable) plConstantTableRelease(e->pixelTable);
  if (e->pixelShader) plRelease(e->pixelShader);
  e->vertexTable = nullptr;
  e->vertexShader = nullptr;
  e->pixelTable = nullptr;
  e->pixelShader = nullptr;
  // The handles pointed into the tables just released.
  e->vs = QX_SHADER_VS_HANDLES{};
  e->ps = QX_SHADER_PS_HANDLES{};
}
}  // namespace

void qxShaderReleaseAll() {
  for (uint32_t i = 0; i < T.built; ++i) qxShaderEntryRelease(&T.entries[i]);
  T.built = 0;
  forgetSelection();
}

int qxShaderNextPending(QX_SHADER_STATE* state) {
  int pending = static_cast<int>(T.total - T.built);
  if (pending > 0) qxShaderKeyUnpack(state, T.entries[T.built].key);
  return pending;
}

int qxShaderRegister(const QX_SHADER_PAIR* pair, const QX_SHADER_STATE* state) {
  ShaderKey key;
  qxShaderKeyPack(&key, state);
  int index = -1;
  for (uint32_t i = T.built; i < T.total && index < 0; ++i)
    if (T.entries[i].key == key) index = static_cast<int>(i);
  if (index < 0) {
    if (QX_SHADER_ENTRY* e = qxShaderFind(key)) index = static_cast<int>(e - T.entries);
    else index = qxShaderRequest(key);
  }
  if (index < 0) return -1;

  uint32_t at = static_cast<uint32_t>(index);
  if (at >= T.built) {
    // The first pending entry takes the registered one's slot, so the pending
    // part stays contiguous; then the new key is inserted into the sorted part.
    if (at != T.built) T.entries[at] = T.entries[T.built];
    at = T.built;
    while (at > 0 && qxShaderKeyCompare(T.keys[at - 1], key) >= 0) {
      T.entries[at] = T.entries[at - 1];
      T.keys[at] = T.keys[at - 1];
      --at;
    }
    T.keys[at] = key;
    T.entries[at] = newEntry(key);
    ++T.built;
  } else {
    qxShaderEntryRelease(&T.entries[at]);
  }
  forgetSelection();

  QX_SHADER_ENTRY& e = T.entries[at];
  if (pair->built == 1) {
    e.built = 1;
    e.vertexShader = pair->vertexShader;
    e.pixelShader = pair->pixelShader;
    e.vertexTable = pair->vertexTable;
    e.pixelTable = pair->pixelTable;
    qxShaderGetHandles(&e, state);
  } else {
    e.built = 0;
  }
  return static_cast<int>(at);
}

// ---- Building ---------------------------------------------------------------

void qxShaderSetErrorCallback(QX_SHADER_ERROR_CALLBACK callback) { T.errorCallback = callback; }

namespace {

// Compiles one stage. Returns 0, or 1 when the compile failed, 2 when the
// shader object could not be created.
template <typename Shader>
int compileStage(int stage, const char* source, size_t length, const PlShaderMacro* macros, const char* profile,
                 Shader** shader, PlConstantTable** table) {
  PlBuffer* code = nullptr;
  PlBuffer* errors = nullptr;
  PlResult r = plShaderCompile(source, length, macros, qxGetShaderInclude(), "main", profile, 0, &code, &errors,
                               table);
  if (errors) {
    if (plFailed(r) && T.errorCallback) {
      const char* text = static_cast<const char*>(plBufferPointer(errors));
      size_t size = plBufferSize(errors);
      T.errorCallback(stage, text, size);
    }
    plBufferRelease(errors);
  }
  if (plFailed(r)) {
    if (code) plBufferRelease(code);
    return 1;
  }
  PlResult c;
  if constexpr (std::is_same_v<Shader, PlVertexShader>)
    c = plDeviceCreateVertexShader(qxGetDevice(), plBufferPointer(code), plBufferSize(code), shader);
  else
    c = plDeviceCreatePixelShader(qxGetDevice(), plBufferPointer(code), plBufferSize(code), shader);
  plBufferRelease(code);
  if (plFailed(c)) {
    *shader = nullptr;
    if (*table) plConstantTableRelease(*table);
    *table = nullptr;
    return 2;
  }
  return 0;
}

}  // namespace

int qxShaderCompilePending(const char* vertexSource, size_t vertexLength, const char* pixelSource,
                           size_t pixelLength) {
  static char text[kQxShaderMacroTextBytes];
  PlShaderMacro macros[kQxShaderMacroCount + 1];
  QX_SHADER_STATE state;
  while (qxShaderNextPending(&state) > 0) {
    qxShaderBuildMacros(text, sizeof text, macros, &state);
    QX_SHADER_PAIR pair{1, nullptr, nullptr, nullptr, nullptr};
    int v = compileStage(0, vertexSource, vertexLength, macros, qxGetVsProfile(), &pair.vertexShader,
                         &pair.vertexTable);
    if (v) return -v;
    int p = compileStage(1, pixelSource, pixelLength, macros, qxGetPsProfile(), &pair.pixelShader,
                         &pair.pixelTable);
    if (p) {
      // Nothing of a half-built pair is kept: the permutation stays pending.
      plConstantTableRelease(pair.vertexTable);
      plRelease(pair.vertexShader);
      return -2 - p;
    }
    qxShaderRegister(&pair, &state);
  }
  return 0;
}

int qxShaderBuildDefault(ShaderKey key, const char* vertexSource, size_t vertexLength, const char* pixelSource,
                         size_t pixelLength) {
  qxShaderRequest(key);
  return qxShaderCompilePending(vertexSource, vertexLength, pixelSource, pixelLength);
}
