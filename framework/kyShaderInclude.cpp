/*
 * Packs each include call of the shader compiler into one argument record for the registered
 * callback; kyShaderIncludeOpen, the callback's usual target, loads the file into an aligned
 * buffer on open and frees it on close.
 */
#include "framework/kyShaderInclude.h"

#include <atomic>

#include "framework/kyFile.h"
#include "framework/kyMalloc.h"

namespace {
CKyDxInclude gHandler;
std::atomic<KY_SHADER_INCLUDE_CALLBACK> gCallback{nullptr};
}  // namespace

PlResult CKyDxInclude::open(PlIncludeType type, const char* fileName, const void* parentData, const void** data,
                            uint32_t* bytes) {
  // Read once into a local, so a callback removed by another thread after the test cannot turn the
  // call into one through null.
  KY_SHADER_INCLUDE_CALLBACK fn = gCallback.load();
  if (!fn) return kPlOk;
  KY_SHADER_INCLUDE_ARGS args{type, fileName, parentData, data, bytes};
  return fn(0, 5, &args);
}

PlResult CKyDxInclude::close(const void* data) {
  KY_SHADER_INCLUDE_CALLBACK fn = gCallback.load();
  if (!fn) return kPlOk;
  // Close passes the block by address because the record's data field is a pointer to a pointer,
  // shared with open.
  const void* block = data;
  KY_SHADER_INCLUDE_ARGS args{PL_INCLUDE_LOCAL, nullptr, nullptr, &block, nullptr};
  return fn(1, 1, &args);
}

CKyDxInclude* kyShaderIncludeHandler() { return &gHandler; }

void kyShaderIncludeCallbackSet(KY_SHADER_INCLUDE_CALLBACK fn) { gCallback.store(fn); }

PlResult kyShaderIncludeOpen(int request, int argCount, KY_SHADER_INCLUDE_ARGS* args) {
  if (!args) return kPlErrFail;
  if (request == 0 && argCount == 5) {
    if (!args->fileName || !args->data || !args->bytes) return kPlErrFail;
    void* buffer = nullptr;
    uint32_t size = kyFileLoad(args->fileName, &buffer, kKyFileLoadAligned);
    if (size == 0 || !buffer) return kPlErrFail;
    *args->data = buffer;
    *args->bytes = size;
    return kPlOk;
  }
  if (request == 1 && argCount == 1) {
    // Must match the aligned load of the open request; a block from another allocator cannot be
    // freed here.
    if (args->data) kyAlignedFree(const_cast<void*>(*args->data));
    return kPlOk;
  }
  return kPlErrFail;
}
