// Shader pairs made from byte code and released on the render thread through
// render requests 9 and 10, for game code that owns its own shaders (full-
// screen passes) outside the shader cache.
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "platform/plDevice.h"
#include "platform/plShader.h"

inline constexpr uint32_t kKyRequestShaderCreate = 9;
inline constexpr uint32_t kKyRequestShaderRelease = 10;

// Parameters of request 9. Outputs are written by the render thread; the
// caller reads them after kyRenderRequestDone.
struct KY_SHADER_CREATE_REQUEST {
  const void* vertexCode;  // null: no vertex shader
  const void* pixelCode;   // null: no pixel shader
  PlVertexShader** vertexOut;
  PlPixelShader** pixelOut;
  PlConstantTable** vertexTable;  // null: not read
  PlConstantTable** pixelTable;
  uint32_t vertexSize, pixelSize;  // bytes of code
};
static_assert(sizeof(KY_SHADER_CREATE_REQUEST) <= kKyRenderRequestParamBytes);

// --- game thread ---

// Request 9: makes the two shaders (and, where asked, their constant tables)
// from byte code that stays valid until the request was carried out. An
// output whose code is null, or that the device refuses, is set to null (the
// refusal says so in debug output). Returns the ticket.
KY_REQUEST_TICKET kyShaderRequest9(const void* vertexCode, uint32_t vertexSize, const void* pixelCode,
                                   uint32_t pixelSize, PlVertexShader** vertexOut, PlPixelShader** pixelOut,
                                   PlConstantTable** vertexTable, PlConstantTable** pixelTable);
// Request 10: releases both shaders (null ones are skipped).
KY_REQUEST_TICKET kyShaderRequest10(PlVertexShader* vertexShader, PlPixelShader* pixelShader);

// Installs the handlers of requests 9 and 10 (kyShaderCacheInstall does so too).
void kyShaderRequestsInstall();
