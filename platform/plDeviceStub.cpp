// Placeholder bodies so the interface links while the backend is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "platform/plDevice.h"
#include "platform/plImage.h"
#include "platform/plShader.h"
#include "platform/plDeviceRecord.h"

uint32_t plAddRef(PlResource* r) { return {}; }
uint32_t plRelease(PlResource* r) { return {}; }
PlResourceType plResourceGetType(const PlResource* r) { return {}; }
uint32_t plResourceHandle(const PlResource* r) { return {}; }
PlResource* plResourceFromHandle(uint32_t handle) { return nullptr; }
uint32_t plAdapterModeCount(uint32_t adapter, PlFormat format) { return {}; }
PlResult plAdapterEnumMode(uint32_t adapter, PlFormat format, uint32_t index, PlDisplayMode* out) { return kPlErrNotAvailable; }
PlResult plDeviceCreate(uint32_t adapter, PlDeviceType type, uint32_t behaviorFlags, PlPresentParams* params,
                        PlDevice** out) { return kPlErrNotAvailable; }
uint32_t plDeviceAddRef(PlDevice* d) { return {}; }
uint32_t plDeviceRelease(PlDevice* d) { return {}; }
PlResult plDeviceGetCaps(PlDevice* d, PlCaps* out) { return kPlErrNotAvailable; }
void plDeviceSetOwnerThread(PlDevice* d, uint32_t threadId) {}
uint32_t plDeviceOwnerThread(PlDevice* d) { return {}; }
PlResult plDeviceTestCooperativeLevel(PlDevice* d) { return kPlErrNotAvailable; }
PlResult plDeviceReset(PlDevice* d, PlPresentParams* params) { return kPlErrNotAvailable; }
PlResult plDevicePresent(PlDevice* d) { return kPlErrNotAvailable; }
PlResult plDeviceBeginScene(PlDevice* d) { return kPlErrNotAvailable; }
PlResult plDeviceEndScene(PlDevice* d) { return kPlErrNotAvailable; }
PlResult plDeviceClear(PlDevice* d, uint32_t rectCount, const PlRect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) { return kPlErrNotAvailable; }
PlResult plDeviceSetRenderState(PlDevice* d, PlRenderState state, uint32_t value) { return kPlErrNotAvailable; }
PlResult plDeviceGetRenderState(PlDevice* d, PlRenderState state, uint32_t* value) { return kPlErrNotAvailable; }
PlResult plDeviceSetSamplerState(PlDevice* d, uint32_t sampler, PlSamplerState state, uint32_t value) { return kPlErrNotAvailable; }
PlResult plDeviceGetSamplerState(PlDevice* d, uint32_t sampler, PlSamplerState state, uint32_t* value) { return kPlErrNotAvailable; }
PlResult plDeviceSetTextureStageState(PlDevice* d, uint32_t stage, PlTextureStageState state, uint32_t value) { return kPlErrNotAvailable; }
PlResult plDeviceGetTextureStageState(PlDevice* d, uint32_t stage, PlTextureStageState state, uint32_t* value) { return kPlErrNotAvailable; }
PlResult plDeviceSetTexture(PlDevice* d, uint32_t sampler, PlBaseTexture* t) { return kPlErrNotAvailable; }
PlResult plDeviceGetTexture(PlDevice* d, uint32_t sampler, PlBaseTexture** out) { return kPlErrNotAvailable; }
PlResult plDeviceSetScissorRect(PlDevice* d, const PlRect* r) { return kPlErrNotAvailable; }
PlResult plDeviceGetScissorRect(PlDevice* d, PlRect* out) { return kPlErrNotAvailable; }
PlResult plDeviceSetViewport(PlDevice* d, const PlViewport* v) { return kPlErrNotAvailable; }
PlResult plDeviceGetViewport(PlDevice* d, PlViewport* out) { return kPlErrNotAvailable; }
PlResult plDeviceCreateVertexDecl(PlDevice* d, const PlVertexElement* elements, PlVertexDecl** out) { return kPlErrNotAvailable; }
PlResult plVertexDeclGetElements(PlVertexDecl* decl, PlVertexElement* out, uint32_t* count) { return kPlErrNotAvailable; }
PlResult plDeviceSetVertexDecl(PlDevice* d, PlVertexDecl* decl) { return kPlErrNotAvailable; }
PlResult plDeviceGetVertexDecl(PlDevice* d, PlVertexDecl** out) { return kPlErrNotAvailable; }
PlResult plDeviceSetFVF(PlDevice* d, uint32_t fvf) { return kPlErrNotAvailable; }
PlResult plDeviceGetFVF(PlDevice* d, uint32_t* out) { return kPlErrNotAvailable; }
PlResult plDeviceCreateVertexBuffer(PlDevice* d, uint32_t length, uint32_t usage, uint32_t fvf, PlPool pool,
                                    PlVertexBuffer** out) { return kPlErrNotAvailable; }
PlResult plDeviceCreateIndexBuffer(PlDevice* d, uint32_t length, uint32_t usage, PlFormat format, PlPool pool,
                                   PlIndexBuffer** out) { return kPlErrNotAvailable; }
PlResult plVertexBufferLock(PlVertexBuffer* b, uint32_t offset, uint32_t size, void** data, uint32_t flags) { return kPlErrNotAvailable; }
PlResult plVertexBufferUnlock(PlVertexBuffer* b) { return kPlErrNotAvailable; }
PlResult plVertexBufferGetDesc(PlVertexBuffer* b, PlBufferDesc* out) { return kPlErrNotAvailable; }
PlResult plIndexBufferLock(PlIndexBuffer* b, uint32_t offset, uint32_t size, void** data, uint32_t flags) { return kPlErrNotAvailable; }
PlResult plIndexBufferUnlock(PlIndexBuffer* b) { return kPlErrNotAvailable; }
PlResult plIndexBufferGetDesc(PlIndexBuffer* b, PlBufferDesc* out) { return kPlErrNotAvailable; }
PlResult plDeviceSetStreamSource(PlDevice* d, uint32_t stream, PlVertexBuffer* b, uint32_t offset, uint32_t stride) { return kPlErrNotAvailable; }
PlResult plDeviceGetStreamSource(PlDevice* d, uint32_t stream, PlVertexBuffer** out, uint32_t* offset,
                                 uint32_t* stride) { return kPlErrNotAvailable; }
PlResult plDeviceSetIndices(PlDevice* d, PlIndexBuffer* b) { return kPlErrNotAvailable; }
PlResult plDeviceGetIndices(PlDevice* d, PlIndexBuffer** out) { return kPlErrNotAvailable; }
PlResult plDeviceCreateVertexShader(PlDevice* d, const void* code, size_t size, PlVertexShader** out) { return kPlErrNotAvailable; }
PlResult plDeviceCreatePixelShader(PlDevice* d, const void* code, size_t size, PlPixelShader** out) { return kPlErrNotAvailable; }
PlResult plDeviceSetVertexShader(PlDevice* d, PlVertexShader* s) { return kPlErrNotAvailable; }
PlResult plDeviceGetVertexShader(PlDevice* d, PlVertexShader** out) { return kPlErrNotAvailable; }
PlResult plDeviceSetPixelShader(PlDevice* d, PlPixelShader* s) { return kPlErrNotAvailable; }
PlResult plDeviceGetPixelShader(PlDevice* d, PlPixelShader** out) { return kPlErrNotAvailable; }
PlResult plDeviceSetVertexShaderConstantF(PlDevice* d, uint32_t start, const float* data, uint32_t vec4Count) { return kPlErrNotAvailable; }
PlResult plDeviceSetVertexShaderConstantI(PlDevice* d, uint32_t start, const int32_t* data, uint32_t vec4Count) { return kPlErrNotAvailable; }
PlResult plDeviceSetVertexShaderConstantB(PlDevice* d, uint32_t start, const int32_t* data, uint32_t count) { return kPlErrNotAvailable; }
PlResult plDeviceSetPixelShaderConstantF(PlDevice* d, uint32_t start, const float* data, uint32_t vec4Count) { return kPlErrNotAvailable; }
PlResult plDeviceSetPixelShaderConstantI(PlDevice* d, uint32_t start, const int32_t* data, uint32_t vec4Count) { return kPlErrNotAvailable; }
PlResult plDeviceSetPixelShaderConstantB(PlDevice* d, uint32_t start, const int32_t* data, uint32_t count) { return kPlErrNotAvailable; }
PlResult plDeviceDrawPrimitive(PlDevice* d, PlPrimitiveType type, uint32_t startVertex, uint32_t primCount) { return kPlErrNotAvailable; }
PlResult plDeviceDrawIndexedPrimitive(PlDevice* d, PlPrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t numVertices, uint32_t startIndex, uint32_t primCount) { return kPlErrNotAvailable; }
PlResult plDeviceDrawPrimitiveUP(PlDevice* d, PlPrimitiveType type, uint32_t primCount, const void* vertices,
                                 uint32_t stride) { return kPlErrNotAvailable; }
PlResult plDeviceDrawIndexedPrimitiveUP(PlDevice* d, PlPrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t primCount, const void* indices, PlFormat indexFormat,
                                        const void* vertices, uint32_t stride) { return kPlErrNotAvailable; }
uint32_t plPrimitiveVertexCount(PlPrimitiveType type, uint32_t primCount) { return {}; }
PlResult plDeviceCreateTexture(PlDevice* d, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               PlFormat format, PlPool pool, PlTexture** out) { return kPlErrNotAvailable; }
PlResult plDeviceCreateVolumeTexture(PlDevice* d, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                     uint32_t usage, PlFormat format, PlPool pool, PlVolumeTexture** out) { return kPlErrNotAvailable; }
PlResult plDeviceCreateCubeTexture(PlDevice* d, uint32_t edge, uint32_t levels, uint32_t usage, PlFormat format,
                                   PlPool pool, PlCubeTexture** out) { return kPlErrNotAvailable; }
uint32_t plTextureGetLevelCount(PlBaseTexture* t) { return {}; }
PlResult plTextureGetLevelDesc(PlTexture* t, uint32_t level, PlSurfaceDesc* out) { return kPlErrNotAvailable; }
PlResult plTextureLockRect(PlTexture* t, uint32_t level, PlLockedRect* out, const PlRect* rect, uint32_t flags) { return kPlErrNotAvailable; }
PlResult plTextureUnlockRect(PlTexture* t, uint32_t level) { return kPlErrNotAvailable; }
PlResult plTextureGetSurfaceLevel(PlTexture* t, uint32_t level, PlSurface** out) { return kPlErrNotAvailable; }
PlResult plVolumeTextureGetLevelDesc(PlVolumeTexture* t, uint32_t level, PlVolumeDesc* out) { return kPlErrNotAvailable; }
PlResult plVolumeTextureLockBox(PlVolumeTexture* t, uint32_t level, PlLockedBox* out, const PlBox* box,
                                uint32_t flags) { return kPlErrNotAvailable; }
PlResult plVolumeTextureUnlockBox(PlVolumeTexture* t, uint32_t level) { return kPlErrNotAvailable; }
PlResult plCubeTextureGetLevelDesc(PlCubeTexture* t, uint32_t level, PlSurfaceDesc* out) { return kPlErrNotAvailable; }
PlResult plCubeTextureLockRect(PlCubeTexture* t, PlCubeFace face, uint32_t level, PlLockedRect* out,
                               const PlRect* rect, uint32_t flags) { return kPlErrNotAvailable; }
PlResult plCubeTextureUnlockRect(PlCubeTexture* t, PlCubeFace face, uint32_t level) { return kPlErrNotAvailable; }
PlResult plCubeTextureGetSurface(PlCubeTexture* t, PlCubeFace face, uint32_t level, PlSurface** out) { return kPlErrNotAvailable; }
PlResult plSurfaceGetDesc(PlSurface* s, PlSurfaceDesc* out) { return kPlErrNotAvailable; }
PlResult plDeviceCreateDepthStencilSurface(PlDevice* d, uint32_t width, uint32_t height, PlFormat format,
                                           uint32_t multiSample, uint32_t quality, bool discard, PlSurface** out) { return kPlErrNotAvailable; }
PlResult plDeviceGetBackBuffer(PlDevice* d, PlSurface** out) { return kPlErrNotAvailable; }
PlResult plDeviceSetRenderTarget(PlDevice* d, uint32_t index, PlSurface* s) { return kPlErrNotAvailable; }
PlResult plDeviceGetRenderTarget(PlDevice* d, uint32_t index, PlSurface** out) { return kPlErrNotAvailable; }
PlResult plDeviceSetDepthStencilSurface(PlDevice* d, PlSurface* s) { return kPlErrNotAvailable; }
PlResult plDeviceGetDepthStencilSurface(PlDevice* d, PlSurface** out) { return kPlErrNotAvailable; }
bool plFormatIsCompressed(PlFormat f) { return {}; }
uint32_t plFormatBits(PlFormat f) { return {}; }
uint32_t plFormatRowBytes(PlFormat f, uint32_t width) { return {}; }
uint32_t plFormatRowCount(PlFormat f, uint32_t height) { return {}; }
uint32_t plDeclTypeSize(uint8_t type) { return {}; }
uint32_t plFvfToElements(uint32_t fvf, PlVertexElement* out, uint32_t capacity) { return {}; }
uint32_t plFvfVertexSize(uint32_t fvf) { return {}; }
PlResult plImageGetInfo(const void* data, size_t size, PlImageInfo* out, std::string* error) { return kPlErrNotAvailable; }
PlResult plTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                 PlTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
PlResult plVolumeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                       PlVolumeTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
PlResult plCubeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                     PlCubeTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
const void* plBufferPointer(const PlBuffer* b) { return nullptr; }
size_t plBufferSize(const PlBuffer* b) { return {}; }
uint32_t plBufferAddRef(PlBuffer* b) { return {}; }
uint32_t plBufferRelease(PlBuffer* b) { return {}; }
PlResult plShaderCompile(const char* source, size_t length, const PlShaderMacro* macros, PlShaderInclude* include,
                         const char* entry, const char* profile, uint32_t flags, PlBuffer** code, PlBuffer** errors,
                         PlConstantTable** table) { return kPlErrNotAvailable; }
PlResult plShaderGetConstantTable(const void* code, size_t size, PlConstantTable** out) { return kPlErrNotAvailable; }
uint32_t plConstantTableAddRef(PlConstantTable* t) { return {}; }
uint32_t plConstantTableRelease(PlConstantTable* t) { return {}; }
PlConstantHandle plConstantTableGetByName(PlConstantTable* t, PlConstantHandle parent, const char* name) { return nullptr; }
PlConstantHandle plConstantTableGetElement(PlConstantTable* t, PlConstantHandle parent, uint32_t index) { return nullptr; }
PlResult plConstantTableGetDesc(PlConstantTable* t, PlConstantHandle h, PlConstantDesc* out, uint32_t* count) { return kPlErrNotAvailable; }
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
PlResult plConstantTableSetMatrixArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* m16,
                                       uint32_t count) { return kPlErrNotAvailable; }
PlDeviceRecord& plDeviceRecord(PlDevice* d) { static PlDeviceRecord v{}; return v; }
void plDeviceRecordClear(PlDevice* d) {}
uint32_t plDeviceLiveCount(PlDevice* d, PlResourceType type) { return {}; }
uint32_t plDeviceLiveDefaultPool(PlDevice* d) { return {}; }
uint32_t plResourceRefCount(const PlResource* r) { return {}; }
const uint8_t* plResourceBytes(PlResource* r, uint32_t level, uint32_t face, size_t* size) { return nullptr; }
PlHeadlessConfig& plHeadlessConfig() { static PlHeadlessConfig v{}; return v; }
void plHeadlessConfigReset() {}
void plHeadlessFailNext(PlFailPoint point, uint32_t count, uint32_t after) {}
void plHeadlessSetCompileError(const std::string& text) {}
void plHeadlessClearFailures() {}
void plHeadlessLoseDevice(PlDevice* d) {}
void plHeadlessSetResettable(PlDevice* d) {}
const std::vector<PlCompileRecord>& plHeadlessCompiles() { static const std::vector<PlCompileRecord> v{}; return v; }
void plHeadlessClearCompiles() {}
