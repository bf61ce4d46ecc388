// The framework's shader include handler: the compiler asks it for the text
// of each #include and hands it back when done. Both calls forward to one
// registered callback, which kyDeviceResourcesInit sets to
// kyShaderIncludeOpen.
#pragma once
#include <cstdint>

#include "platform/plShader.h"

// The arguments of an include call. open fills data and bytes.
struct KY_SHADER_INCLUDE_ARGS {
  PlIncludeType type;
  const char* fileName;
  const void* parentData;
  const void** data;
  uint32_t* bytes;
};

// request 0 with 5 arguments opens, request 1 with 1 argument (data) closes.
using KY_SHADER_INCLUDE_CALLBACK = PlResult (*)(int request, int argCount, KY_SHADER_INCLUDE_ARGS* args);

class CKyDxInclude final : public PlShaderInclude {
 public:
  PlResult open(PlIncludeType type, const char* fileName, const void* parentData, const void** data,
                uint32_t* bytes) override;
  PlResult close(const void* data) override;
};

// The one handler object handed to the graphics library.
CKyDxInclude* kyShaderIncludeHandler();
// Null removes the callback; without one open and close return kPlOk and
// give nothing.
void kyShaderIncludeCallbackSet(KY_SHADER_INCLUDE_CALLBACK fn);
// Open: the file name (relative to the working folder, as every data file
// is), loaded whole into an aligned buffer (kPlErrFail when it cannot be read). Close: frees it.
// Any other request: kPlErrFail.
PlResult kyShaderIncludeOpen(int request, int argCount, KY_SHADER_INCLUDE_ARGS* args);
