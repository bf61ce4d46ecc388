// Render targets: records of colour and depth surfaces the render thread
// draws into, and the registry that lets the device layer release and rebuild
// all of them around a device reset (framework/kyDevice.h).
//
// Every kyRenderTargetSetup registers its record with the parameters it was
// made with; kyRenderTargetDestroy removes it. A reset releases the device
// objects of every registered record and rebuilds them afterwards in place,
// so a record keeps its address and game code keeps its pointer.
//
// Threads: the registry and the records' device objects are touched only
// while the device is owned: on the game thread before the render thread
// starts, during a reset and after the render thread has ended, otherwise on
// the render thread (game code goes through kyRenderTargetCreate and
// kyRenderTargetRelease, render requests 14 and 15).
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "platform/plDevice.h"

constexpr int kKyRenderTargetColors = 4;
// The fifth texture slot holds the depth texture.
constexpr int kKyRenderTargetTextures = 5;
constexpr int kKyRenderTargetDepthTexture = 4;
constexpr int kKyRenderTargetRegistrySize = 1024;
// Depth format argument: no depth-stencil surface.
constexpr int32_t kKyNoDepth = -1;

// Record flags; bits 0 to 3 of the creation flags ask for colour texture i.
enum : uint32_t {
  KY_RT_COLOR_MASK = 0xF,    // bit i: colour texture i was created
  KY_RT_HAS_DEPTH = 0x20,    // the record has a depth slot (asked for, even if creation failed)
  KY_RT_ALLOCATED = 0x8000,  // the framework allocated the record and frees it on destroy
};

struct KY_RENDER_TARGET {
  uint32_t flags;
  int32_t count;  // colour surfaces, 0 to 4
  int32_t width, height;
  float aspect;  // width / height
  PlSurface* surface[kKyRenderTargetColors];  // level 0 of texture i
  PlSurface* depth;
  PlTexture* texture[kKyRenderTargetTextures];
};

// A registry entry: what the record was made with.
struct KY_RENDER_TARGET_ENTRY {
  KY_RENDER_TARGET* record;
  int32_t width, height, count;
  int32_t depthFormat;  // kKyNoDepth for none
  uint32_t creationFlags;
  PlFormat formats[kKyRenderTargetTextures];  // colour formats; unused ones PL_FMT_UNKNOWN
};

// The render-size target the 3D frame is drawn into (made by the render
// thread) and the render-size target of the back-buffer format (made with the
// device and with every reset).
extern KY_RENDER_TARGET kyMainTarget;
extern KY_RENDER_TARGET kyScreenTarget;
// The back buffer and its automatic depth buffer as a record (not registered).
extern KY_RENDER_TARGET kyDefaultTarget;

// --- device owner (see the top) ---

// Makes the record's surfaces: a depth-stencil surface of depthFormat (none
// for kKyNoDepth) and, for each colour i below count whose bit i is set in
// creationFlags, a one-level render-target texture of formats[i] with its
// level-0 surface. A null record is allocated from the framework heap. A
// failed creation leaves its slot empty. A record that is registered already
// gives back its old device objects and keeps one registry entry.
// Returns the record; null (nothing made, debug message) when count is not
// 0 to 4, when the registry is full, or when no record could be allocated.
KY_RENDER_TARGET* kyRenderTargetSetup(KY_RENDER_TARGET* rt, int32_t width, int32_t height, int32_t count,
                                      const PlFormat* formats, int32_t depthFormat, uint32_t creationFlags);
// Removes the record from the registry, releases its device objects, frees a
// framework-allocated record or clears the caller's. Null is ignored.
void kyRenderTargetDestroy(KY_RENDER_TARGET* rt);

// The texture of colour surface index; any index outside 0 to count - 1
// (-1 by convention) names the depth texture.
PlTexture* kyRenderTargetTexture(const KY_RENDER_TARGET* rt, int32_t index);

// Reset support: release the device objects of every registered record
// (records and registry are kept), and rebuild them in registry order with
// the kept parameters.
void kyRenderTargetsReleaseAll();
void kyRenderTargetsRecreate();

// The default record from the device's back buffer and depth buffer, of the
// display size; both are bound. Release gives the surfaces back.
void kyBackBufferTargetInit(int32_t displayWidth, int32_t displayHeight);
void kyBackBufferTargetRelease();

// --- registry inspection and set-up ---

// Forgets every entry (the window set-up clears it before the device exists).
void kyRenderTargetRegistryClear();
int kyRenderTargetRegistryCount();
const KY_RENDER_TARGET_ENTRY* kyRenderTargetRegistryEntry(int index);
// Installs the handlers of render requests 14 and 15.
void kyRenderTargetRequestsInstall();

// --- game thread ---

// kyRenderTargetSetup through render request 14: the colour formats of count
// entries (at most five) are copied. Returns the request's ticket.
KY_REQUEST_TICKET kyRenderTargetCreate(KY_RENDER_TARGET* rt, int32_t width, int32_t height, int32_t count,
                                       const PlFormat* formats, int32_t depthFormat, uint32_t creationFlags);
// kyRenderTargetDestroy through render request 15.
KY_REQUEST_TICKET kyRenderTargetRelease(KY_RENDER_TARGET* rt);
