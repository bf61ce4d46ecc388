// Shader compiler and constant tables.
//
// No shader compiler exists on this platform. plShaderCompile is a stand-in:
// it records what it was asked (platform/plDeviceRecord.h), reads the
// uniform declarations of the source text, and returns bytecode of our own
// form (platform/plShaderCodeFormat.h) that names the profile, the macros and
// the uniforms with their registers. Device backends accept that bytecode,
// and plShaderGetConstantTable reads the uniforms back from it.
//
// Uniforms the stand-in understands, anywhere in the text or its includes:
//   struct Name { float4 a; float b; ... };
//   uniform <type> name;   uniform <type> name[N];   (also without "uniform"
//   when at file scope and followed by ';')
// with <type> float, float2, float3, float4, float3x3, float4x3, float4x4,
// int, bool, sampler, sampler2D, sampler3D, samplerCUBE or a struct above.
// A uniform whose name appears nowhere else in the text is dropped as the
// real compiler drops unused ones: it keeps its description but gets no
// registers. Registers are given in order of declaration.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/plDevice.h"

struct PlShaderMacro {
  const char* name;  // a {null, null} pair ends an array
  const char* definition;
};

// Include handler: Open gives the text of an included file, Close takes it back.
enum PlIncludeType : uint32_t { PL_INCLUDE_LOCAL = 0, PL_INCLUDE_SYSTEM = 1 };
struct PlShaderInclude {
  virtual PlResult open(PlIncludeType type, const char* fileName, const void* parentData, const void** data,
                        uint32_t* bytes) = 0;
  virtual PlResult close(const void* data) = 0;

 protected:
  ~PlShaderInclude() = default;
};

// A reference-counted byte buffer (compiled code, error text).
struct PlBuffer;
const void* plBufferPointer(const PlBuffer* b);
size_t plBufferSize(const PlBuffer* b);
uint32_t plBufferRelease(PlBuffer* b);

struct PlConstantTable;

// Compiles source (length bytes) for the entry function and profile ("vs_2_0",
// "ps_3_0", ...). code and, when given, table receive new objects on success;
// errors (may be null) receives the error text on failure and warnings, if
// any, otherwise null.
PlResult plShaderCompile(const char* source, size_t length, const PlShaderMacro* macros, PlShaderInclude* include,
                         const char* entry, const char* profile, uint32_t flags, PlBuffer** code, PlBuffer** errors,
                         PlConstantTable** table);

// ---------------------------------------------------------------------------
// Constant tables.
enum PlRegisterSet : uint32_t { PL_RS_SET_BOOL = 0, PL_RS_SET_INT4 = 1, PL_RS_SET_FLOAT4 = 2, PL_RS_SET_SAMPLER = 3 };
enum PlParameterClass : uint32_t {
  PL_PC_SCALAR = 0, PL_PC_VECTOR, PL_PC_MATRIX_ROWS, PL_PC_MATRIX_COLUMNS, PL_PC_OBJECT, PL_PC_STRUCT,
};
enum PlParameterType : uint32_t {
  PL_PT_VOID = 0, PL_PT_BOOL = 1, PL_PT_INT = 2, PL_PT_FLOAT = 3,
  PL_PT_SAMPLER = 10, PL_PT_SAMPLER1D, PL_PT_SAMPLER2D, PL_PT_SAMPLER3D, PL_PT_SAMPLERCUBE,
};

struct PlConstantDesc {
  const char* name;  // valid while the table lives
  PlRegisterSet registerSet;
  uint32_t registerIndex;
  uint32_t registerCount;  // 0: dropped by the compiler
  PlParameterClass parameterClass;
  PlParameterType type;
  uint32_t rows, columns;
  uint32_t elements;  // array length, 1 for a single value
  uint32_t structMembers;
  uint32_t bytes;
};

// A constant, an array element or a struct member of a table; null when absent.
using PlConstantHandle = const struct PlConstantNode*;

// Reads the constants of compiled code (the form plShaderCompile writes).
PlResult plShaderGetConstantTable(const void* code, size_t size, PlConstantTable** out);
uint32_t plConstantTableRelease(PlConstantTable* t);
// parent null: a top-level constant; else a member of the struct parent.
PlConstantHandle plConstantTableGetByName(PlConstantTable* t, PlConstantHandle parent, const char* name);
// Element index of the array parent (a non-array parent has element 0 only).
PlConstantHandle plConstantTableGetElement(PlConstantTable* t, PlConstantHandle parent, uint32_t index);
// Writes up to *count descriptions (one for a plain handle) and sets *count.
PlResult plConstantTableGetDesc(PlConstantTable* t, PlConstantHandle h, PlConstantDesc* out, uint32_t* count);

// Setters write the constant's registers on the device (vertex or pixel side
// from the code the table came from). A value reaches only the registers the
// constant owns; the rest of the data is ignored. Matrices are 16 floats in
// the order the graphics library stores them.
PlResult plConstantTableSetInt(PlConstantTable* t, PlDevice* d, PlConstantHandle h, int32_t v);
PlResult plConstantTableSetBool(PlConstantTable* t, PlDevice* d, PlConstantHandle h, bool v);
PlResult plConstantTableSetFloat(PlConstantTable* t, PlDevice* d, PlConstantHandle h, float v);
PlResult plConstantTableSetFloatArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v,
                                      uint32_t count);
PlResult plConstantTableSetVector(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v4);
PlResult plConstantTableSetVectorArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v4,
                                       uint32_t count);
PlResult plConstantTableSetMatrix(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* m16);
PlResult plConstantTableSetMatrixArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* m16,
                                       uint32_t count);
