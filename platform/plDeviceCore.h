// The device core shared by the backends: the object records, the state the
// device holds and the table through which a drawing backend is told what
// happens. The core (plDeviceHeadless.cpp) validates every call, keeps every
// object's bytes and every state, and records for tests; a backend chosen
// when the device is created (none: the headless device; OpenGL for a window
// that has it) turns draws, clears and presents into pixels from that state.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"
#include "platform/plOwnerGate.h"
#include "platform/plShaderBytecode.h"

struct PlDeviceBackend;

struct HlDevice;

// The first member of every object record (records are standard-layout, so
// a PlResource pointer and a pointer to this header share an address).
struct HlCommon {
  PlResourceType type;
  uint32_t refs;   // public references
  uint32_t binds;  // the device's own holds: bindings, the swap chain
  uint32_t handle;
  HlDevice* dev;  // null once the device is gone
  PlPool pool;
  uint32_t usage;
  bool deviceOwned;  // back buffer and automatic depth buffer: not counted as created
};

struct HlSurface;

struct HlImage {
  PlFormat format;
  uint32_t width, height, depth;
  uint32_t levels, faces;
  std::vector<std::vector<uint8_t>> data;  // face * levels + level; filled on first use
  std::vector<uint8_t> locked;
  std::vector<HlSurface*> surfaces;  // cached level surfaces
};

struct HlTexture : PlTexture {
  HlCommon c;
  HlImage img;
};
struct HlVolume : PlVolumeTexture {
  HlCommon c;
  HlImage img;
};
struct HlCube : PlCubeTexture {
  HlCommon c;
  HlImage img;
};
struct HlSurface : PlSurface {
  HlCommon c;
  HlCommon* parent;  // texture the surface is a level of, or null
  uint32_t level, face;
  PlFormat format;
  uint32_t width, height;
  uint32_t msType, msQuality;
};
struct HlBufferData {
  std::vector<uint8_t> bytes;
  uint32_t fvf;
  PlFormat format;
  uint32_t lockCount;
  uint32_t lockOffset, lockSize, lockFlags;  // of the open lock
};
struct HlVB : PlVertexBuffer {
  HlCommon c;
  HlBufferData b;
};
struct HlIB : PlIndexBuffer {
  HlCommon c;
  HlBufferData b;
};
struct HlDecl : PlVertexDecl {
  HlCommon c;
  std::vector<PlVertexElement> elems;  // end marker excluded
};
struct HlVS : PlVertexShader {
  HlCommon c;
  PlShaderInfo info;
  std::shared_ptr<const PlShaderBytecode> bytecode;  // null for the compiler stand-in's code
};
struct HlPS : PlPixelShader {
  HlCommon c;
  PlShaderInfo info;
  std::shared_ptr<const PlShaderBytecode> bytecode;
};

static_assert(std::is_standard_layout_v<HlTexture> && std::is_standard_layout_v<HlVolume> &&
              std::is_standard_layout_v<HlCube> && std::is_standard_layout_v<HlSurface> &&
              std::is_standard_layout_v<HlVB> && std::is_standard_layout_v<HlIB> &&
              std::is_standard_layout_v<HlDecl> && std::is_standard_layout_v<HlVS> && std::is_standard_layout_v<HlPS>);

constexpr uint32_t kVsConsts = 256, kPsConsts = 224, kIntConsts = 16, kBoolConsts = 16;

struct HlDevice {
  // Every call passes it: the owner without a locked instruction while no
  // other thread is in (platform/plOwnerGate.h).
  PlOwnerGate gate;
  uint32_t refs = 1;
  std::atomic<uint32_t> owner{0};
  bool checkThreads = true;  // as created; the owner passes the gate only with it
  bool recording = true;  // draws, clears and locks are stored (off: only counted)
  uint32_t recordLimit = kPlRecordLimit;  // entries kept per record list
  PlCaps caps{};
  PlPresentParams params{};
  PlDeviceRecord rec;
  std::unordered_set<HlCommon*> objects;
  HlSurface* backBuffer = nullptr;
  HlSurface* autoDepth = nullptr;
  HlCommon* texture[kPlMaxSamplers] = {};
  HlCommon* stream[kPlMaxStreams] = {};
  HlCommon* indices = nullptr;
  HlCommon* decl = nullptr;
  HlCommon* vs = nullptr;
  HlCommon* ps = nullptr;
  HlCommon* rt[4] = {};
  HlCommon* depth = nullptr;
  float vsF[kVsConsts][4] = {};
  bool vsFSet[kVsConsts] = {};
  float psF[kPsConsts][4] = {};
  bool psFSet[kPsConsts] = {};
  int32_t vsI[kIntConsts][4] = {}, psI[kIntConsts][4] = {};
  int32_t vsB[kBoolConsts] = {}, psB[kBoolConsts] = {};
  bool inScene = false;
  int lostState = 0;  // 0 fine, 1 lost, 2 lost and ready for a reset
  PlDeviceBackend* backend = nullptr;  // draws the pixels; null for the headless device
};


// Whether a call on this thread keeps the owner out of the gate while it
// runs: the thread is not the owner, an owner is set and the thread check is
// on (only then may the owner pass without the lock).
bool hlKeepsOwnerOut(const HlDevice* d);

// One draw as the backend receives it: the primitive and counts; up and
// upStride give stream 0 from caller memory, upIndices the caller's indices.
struct PlBackendDraw {
  PlPrimitiveType type;
  uint32_t primCount;
  uint32_t vertexCount;  // plPrimitiveVertexCount
  bool indexed;
  uint32_t startVertex;  // non-indexed
  int32_t baseVertex;    // indexed
  uint32_t minIndex, numVertices, startIndex;
  const uint8_t* up;  // null: the bound streams
  uint32_t upStride;
  size_t upBytes;
  const uint8_t* upIndices;  // null: the bound index buffer
  uint32_t upIndexBytes;     // 2 or 4
};

// The drawing side. Calls come under the device's lock on the calling thread.
struct PlDeviceBackend {
  virtual ~PlDeviceBackend() = default;
  // The object's record is about to be deleted.
  virtual void objectGone(HlCommon* c) = 0;
  // A lock of a buffer or of a texture level ended (READONLY locks excluded).
  virtual void bufferWritten(HlCommon* c, uint32_t offset, uint32_t size, uint32_t flags) = 0;
  virtual void imageWritten(HlCommon* c, uint32_t face, uint32_t level) = 0;
  virtual PlResult draw(HlDevice* d, const PlBackendDraw& draw) = 0;
  virtual void clear(HlDevice* d, uint32_t rectCount, const PlRect* rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil) = 0;
  // Shows the back buffer; kPlOk, or an error the caller gets.
  virtual PlResult present(HlDevice* d) = 0;
  // The device was reset to d->params; every state is back to its default.
  virtual void reset(HlDevice* d) = 0;
  // plDeviceSetOwnerThread from the calling thread.
  virtual void ownerChanged(HlDevice* d, uint32_t newOwner) = 0;
  // Lets go of everything it made with the driver, its context last; called
  // once, just before the backend is deleted (a destructor could not be cut
  // short if the display went away meanwhile).
  virtual void release() = 0;
};

// The OpenGL backend for the window (a PlWindowHandle in the parameters), or
// null when the window has no OpenGL or no usable context can be made. Fills
// in a windowed device's back-buffer size from the window.
PlDeviceBackend* plDeviceGlCreate(PlPresentParams* params, PlCaps* caps);
