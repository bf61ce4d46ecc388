/*
 * Moves shader creation and release to the render thread: the request functions pack their
 * arguments into a parameter block, and the handlers copy it out, make the device calls and
 * complete the request. The block holds pointers only, so byte code and output variables must
 * outlive the request.
 */
#include "framework/kyShaderRequest.h"

#include "framework/kyDebug.h"
#include "framework/kyDevice.h"

namespace {

struct ReleaseParams {
  PlVertexShader* vertexShader;
  PlPixelShader* pixelShader;
};

// Makes one half of the pair. Both results start as null and are written even without code or a
// device, so the caller never reads a stale output.
template <typename Shader>
void makeOne(PlDevice* device, const void* code, uint32_t size, Shader** out, PlConstantTable** table,
             PlResult (*create)(PlDevice*, const void*, size_t, Shader**), const char* what) {
  Shader* shader = nullptr;
  PlConstantTable* t = nullptr;
  if (code && device) {
    if (plFailed(create(device, code, size, &shader))) {
      shader = nullptr;
      kyDebugPrintf("kyShaderRequest9: the %s shader code was refused\n", what);
    } else if (table && plFailed(plShaderGetConstantTable(code, size, &t))) {
      // A failed table read costs only the table; the shader is still handed over.
      t = nullptr;
    }
  }
  // Without an output nobody could release the shader later, so it is released at once.
  if (out) *out = shader;
  else plRelease(shader);
  if (table) *table = t;
}

void onShaderCreate(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<KY_SHADER_CREATE_REQUEST>(req);
  PlDevice* device = kyDevice();
  makeOne(device, p.vertexCode, p.vertexSize, p.vertexOut, p.vertexTable, plDeviceCreateVertexShader, "vertex");
  makeOne(device, p.pixelCode, p.pixelSize, p.pixelOut, p.pixelTable, plDeviceCreatePixelShader, "pixel");
  // Completion comes last because the caller may read the outputs as soon as the request counts as
  // done.
  kyRenderRequestComplete(req);
}

void onShaderRelease(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<ReleaseParams>(req);
  plRelease(p.vertexShader);
  plRelease(p.pixelShader);
  kyRenderRequestComplete(req);
}

}  // namespace

KY_REQUEST_TICKET kyShaderRequest9(const void* vertexCode, uint32_t vertexSize, const void* pixelCode,
                                   uint32_t pixelSize, PlVertexShader** vertexOut, PlPixelShader** pixelOut,
                                   PlConstantTable** vertexTable, PlConstantTable** pixelTable) {
  // The record keeps its pointers first and its sizes last, unlike the parameter list, so the
  // order here matters.
  const KY_SHADER_CREATE_REQUEST p{vertexCode, pixelCode, vertexOut, pixelOut,
                                   vertexTable, pixelTable, vertexSize, pixelSize};
  return kyRenderRequestT(kKyRequestShaderCreate, p);
}

KY_REQUEST_TICKET kyShaderRequest10(PlVertexShader* vertexShader, PlPixelShader* pixelShader) {
  return kyRenderRequestT(kKyRequestShaderRelease, ReleaseParams{vertexShader, pixelShader});
}

void kyShaderRequestsInstall() {
  kyRenderRequestHandlerSet(kKyRequestShaderCreate, onShaderCreate);
  kyRenderRequestHandlerSet(kKyRequestShaderRelease, onShaderRelease);
}
