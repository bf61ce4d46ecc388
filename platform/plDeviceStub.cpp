// Placeholder bodies while the loaders are written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "platform/plImage.h"
#include "platform/plShader.h"

// Answers image loading, shader compiling, byte-buffer and constant-table calls with fixed
// results, without reading an argument or keeping state. Functions returning PlResult give
// kPlErrNotAvailable and leave their output parameters unwritten; the others return null or zero.
// Calls therefore need no particular order, and none depends on an earlier one.
PlResult plImageGetInfo(const void* data, size_t size, PlImageInfo* out, std::string* error) { return kPlErrNotAvailable; }
// Neither out nor info is written, so a caller has to test the result before using them: a pointer
// set to null beforehand is still null afterwards.
PlResult plTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                 PlTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
PlResult plVolumeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                       PlVolumeTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
PlResult plCubeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                     PlCubeTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
// Null here pairs with the zero from plBufferSize, so a copy loop bounded by that size runs no
// iterations.
const void* plBufferPointer(const PlBuffer* b) { return nullptr; }
size_t plBufferSize(const PlBuffer* b) { return {}; }
// The empty braces value-initialize the return type, giving 0. The count does not depend on b,
// which is not dereferenced.
uint32_t plBufferAddRef(PlBuffer* b) { return {}; }
uint32_t plBufferRelease(PlBuffer* b) { return {}; }
// The errors buffer stays unwritten even though the call fails, so a caller that prints it needs
// to have nulled the pointer first. The include handler is not called either.
PlResult plShaderCompile(const char* source, size_t length, const PlShaderMacro* macros, PlShaderInclude* include,
                         const char* entry, const char* profile, uint32_t flags, PlBuffer** code, PlBuffer** errors,
                         PlConstantTable** table) { return kPlErrNotAvailable; }
PlResult plShaderGetConstantTable(const void* code, size_t size, PlConstantTable** out) { return kPlErrNotAvailable; }
uint32_t plConstantTableAddRef(PlConstantTable* t) { return {}; }
uint32_t plConstantTableRelease(PlConstantTable* t) { return {}; }
// A null handle comes back for any name or parent, and passing it on to the setters below just
// yields their error result.
PlConstantHandle plConstantTableGetByName(PlConstantTable* t, PlConstantHandle parent, const char* name) { return nullptr; }
PlConstantHandle plConstantTableGetElement(PlConstantTable* t, PlConstantHandle parent, uint32_t index) { return nullptr; }
// count keeps its incoming value: a caller that passes 1 still reads 1.
PlResult plConstantTableGetDesc(PlConstantTable* t, PlConstantHandle h, PlConstantDesc* out, uint32_t* count) { return kPlErrNotAvailable; }
// The device is not touched, so shader constant registers keep their earlier values.
PlResult plConstantTableSetInt(PlConstantTable* t, PlDevice* d, PlConstantHandle h, int32_t v) { return kPlErrNotAvailable; }
PlResult plConstantTableSetIntArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const int32_t* v,
                                    uint32_t count) { return kPlErrNotAvailable; }
PlResult plConstantTableSetBool(PlConstantTable* t, PlDevice* d, PlConstantHandle h, bool v) { return kPlErrNotAvailable; }
PlResult plConstantTableSetFloat(PlConstantTable* t, PlDevice* d, PlConstantHandle h, float v) { return kPlErrNotAvailable; }
PlResult plConstantTableSetFloatArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v,
                                      uint32_t count) { return kPlErrNotAvailable; }
PlResult plConstantTableSetVector(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v4) { return kPlErrNotAvailable; }
PlResult plConstantTableSetVectorArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v4,
                                       uint32_t count) { return kPlErrNotAvailable; }
PlResult plConstantTableSetMatrix(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* m16) { return kPlErrNotAvailable; }
// A count of 0 gives the same error as any other.
PlResult plConstantTableSetMatrixArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* m16,
                                       uint32_t count) { return kPlErrNotAvailable; }
