// Writes the shader archive ("QXSTDSHADER/SHADER.KYB") the program loads at
// system initialisation: for each permutation, named by its key's 26 digits
// (framework/kyShaderCache.h), a vertex program "<name>.VSH" and a pixel
// program "<name>.PSH" in the original device's bytecode, assembled here.
// The pair places the position through u_ModelViewProjectionMatrix and
// colours it with the vertex colour, or without one a fixed light tan; a
// textured pair multiplies texture stage 0 in, at the first UV set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ShaderArchivePair {
  std::string name{};  // the key's 26 digits
  bool vertexColor = false;
  bool textured = false;
};

// Empty when a program does not assemble.
std::vector<uint8_t> shaderArchiveWrite(const std::vector<ShaderArchivePair>& pairs);
