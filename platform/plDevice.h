// The display device: states, buffers, declarations, shaders, textures,
// render targets, drawing and presentation.
//
// Device objects are opaque, reference-counted records. Every create or get
// call that hands out an object adds a reference the caller gives back with
// plRelease. Records that live in game files keep 32-bit slots for device
// objects; plResourceHandle / plResourceFromHandle convert for those.
//
// Every call on the device or one of its objects must come from the device's
// owning thread (plDeviceSetOwnerThread); a call from another thread is a
// fault the backend reports.
//
// The backend is chosen at build time; the default one is headless and
// records what it is asked to do (platform/plDeviceRecord.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plDeviceEnums.h"

// Object kinds. Only the backend knows their contents; the empty bases give
// the conversions that the original interfaces had (a texture of any kind can
// be bound to a stage, any object can be released).
struct PlResource {
 protected:
  PlResource() = default;
};
struct PlBaseTexture : PlResource {};
struct PlTexture : PlBaseTexture {};
struct PlVolumeTexture : PlBaseTexture {};
struct PlCubeTexture : PlBaseTexture {};
struct PlSurface : PlResource {};
struct PlVertexBuffer : PlResource {};
struct PlIndexBuffer : PlResource {};
struct PlVertexDecl : PlResource {};
struct PlVertexShader : PlResource {};
struct PlPixelShader : PlResource {};
struct PlDevice;

// Adds a reference; returns the new count.
uint32_t plAddRef(PlResource* r);
// Gives back a reference; returns the count left (0: the object is gone once
// the device no longer has it bound). Null is ignored and returns 0.
uint32_t plRelease(PlResource* r);
PlResourceType plResourceGetType(const PlResource* r);
// 32-bit handle of a live object (0 for null). Handles are never reused while
// the object lives; a stale handle resolves to null.
uint32_t plResourceHandle(const PlResource* r);
PlResource* plResourceFromHandle(uint32_t handle);

// ---------------------------------------------------------------------------
// Plain records.
struct PlRect {
  int32_t left, top, right, bottom;
};
struct PlBox {
  uint32_t left, top, right, bottom, front, back;
};
struct PlViewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};
struct PlLockedRect {
  int32_t pitch;  // bytes per row (per row of 4x4 blocks for compressed formats)
  void* bits;
};
struct PlLockedBox {
  int32_t rowPitch;
  int32_t slicePitch;
  void* bits;
};
struct PlSurfaceDesc {
  PlFormat format;
  PlResourceType type;
  uint32_t usage;
  PlPool pool;
  uint32_t multiSampleType;
  uint32_t multiSampleQuality;
  uint32_t width, height;
};
struct PlVolumeDesc {
  PlFormat format;
  PlResourceType type;
  uint32_t usage;
  PlPool pool;
  uint32_t width, height, depth;
};
struct PlBufferDesc {
  PlFormat format;  // index format for index buffers, PL_FMT_UNKNOWN for vertex buffers
  PlResourceType type;
  uint32_t usage;
  PlPool pool;
  uint32_t size;
  uint32_t fvf;  // vertex buffers only
};

// One element of a vertex declaration; an array ends with PL_DECL_END.
struct PlVertexElement {
  uint16_t stream;
  uint16_t offset;
  uint8_t type;  // PlDeclType
  uint8_t method;
  uint8_t usage;  // PlDeclUsage
  uint8_t usageIndex;
};
static_assert(sizeof(PlVertexElement) == 8);
constexpr PlVertexElement PL_DECL_END = {0xFF, 0, PL_DECLTYPE_UNUSED, 0, 0, 0};
constexpr uint32_t kPlMaxVertexElements = 64;  // end marker included
constexpr uint32_t kPlMaxStreams = 16;

struct PlCaps {
  uint32_t deviceType;
  uint32_t vertexShaderVersion;  // plVsVersion(major, minor)
  uint32_t pixelShaderVersion;   // plPsVersion(major, minor)
  uint32_t maxSimultaneousTextures;
  uint32_t maxTextureWidth, maxTextureHeight;
  uint32_t maxVolumeExtent;
  uint32_t maxAnisotropy;
  uint32_t maxStreams;
  uint32_t numSimultaneousRTs;
  uint32_t maxVertexShaderConst;  // float registers
  uint32_t maxPixelShaderConst;
  uint32_t maxPrimitiveCount;
  uint32_t maxVertexIndex;
};

struct PlPresentParams {
  uint32_t backBufferWidth;  // 0 in a windowed device: the window's client size
  uint32_t backBufferHeight;
  PlFormat backBufferFormat;  // PL_FMT_UNKNOWN in a windowed device: the display's
  uint32_t backBufferCount;
  uint32_t multiSampleType;
  uint32_t multiSampleQuality;
  uint32_t swapEffect;
  void* window;  // the window the device presents to (opaque here)
  bool windowed;
  bool enableAutoDepthStencil;
  PlFormat autoDepthStencilFormat;
  uint32_t flags;
  uint32_t refreshRate;
  uint32_t presentationInterval;
};

struct PlDisplayMode {
  uint32_t width, height, refreshRate;
  PlFormat format;
};

// ---------------------------------------------------------------------------
// Adapters and device life.
// Adapters present; adapter numbers run from 0 to the count - 1.
uint32_t plAdapterCount();
uint32_t plAdapterModeCount(uint32_t adapter, PlFormat format);
PlResult plAdapterEnumMode(uint32_t adapter, PlFormat format, uint32_t index, PlDisplayMode* out);

// Creates the device; fills in the back-buffer size and format a windowed
// device takes from the window. The calling thread becomes the owner.
PlResult plDeviceCreate(uint32_t adapter, PlDeviceType type, uint32_t behaviorFlags, PlPresentParams* params,
                        PlDevice** out);
// Gives back a reference; the last one destroys the device. Objects still
// alive then are reported as leaks and outlive it (releasing them later is safe).
uint32_t plDeviceRelease(PlDevice* d);
PlResult plDeviceGetCaps(PlDevice* d, PlCaps* out);

// The thread allowed to call the device (plCurrentThreadId numbering). The
// game thread owns it until the render thread starts, while it resets the
// device under the device lock, and after the render thread ends.
void plDeviceSetOwnerThread(PlDevice* d, uint32_t threadId);
uint32_t plDeviceOwnerThread(PlDevice* d);

// kPlOk, kPlErrDeviceLost (lost, cannot be reset yet) or kPlErrDeviceNotReset.
PlResult plDeviceTestCooperativeLevel(PlDevice* d);
// Resets to the parameters; every default-pool object must have been released
// first (kPlErrInvalidCall otherwise). All states return to their defaults.
PlResult plDeviceReset(PlDevice* d, PlPresentParams* params);
PlResult plDevicePresent(PlDevice* d);
PlResult plDeviceBeginScene(PlDevice* d);
PlResult plDeviceEndScene(PlDevice* d);
// Clears rectangles (count 0 and null rects: the whole viewport) of the
// current targets. colour is 0xAARRGGBB.
PlResult plDeviceClear(PlDevice* d, uint32_t rectCount, const PlRect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil);

// ---------------------------------------------------------------------------
// States.
PlResult plDeviceSetRenderState(PlDevice* d, PlRenderState state, uint32_t value);
PlResult plDeviceGetRenderState(PlDevice* d, PlRenderState state, uint32_t* value);
PlResult plDeviceSetSamplerState(PlDevice* d, uint32_t sampler, PlSamplerState state, uint32_t value);
PlResult plDeviceGetSamplerState(PlDevice* d, uint32_t sampler, PlSamplerState state, uint32_t* value);
PlResult plDeviceSetTextureStageState(PlDevice* d, uint32_t stage, PlTextureStageState state, uint32_t value);
// Null unbinds. Get adds a reference to the texture it returns.
PlResult plDeviceSetTexture(PlDevice* d, uint32_t sampler, PlBaseTexture* t);
PlResult plDeviceGetTexture(PlDevice* d, uint32_t sampler, PlBaseTexture** out);
PlResult plDeviceSetScissorRect(PlDevice* d, const PlRect* r);
PlResult plDeviceGetScissorRect(PlDevice* d, PlRect* out);
PlResult plDeviceSetViewport(PlDevice* d, const PlViewport* v);
PlResult plDeviceGetViewport(PlDevice* d, PlViewport* out);

// ---------------------------------------------------------------------------
// Vertex input.
// The elements end with PL_DECL_END.
PlResult plDeviceCreateVertexDecl(PlDevice* d, const PlVertexElement* elements, PlVertexDecl** out);
// Copies up to *count elements (end marker included) and sets *count to the total.
PlResult plVertexDeclGetElements(PlVertexDecl* decl, PlVertexElement* out, uint32_t* count);
// Setting a declaration clears the vertex format and the other way round.
PlResult plDeviceSetVertexDecl(PlDevice* d, PlVertexDecl* decl);
PlResult plDeviceSetFVF(PlDevice* d, uint32_t fvf);

PlResult plDeviceCreateVertexBuffer(PlDevice* d, uint32_t length, uint32_t usage, uint32_t fvf, PlPool pool,
                                    PlVertexBuffer** out);
PlResult plDeviceCreateIndexBuffer(PlDevice* d, uint32_t length, uint32_t usage, PlFormat format, PlPool pool,
                                   PlIndexBuffer** out);
// offset and size 0 lock the whole buffer. flags: PL_LOCK_DISCARD (dynamic
// buffers: the old contents are gone), PL_LOCK_NOOVERWRITE (dynamic buffers:
// the caller promises not to touch data a draw still uses), PL_LOCK_READONLY.
PlResult plVertexBufferLock(PlVertexBuffer* b, uint32_t offset, uint32_t size, void** data, uint32_t flags);
PlResult plVertexBufferUnlock(PlVertexBuffer* b);
PlResult plVertexBufferGetDesc(PlVertexBuffer* b, PlBufferDesc* out);
PlResult plIndexBufferLock(PlIndexBuffer* b, uint32_t offset, uint32_t size, void** data, uint32_t flags);
PlResult plIndexBufferUnlock(PlIndexBuffer* b);

// Null unbinds the stream.
PlResult plDeviceSetStreamSource(PlDevice* d, uint32_t stream, PlVertexBuffer* b, uint32_t offset, uint32_t stride);
PlResult plDeviceSetIndices(PlDevice* d, PlIndexBuffer* b);

// ---------------------------------------------------------------------------
// Shaders. Bytecode comes from the shader compiler (platform/plShader.h) or
// from precompiled files of the same form.
PlResult plDeviceCreateVertexShader(PlDevice* d, const void* code, size_t size, PlVertexShader** out);
PlResult plDeviceCreatePixelShader(PlDevice* d, const void* code, size_t size, PlPixelShader** out);
// Null selects none.
PlResult plDeviceSetVertexShader(PlDevice* d, PlVertexShader* s);
PlResult plDeviceGetVertexShader(PlDevice* d, PlVertexShader** out);
PlResult plDeviceSetPixelShader(PlDevice* d, PlPixelShader* s);
// Constant registers: float4 vectors, int4 vectors, bools.
PlResult plDeviceSetVertexShaderConstantF(PlDevice* d, uint32_t start, const float* data, uint32_t vec4Count);
PlResult plDeviceSetVertexShaderConstantI(PlDevice* d, uint32_t start, const int32_t* data, uint32_t vec4Count);
PlResult plDeviceSetVertexShaderConstantB(PlDevice* d, uint32_t start, const int32_t* data, uint32_t count);
PlResult plDeviceSetPixelShaderConstantF(PlDevice* d, uint32_t start, const float* data, uint32_t vec4Count);
PlResult plDeviceSetPixelShaderConstantI(PlDevice* d, uint32_t start, const int32_t* data, uint32_t vec4Count);
PlResult plDeviceSetPixelShaderConstantB(PlDevice* d, uint32_t start, const int32_t* data, uint32_t count);

// ---------------------------------------------------------------------------
// Drawing.
PlResult plDeviceDrawPrimitive(PlDevice* d, PlPrimitiveType type, uint32_t startVertex, uint32_t primCount);
PlResult plDeviceDrawIndexedPrimitive(PlDevice* d, PlPrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t numVertices, uint32_t startIndex, uint32_t primCount);
// Draws from caller memory through stream 0; afterwards stream 0 is unbound.
PlResult plDeviceDrawPrimitiveUP(PlDevice* d, PlPrimitiveType type, uint32_t primCount, const void* vertices,
                                 uint32_t stride);
// Vertices a draw of primCount primitives of the type consumes.
uint32_t plPrimitiveVertexCount(PlPrimitiveType type, uint32_t primCount);

// ---------------------------------------------------------------------------
// Textures. levels 0 asks for the whole chain down to 1x1.
PlResult plDeviceCreateTexture(PlDevice* d, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               PlFormat format, PlPool pool, PlTexture** out);
PlResult plDeviceCreateVolumeTexture(PlDevice* d, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                     uint32_t usage, PlFormat format, PlPool pool, PlVolumeTexture** out);
PlResult plDeviceCreateCubeTexture(PlDevice* d, uint32_t edge, uint32_t levels, uint32_t usage, PlFormat format,
                                   PlPool pool, PlCubeTexture** out);
uint32_t plTextureGetLevelCount(PlBaseTexture* t);

PlResult plTextureGetLevelDesc(PlTexture* t, uint32_t level, PlSurfaceDesc* out);
// rect null locks the whole level; compressed formats lock whole 4x4 blocks.
PlResult plTextureLockRect(PlTexture* t, uint32_t level, PlLockedRect* out, const PlRect* rect, uint32_t flags);
PlResult plTextureUnlockRect(PlTexture* t, uint32_t level);
PlResult plTextureGetSurfaceLevel(PlTexture* t, uint32_t level, PlSurface** out);

PlResult plVolumeTextureGetLevelDesc(PlVolumeTexture* t, uint32_t level, PlVolumeDesc* out);
PlResult plVolumeTextureLockBox(PlVolumeTexture* t, uint32_t level, PlLockedBox* out, const PlBox* box,
                                uint32_t flags);
PlResult plVolumeTextureUnlockBox(PlVolumeTexture* t, uint32_t level);

PlResult plCubeTextureGetLevelDesc(PlCubeTexture* t, uint32_t level, PlSurfaceDesc* out);
PlResult plCubeTextureLockRect(PlCubeTexture* t, PlCubeFace face, uint32_t level, PlLockedRect* out,
                               const PlRect* rect, uint32_t flags);
PlResult plCubeTextureUnlockRect(PlCubeTexture* t, PlCubeFace face, uint32_t level);
PlResult plCubeTextureGetSurface(PlCubeTexture* t, PlCubeFace face, uint32_t level, PlSurface** out);

// ---------------------------------------------------------------------------
// Surfaces and render targets.
PlResult plSurfaceGetDesc(PlSurface* s, PlSurfaceDesc* out);
PlResult plDeviceCreateDepthStencilSurface(PlDevice* d, uint32_t width, uint32_t height, PlFormat format,
                                           uint32_t multiSample, uint32_t quality, bool discard, PlSurface** out);
// The back buffer (with a reference).
PlResult plDeviceGetBackBuffer(PlDevice* d, PlSurface** out);
// Target 0 cannot be null. Setting target 0 resets the viewport and scissor
// rectangle to its size.
PlResult plDeviceSetRenderTarget(PlDevice* d, uint32_t index, PlSurface* s);
PlResult plDeviceGetRenderTarget(PlDevice* d, uint32_t index, PlSurface** out);
PlResult plDeviceSetDepthStencilSurface(PlDevice* d, PlSurface* s);
PlResult plDeviceGetDepthStencilSurface(PlDevice* d, PlSurface** out);

// ---------------------------------------------------------------------------
// Format helpers.
bool plFormatIsCompressed(PlFormat f);
// Bits per texel (compressed: per texel of a 4x4 block, 4 or 8); 0 for unknown formats.
uint32_t plFormatBits(PlFormat f);
// Bytes of one row of texels (of 4x4 blocks when compressed) of the width.
uint32_t plFormatRowBytes(PlFormat f, uint32_t width);
// Rows of texels (of blocks when compressed) in the height.
uint32_t plFormatRowCount(PlFormat f, uint32_t height);
// Size in bytes of one element of a declaration type (0 for PL_DECLTYPE_UNUSED).
uint32_t plDeclTypeSize(uint8_t type);
// Elements (end marker included) of a vertex format; the size of its vertex.
uint32_t plFvfToElements(uint32_t fvf, PlVertexElement* out, uint32_t capacity);
uint32_t plFvfVertexSize(uint32_t fvf);
