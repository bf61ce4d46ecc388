// Shader code as the device and the shader cache take it: bytecode read and
// translated (or the compiler stand-in's own form read), its constant table
// opened and every constant, element and member looked up and written to
// the device, and vertex and pixel shaders made from it.
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"
#include "platform/plShader.h"
#include "platform/plShaderBytecode.h"

namespace {

float gValues[4 * 512];

void setAll(PlConstantTable* table, PlDevice* d, PlConstantHandle h, int depth) {
  if (!h || depth > 4) return;
  PlConstantDesc desc{};
  uint32_t count = 1;
  if (plFailed(plConstantTableGetDesc(table, h, &desc, &count))) return;
  plConstantTableSetVectorArray(table, d, h, gValues, 512);
  plConstantTableSetMatrix(table, d, h, gValues);
  plConstantTableSetInt(table, d, h, 7);
  plConstantTableSetBool(table, d, h, true);
  for (uint32_t e = 0; e < desc.elements && e < 8; ++e) setAll(table, d, plConstantTableGetElement(table, h, e), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  PlDevice* device = fuzzDeviceStart();
  FuzzInput input;
  const std::vector<uint8_t> code(data, data + size);
  std::string error;
  std::vector<std::string> names, memberNames;
  if (plShaderIsBytecode(code.data(), code.size())) {
    PlShaderBytecode bc;
    if (!plShaderBytecodeRead(code.data(), code.size(), &bc, &error)) return 0;
    names = bc.constants.constantNames;
    memberNames = bc.constants.memberNames;
  } else {
    PlShaderCodeView view;
    if (!plShaderCodeRead(code.data(), code.size(), &view, &error)) return 0;
    names = view.constantNames;
    memberNames = view.memberNames;
  }
  PlConstantTable* table = nullptr;
  if (plSucceeded(plShaderGetConstantTable(code.data(), code.size(), &table)) && table) {
    for (const std::string& n : names) {
      PlConstantHandle h = plConstantTableGetByName(table, nullptr, n.c_str());
      setAll(table, device, h, 0);
      for (const std::string& m : memberNames) setAll(table, device, plConstantTableGetByName(table, h, m.c_str()), 1);
    }
    plConstantTableRelease(table);
  }
  plHeadlessClearCompiles();
  PlVertexShader* vs = nullptr;
  if (plSucceeded(plDeviceCreateVertexShader(device, code.data(), code.size(), &vs))) plRelease(vs);
  PlPixelShader* ps = nullptr;
  if (plSucceeded(plDeviceCreatePixelShader(device, code.data(), code.size(), &ps))) plRelease(ps);
  return 0;
}
