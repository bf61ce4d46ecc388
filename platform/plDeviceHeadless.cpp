// Headless device: keeps every state, every buffer's and texture's bytes and a
// record of what was drawn, and draws no pixels. It is the default backend;
// tests read its record through platform/plDeviceRecord.h.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDevice.h"
#include "platform/plDisplayLoss.h"
#include "platform/plDeviceRecord.h"
#include "platform/plDeviceCore.h"
#include "platform/plDevice_local.h"
#include "platform/plShaderBytecode.h"
#include "platform/plShaderCodeFormat.h"
#include "platform/plThread.h"

namespace {

// ---------------------------------------------------------------------------
// Configuration and failure switches.
std::mutex gConfigLock;

// Builds the configuration the headless adapter starts with and returns to on a reset: zeroed caps
// with the fields below filled in, and three 60 Hz modes that share one pixel format. With that
// mode list plAdapterModeCount answers 3 for PL_FMT_X8R8G8B8 and 0 for any other format. The
// deviceType given here is replaced in plDeviceCreate by the type the caller asks for.
PlHeadlessConfig makeDefaultConfig() {
  PlHeadlessConfig c;
  c.caps = PlCaps{};
  c.caps.deviceType = PL_DEVTYPE_HAL;
  c.caps.vertexShaderVersion = plVsVersion(3, 0);
  c.caps.pixelShaderVersion = plPsVersion(3, 0);
  c.caps.maxSimultaneousTextures = 8;
  c.caps.maxTextureWidth = c.caps.maxTextureHeight = 8192;
  c.caps.maxVolumeExtent = 2048;
  c.caps.maxAnisotropy = 16;
  c.caps.maxStreams = kPlMaxStreams;
  c.caps.numSimultaneousRTs = 4;
  c.caps.maxVertexShaderConst = kVsConsts;
  c.caps.maxPixelShaderConst = kPsConsts;
  c.caps.maxPrimitiveCount = 0xFFFFF;
  c.caps.maxVertexIndex = 0xFFFFFF;
  c.modes = {{640, 480, 60, PL_FMT_X8R8G8B8}, {1280, 720, 60, PL_FMT_X8R8G8B8}, {1920, 1080, 60, PL_FMT_X8R8G8B8}};
  return c;
}

// A device copies its caps, thread check, recording switch and record limit from here when it is
// created, so changing those later affects new devices alone. The refresh rate is different:
// waitForRetrace reads it again on each present that reaches it.
PlHeadlessConfig gConfig = makeDefaultConfig();

// One failure switch per fail point. The first `after` hits pass, the next `count` hits fail, and
// then the point works again. With after = 2 and count = 1, the first two calls succeed, the third
// fails and the fourth succeeds.
struct FailSwitch {
  uint32_t after = 0, count = 0;
};
// Read and changed under gConfigLock, since a test may arm a switch while another thread is
// creating or locking objects.
FailSwitch gFail[PL_FAIL_POINT_COUNT];
std::string gCompileError = "injected compile failure";
std::vector<PlCompileRecord> gCompiles;
// One entry per plDeviceCreate call, refused or not, appended by recordCreate under gConfigLock.
// These belong to the process and not to a device, because a refused creation has no device to
// keep them.
std::vector<PlCreateAttempt> gCreateAttempts;

// ---------------------------------------------------------------------------
// Objects.
HlCommon* com(const PlResource* r) {
  // Null passes through as null, so the public calls can convert first and test the header
  // afterwards. The const is cast away so that read-only inspection and the changing calls share
  // this one conversion.
  return r ? reinterpret_cast<HlCommon*>(const_cast<PlResource*>(r)) : nullptr;
}

// Appends to a record list, first dropping its oldest quarter when it is
// full, so the list stays within the limit at an amortised constant cost.
template <typename T>
void appendBounded(std::vector<T>& list, T&& entry, uint32_t limit, uint64_t& dropped) {
  // With a limit of 0 nothing is kept, but the entry still counts as dropped. Leaving early also
  // means the limit is at least 1 in the arithmetic below.
  if (limit == 0) {
    ++dropped;
    return;
  }
  if (list.size() >= limit) {
    // The excess over the limit goes too, in case the limit is smaller than the list already is.
    // With limit 100 and 100 entries, 0 + 25 are dropped and 75 stay; with limit 40 and 100
    // entries, 60 + 10 go and 30 stay. The max keeps at least one entry going for limits of 1 to
    // 3, where the quarter rounds to 0.
    size_t drop = list.size() - limit + std::max<size_t>(1, limit / 4);
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
    dropped += drop;
  }
  list.push_back(std::move(entry));
}

}  // namespace

// True when the calling thread is not the owner, an owner is set and the thread check is on. These
// are the conditions under which the owner may be passing the gate without the lock, so a lock
// holder has to keep it out explicitly.
bool hlKeepsOwnerOut(const HlDevice* d) {
  const uint32_t owner = d->owner.load(std::memory_order_acquire);
  return d->checkThreads && owner != 0 && owner != plCurrentThreadId();
}

namespace {

// Every device call passes here, through the device's gate: the owner's
// calls without a locked instruction while no other thread is in; the rest
// take the lock and keep the owner out while they run. A test or tool may
// switch recording, clear the record or lose the device from another thread
// while the owner draws, and those controls touch the state the owner's
// calls read. A call from a thread that is not the owner (while an owner is
// set and the thread check is on) is a fault, reported.
struct Guard {
  HlDevice* d;
  // Exactly one way in is taken, and the destructor must leave by the same one: `passed` means the
  // owner entered without the lock, otherwise the lock is held and `armed` carries what gate.lock
  // answered back to gate.unlock.
  bool passed = false;
  bool armed = false;
  Guard(HlDevice* dev, const char* call) : d(dev) {
    const uint32_t owner = d->owner.load(std::memory_order_acquire);
    // The thread id is read once and handed on to enter, so the decision and the violation record
    // speak of the same caller and the same owner.
    const uint32_t me = plCurrentThreadId();
    // The gate lets the owner pass only while the thread check is on.
    if (owner == me && d->gate.ownerEnter()) {
      passed = true;
      return;
    }
    enter(call, owner, me);
  }
  // The path with the lock, kept out of line so that the constructor stays small for the owner's
  // calls. A non-owner's call is reported but still runs: the fault is recorded and the caller
  // goes on as usual once it holds the lock.
  __attribute__((noinline)) void enter(const char* call, uint32_t owner, uint32_t me) {
    const bool stray = d->checkThreads && owner != 0 && owner != me;
    armed = d->gate.lock(stray);
    if (!stray) return;
    // Written after the lock is taken, because the violation list is shared with the threads that
    // inspect or clear the record.
    appendBounded(d->rec.violations, PlThreadViolation{call, me, owner}, d->recordLimit, d->rec.droppedViolations);
    char buf[160];
    std::snprintf(buf, sizeof buf, "device: %s called on thread %u; the device belongs to thread %u\n", call, me,
                  owner);
    plDebugOutput(buf);
  }
  ~Guard() {
    if (passed)
      d->gate.ownerLeave();
    else
      d->gate.unlock(armed);
  }
  // A copy would leave the gate a second time when it is destroyed, so copying is ruled out.
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

// A control or an inspection from any thread: the lock, with the owner kept
// out while it runs.
struct ControlGuard : PlOwnerGate::Hold {
  // Unlike Guard, this records no violation when it runs on a thread that is not the owner, so
  // tests and tools can use the controls from their own thread.
  explicit ControlGuard(HlDevice* d) : PlOwnerGate::Hold(d->gate, hlKeepsOwnerOut(d)) {}
};

// Declared ahead because the two call each other: maybeDestroy ends in destroy, and destroying a
// surface may in turn let go of its texture through maybeDestroy.
void destroy(HlCommon* c);

// A drawing backend's driver asks the display about the window from inside
// any call (a draw after a present, a clear, a flush): each call runs
// through plDisplayCall, so that a display that goes away cuts it short and
// the caller (the render thread's pass, holding the device's lock) goes on.
// Once the display is lost the backend is not called again. False when the
// call did not run or was cut short.
template <class Fn>
bool backendCall(HlDevice* d, Fn&& fn) {
  // A null device or a device without a backend answers false before anything runs. Callers that
  // need a result capture a variable with a default set beforehand; when the call is cut short
  // that default may be what remains, as with kPlOk in recordDraw.
  return d && d->backend && plDisplayRun(fn);
}

// An object lives while it has either a caller's reference or a device binding. Releasing the last
// reference of a bound texture therefore leaves it usable by draws, and it goes when its slot is
// changed. Whoever lowers one of the two counts calls this afterwards and must not touch the
// object again.
void maybeDestroy(HlCommon* c) {
  if (c && c->refs == 0 && c->binds == 0) destroy(c);
}

void bindSlot(HlCommon*& slot, HlCommon* n) {
  // The new object is counted before the old one is let go. When the same object is bound again,
  // its count goes from 1 to 2 and back to 1; in the other order it would reach 0 and an object
  // without references would be destroyed while being bound.
  if (n) ++n->binds;
  HlCommon* old = slot;
  // The slot is updated before the old object can be destroyed, so the slot does not point at a
  // deleted object while destroy runs.
  slot = n;
  if (old) {
    --old->binds;
    maybeDestroy(old);
  }
}

// An unchecked cast: the caller must have established the type, from c->type or from the typed
// pointer of the public call.
template <class T>
T* as(HlCommon* c) {
  return reinterpret_cast<T*>(c);
}

// The image of any of the three texture kinds, or null for every other type. That makes it double
// as the test for "is this a texture", which plDeviceSetTexture and plTextureGetLevelCount rely
// on. A surface answers null too, since its bytes belong to its parent.
HlImage* imageOf(HlCommon* c) {
  switch (c->type) {
    case PL_RTYPE_TEXTURE: return &as<HlTexture>(c)->img;
    case PL_RTYPE_VOLUMETEXTURE: return &as<HlVolume>(c)->img;
    case PL_RTYPE_CUBETEXTURE: return &as<HlCube>(c)->img;
    default: return nullptr;
  }
}

void destroy(HlCommon* c) {
  // The backend hears of it first, while the record and its handle still exist. An object that
  // outlived its device has a null dev, and then this does nothing.
  backendCall(c->dev, [c] { c->dev->backend->objectGone(c); });
  plHandleFree(c->handle);
  if (c->dev) {
    c->dev->objects.erase(c);
    // Surfaces the device made for itself were not counted as created, so they are not counted as
    // destroyed either; the two counters can be compared to find leaks.
    if (!c->deviceOwned) ++c->dev->rec.destroyed[c->type];
  }
  switch (c->type) {
    case PL_RTYPE_SURFACE: {
      HlSurface* s = as<HlSurface>(c);
      if (HlCommon* p = s->parent) {
        HlImage* img = imageOf(p);
        // The parent's table entry must be emptied, or the next levelSurface call for this level
        // would hand out the deleted surface.
        img->surfaces[s->face * img->levels + s->level] = nullptr;
        // Gives back the reference levelSurface took on the texture. If the caller released the
        // texture earlier, this was the last one and the texture is destroyed right after its
        // surface.
        --p->refs;
        delete s;
        maybeDestroy(p);
        return;
      }
      delete s;
      return;
    }
    case PL_RTYPE_TEXTURE: delete as<HlTexture>(c); return;
    case PL_RTYPE_VOLUMETEXTURE: delete as<HlVolume>(c); return;
    case PL_RTYPE_CUBETEXTURE: delete as<HlCube>(c); return;
    case PL_RTYPE_VERTEXBUFFER: delete as<HlVB>(c); return;
    case PL_RTYPE_INDEXBUFFER: delete as<HlIB>(c); return;
    case PL_RTYPE_VERTEXDECL: delete as<HlDecl>(c); return;
    case PL_RTYPE_VERTEXSHADER: delete as<HlVS>(c); return;
    case PL_RTYPE_PIXELSHADER: delete as<HlPS>(c); return;
    default: return;
  }
}

// Creates an object with one reference, which belongs to the caller, and no bindings, then enters
// it in the device's object set. Release, leak counting and the reset check work from that set and
// those counts. T must begin with its HlCommon member `c`.
template <class T>
T* makeObject(HlDevice* d, PlResourceType type, PlPool pool, uint32_t usage, bool deviceOwned = false) {
  T* o = new T();
  o->c = HlCommon{type, 1, 0, 0, d, pool, usage, deviceOwned};
  o->c.handle = plHandleAlloc(o, type);
  d->objects.insert(&o->c);
  if (!deviceOwned) ++d->rec.created[type];
  return o;
}

uint32_t handleOf(const HlCommon* c) { return c ? c->handle : 0; }

// ---------------------------------------------------------------------------
// States.
bool validRenderState(uint32_t s) {
  // The table is filled on the first call from the state list and kept for the life of the
  // process. Numbers between listed states stay false, so a get or set of a number that falls in a
  // gap is refused just like one past the limit.
  static const bool* table = [] {
    static bool t[kPlRenderStateLimit] = {};
#define PL_X(name, num, def) t[num] = true;
    PL_RENDER_STATE_LIST(PL_X)
#undef PL_X
    return t;
  }();
  return s < kPlRenderStateLimit && table[s];
}

// The list expands to one case label per state, so a state added to the list is accepted here
// without further changes.
bool validStageState(uint32_t s) {
  switch (s) {
#define PL_X(name, num, def) case num:
    PL_TEXTURE_STAGE_STATE_LIST(PL_X)
#undef PL_X
    return true;
    default: return false;
  }
}

PlRect fullRect(const HlSurface* s) {
  return PlRect{0, 0, static_cast<int32_t>(s->width), static_cast<int32_t>(s->height)};
}

// The shaders' records in the state mirror, kept while the device records
// (a shader record holds strings: copying it on every set would allocate);
// made again when recording is turned on.
void setShaderMirror(HlDevice* d) {
  if (!d->recording) return;
  auto mirror = [](PlShaderInfo& to, const PlShaderInfo* from) {
    if (!from) {
      // Assigns only if something is left to clear, which keeps repeated sets of a null shader
      // cheap.
      if (to.handle != 0 || !to.entry.empty()) to = PlShaderInfo{};
    } else if (to.handle != from->handle || to.hash != from->hash) {
      to = *from;
    }
  };
  mirror(d->rec.state.vertexShader, d->vs ? &as<HlVS>(d->vs)->info : nullptr);
  mirror(d->rec.state.pixelShader, d->ps ? &as<HlPS>(d->ps)->info : nullptr);
}

// Rebuilds the element list that recordDraw decodes vertices with. A declaration object wins;
// without one the list is derived from the vertex format code, and with neither it stays empty,
// which makes recordDraw refuse the draw. Call it after each change of d->decl or st.fvf.
void declMirror(HlDevice* d) {
  auto& st = d->rec.state;
  st.vertexDecl = handleOf(d->decl);
  st.declElements.clear();
  if (d->decl) {
    st.declElements = as<HlDecl>(d->decl)->elems;
  } else if (st.fvf) {
    PlVertexElement e[24];
    uint32_t n = plFvfToElements(st.fvf, e, 24);
    // The last element written is left off: it is the end marker, and the lists kept by
    // declaration objects hold none either.
    st.declElements.assign(e, e + n - 1);
  }
}

// Empties every binding slot of the device. Objects that lived only through a binding are
// destroyed here. The state mirror is not touched, so a caller that goes on using the device must
// run resetStates afterwards.
void unbindAll(HlDevice* d) {
  for (auto& t : d->texture) bindSlot(t, nullptr);
  for (auto& s : d->stream) bindSlot(s, nullptr);
  bindSlot(d->indices, nullptr);
  bindSlot(d->decl, nullptr);
  bindSlot(d->vs, nullptr);
  bindSlot(d->ps, nullptr);
  for (auto& r : d->rt) bindSlot(r, nullptr);
  bindSlot(d->depth, nullptr);
}

// Puts the device into its starting state, for a new device and after a reset. The swap surfaces
// must exist already, because the back buffer becomes target 0 and sizes the viewport and scissor.
// Bindings, their mirrored handles and the shader constants are all set here; the recorded lists
// and counters are left alone.
void resetStates(HlDevice* d) {
  auto& st = d->rec.state;
  // Zeroed first, since the list assigns only the states it names and the gaps would otherwise
  // keep old values.
  std::memset(st.renderState, 0, sizeof st.renderState);
#define PL_X(name, num, def) st.renderState[num] = def;
  PL_RENDER_STATE_LIST(PL_X)
#undef PL_X
  st.renderState[PL_RS_ZENABLE] = d->params.enableAutoDepthStencil ? 1 : 0;
  for (uint32_t s = 0; s < kPlMaxSamplers; ++s) {
    // Sampler states are numbered from 1, so entry 0 is not reachable through samplerStateAt and
    // is set just to have a defined value in recorded states.
    st.samplerState[s][0] = 0;
#define PL_X(name, num, def) st.samplerState[s][num] = def;
    PL_SAMPLER_STATE_LIST(PL_X)
#undef PL_X
  }
  for (uint32_t s = 0; s < kPlMaxTextureStages; ++s) {
    std::memset(st.stageState[s], 0, sizeof st.stageState[s]);
#define PL_X(name, num, def) st.stageState[s][num] = def;
    PL_TEXTURE_STAGE_STATE_LIST(PL_X)
#undef PL_X
    if (s > 0) {
      st.stageState[s][PL_TSS_COLOROP] = PL_TOP_DISABLE;
      st.stageState[s][PL_TSS_ALPHAOP] = PL_TOP_DISABLE;
    }
    st.stageState[s][PL_TSS_TEXCOORDINDEX] = s;
  }
  // This must come before the bindings below, as it empties target 0 and the depth slot too.
  unbindAll(d);
  bindSlot(d->rt[0], &d->backBuffer->c);
  if (d->autoDepth) bindSlot(d->depth, &d->autoDepth->c);
  st.fvf = 0;
  for (uint32_t i = 0; i < kPlMaxSamplers; ++i) st.texture[i] = 0;
  for (auto& s : st.stream) s = PlStreamBinding{};
  st.indices = 0;
  declMirror(d);
  setShaderMirror(d);
  st.scissor = fullRect(d->backBuffer);
  st.viewport = PlViewport{0, 0, d->backBuffer->width, d->backBuffer->height, 0.0f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) st.renderTarget[i] = handleOf(d->rt[i]);
  st.depthStencil = handleOf(d->depth);
  std::memset(d->vsF, 0, sizeof d->vsF);
  // The "set" flags go with the values: snapshotConstants records only flagged registers, so
  // constants from before a reset do not show up in later draw records.
  std::memset(d->vsFSet, 0, sizeof d->vsFSet);
  std::memset(d->psF, 0, sizeof d->psF);
  std::memset(d->psFSet, 0, sizeof d->psFSet);
  std::memset(d->vsI, 0, sizeof d->vsI);
  std::memset(d->psI, 0, sizeof d->psI);
  std::memset(d->vsB, 0, sizeof d->vsB);
  std::memset(d->psB, 0, sizeof d->psB);
  d->inScene = false;
}

// Makes a surface that has no parent texture, in the default pool. `owned` marks one the device
// keeps for itself, which stays out of the created and destroyed counters.
HlSurface* makeSurface(HlDevice* d, uint32_t w, uint32_t h, PlFormat f, uint32_t usage, bool owned) {
  HlSurface* s = makeObject<HlSurface>(d, PL_RTYPE_SURFACE, PL_POOL_DEFAULT, usage, owned);
  s->parent = nullptr;
  s->level = s->face = 0;
  s->format = f;
  s->width = w;
  s->height = h;
  s->msType = s->msQuality = 0;
  return s;
}

void makeSwapSurfaces(HlDevice* d) {
  PlPresentParams& p = d->params;
  d->backBuffer = makeSurface(d, p.backBufferWidth, p.backBufferHeight, p.backBufferFormat, PL_USAGE_RENDERTARGET, true);
  // The device's hold is a binding and not a reference. A reference would make liveDefaultPool
  // count the back buffer, and every reset would then be refused because of the device's own
  // surface.
  d->backBuffer->c.refs = 0;
  d->backBuffer->c.binds = 1;  // the swap chain's hold
  d->autoDepth = nullptr;
  if (p.enableAutoDepthStencil) {
    d->autoDepth = makeSurface(d, p.backBufferWidth, p.backBufferHeight, p.autoDepthStencilFormat,
                               PL_USAGE_DEPTHSTENCIL, true);
    d->autoDepth->c.refs = 0;
    d->autoDepth->c.binds = 1;
  }
}

// Ends the swap chain's hold. A surface that is still bound or that a caller still references
// survives this, so the slots are emptied before it is called; the two pointers are cleared either
// way.
void dropSwapSurfaces(HlDevice* d) {
  for (HlSurface* s : {d->backBuffer, d->autoDepth}) {
    if (!s) continue;
    --s->c.binds;
    maybeDestroy(&s->c);
  }
  d->backBuffer = d->autoDepth = nullptr;
}

// Fills in what a windowed caller left at zero and checks the result. A full-screen caller gets no
// defaults and must name size and format itself. It may change `p` before it refuses, so the
// callers pass a copy and write it back only after success.
PlResult completeParams(PlPresentParams* p) {
  if (p->windowed) {
    if (p->backBufferWidth == 0) p->backBufferWidth = gConfig.windowWidth;
    if (p->backBufferHeight == 0) p->backBufferHeight = gConfig.windowHeight;
    if (p->backBufferFormat == PL_FMT_UNKNOWN) p->backBufferFormat = gConfig.displayFormat;
  }
  if (p->backBufferWidth == 0 || p->backBufferHeight == 0 || plFormatBits(p->backBufferFormat) == 0)
    return kPlErrInvalidCall;
  if (p->enableAutoDepthStencil && plFormatBits(p->autoDepthStencilFormat) == 0) return kPlErrInvalidCall;
  return kPlOk;
}

// Counts the default-pool objects a caller still references, which is what blocks a reset. Objects
// kept alive by bindings alone do not count, since the reset unbinds them anyway. A level's
// surface inherits its texture's pool, so a held surface counts as well as its texture.
uint32_t liveDefaultPool(HlDevice* d) {
  uint32_t n = 0;
  for (HlCommon* c : d->objects)
    if (c->refs > 0 && c->pool == PL_POOL_DEFAULT) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Textures.
uint32_t fullChain(uint32_t w, uint32_t h, uint32_t dpt) {
  uint32_t m = std::max({w, h, dpt}), n = 1;
  while (m > 1) { m >>= 1; ++n; }
  return n;
}

uint32_t levelDim(uint32_t v, uint32_t level) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, hence the test. An extent that has
  // run out stays at 1: 480 at level 9 shifts to 0 and becomes 1, while 640 at the same level is 1
  // by itself.
  v = level < 32 ? v >> level : 0;
  return v ? v : 1;
}

// The bytes of one level, made on first use and filled with zeros, so levels nobody touches take
// no memory. The entry is face * levels + level: with 10 levels, face 2 level 3 is entry 23. The
// caller must have checked both indices.
std::vector<uint8_t>& levelBytes(HlImage& img, uint32_t face, uint32_t level) {
  auto& v = img.data[face * img.levels + level];
  if (v.empty()) {
    size_t size = size_t(plFormatRowBytes(img.format, levelDim(img.width, level))) *
                  plFormatRowCount(img.format, levelDim(img.height, level)) * levelDim(img.depth, level);
    v.assign(size, 0);
  }
  return v;
}

// The checks shared by the three texture kinds. `levels` goes in and out: 0 asks for the full
// chain and is replaced by its length, while a number above that length is refused.
// Two-dimensional callers pass a depth of 1.
PlResult checkTextureArgs(HlDevice* d, uint32_t w, uint32_t h, uint32_t dpt, uint32_t* levels, uint32_t usage,
                          PlFormat format, PlPool pool, uint32_t maxExtent) {
  if (w == 0 || h == 0 || dpt == 0 || w > maxExtent || h > maxExtent || dpt > maxExtent) return kPlErrInvalidCall;
  uint32_t bits = plFormatBits(format);
  // A format of unknown size, an index format or a depth format cannot be a texture here.
  if (bits == 0 || format == PL_FMT_INDEX16 || format == PL_FMT_INDEX32 || format == PL_FMT_D16 ||
      format == PL_FMT_D16_LOCKABLE || format == PL_FMT_D24S8 || format == PL_FMT_D24X8 || format == PL_FMT_D32)
    return kPlErrInvalidCall;
  // Render targets must be in the default pool, and dynamic textures may not be in the managed
  // one.
  if ((usage & PL_USAGE_RENDERTARGET) && pool != PL_POOL_DEFAULT) return kPlErrInvalidCall;
  if ((usage & PL_USAGE_DYNAMIC) && pool == PL_POOL_MANAGED) return kPlErrInvalidCall;
  if (pool > PL_POOL_SCRATCH) return kPlErrInvalidCall;
  uint32_t full = fullChain(w, h, dpt);
  if (*levels == 0) *levels = full;
  if (*levels > full) return kPlErrInvalidCall;
  // Asked last, so that a call refused for its arguments does not use up an armed failure.
  if (plHeadlessFailHit(PL_FAIL_CREATE_TEXTURE)) return kPlErrOutOfVideoMemory;
  (void)d;
  return kPlOk;
}

// Prepares one entry per face and level in each of the three tables, all indexed by face * levels
// + level. The byte vectors stay empty until levelBytes needs them, and the tables keep this size
// for the life of the image.
void initImage(HlImage& img, uint32_t w, uint32_t h, uint32_t dpt, uint32_t levels, uint32_t faces, PlFormat f) {
  img.format = f;
  img.width = w;
  img.height = h;
  img.depth = dpt;
  img.levels = levels;
  img.faces = faces;
  img.data.resize(size_t(levels) * faces);
  img.locked.assign(size_t(levels) * faces, 0);
  img.surfaces.assign(size_t(levels) * faces, nullptr);
}

// Locks one level of one face and gives a pointer to the first byte of the box, or of the level
// when the box is null. The pitches describe the whole level even when a box is given, because the
// pointer goes straight into the stored bytes. Every check comes before `locked` is set, so a
// refused lock leaves nothing to unlock.
PlResult lockLevel(HlCommon* c, uint32_t face, uint32_t level, const PlBox* box, int32_t* rowPitch,
                   int32_t* slicePitch, void** bits) {
  HlImage& img = *imageOf(c);
  if (level >= img.levels || face >= img.faces) return kPlErrInvalidCall;
  uint8_t& locked = img.locked[face * img.levels + level];
  // A level takes one lock at a time; a second is refused until unlockLevel. Other levels and
  // faces have flags of their own.
  if (locked) return kPlErrInvalidCall;
  if (plHeadlessFailHit(PL_FAIL_LOCK)) return kPlErrInvalidCall;
  uint32_t w = levelDim(img.width, level), h = levelDim(img.height, level), dp = levelDim(img.depth, level);
  uint32_t rowBytes = plFormatRowBytes(img.format, w);
  uint32_t rows = plFormatRowCount(img.format, h);
  size_t x = 0, y = 0, z = 0;
  if (box) {
    if (box->left >= box->right || box->top >= box->bottom || box->front >= box->back || box->right > w ||
        box->bottom > h || box->back > dp)
      return kPlErrInvalidCall;
    if (plFormatIsCompressed(img.format)) {
      // Compressed formats store 4 x 4 blocks, so a box must start on a block edge. In DXT1 a box
      // at left 8, top 4 starts 2 blocks across and 1 block row down: x = 2 * 8 = 16 bytes and y =
      // 1 row.
      if ((box->left | box->top) & 3) return kPlErrInvalidCall;
      x = size_t(box->left / 4) * (img.format == PL_FMT_DXT1 ? 8 : 16);
      y = box->top / 4;
    } else {
      // The byte offset in the row: at 32 bits per pixel, left = 10 gives 40.
      x = size_t(box->left) * plFormatBits(img.format) / 8;
      y = box->top;
    }
    z = box->front;
  }
  auto& bytes = levelBytes(img, face, level);
  locked = 1;
  *rowPitch = static_cast<int32_t>(rowBytes);
  // Only volume textures ask for a slice pitch; the rectangle locks pass null.
  if (slicePitch) *slicePitch = static_cast<int32_t>(size_t(rowBytes) * rows);
  *bits = bytes.data() + z * rowBytes * rows + y * rowBytes + x;
  return kPlOk;
}

// Ends the lock and tells the backend that the level was written. The lock flags of textures are
// not kept, so this happens after each successful unlock, whatever the caller did with the bytes.
// Unlocking a level that is not locked is refused.
PlResult unlockLevel(HlCommon* c, uint32_t face, uint32_t level) {
  HlImage& img = *imageOf(c);
  if (level >= img.levels || face >= img.faces) return kPlErrInvalidCall;
  uint8_t& locked = img.locked[face * img.levels + level];
  if (!locked) return kPlErrInvalidCall;
  locked = 0;
  backendCall(c->dev, [&] { c->dev->backend->imageWritten(c, face, level); });
  return kPlOk;
}

// Turns a rectangle into a box one slice deep for lockLevel; `box` is the caller's storage and
// must outlive the result. A null rectangle stays null and means the whole level.
const PlBox* rectToBox(const PlRect* r, PlBox* box) {
  if (!r) return nullptr;
  *box = PlBox{static_cast<uint32_t>(r->left), static_cast<uint32_t>(r->top), static_cast<uint32_t>(r->right),
               static_cast<uint32_t>(r->bottom), 0, 1};
  // Needed because the casts above turn a negative edge into a huge number. A negative right or
  // bottom edge needs no such care: as an unsigned value it exceeds the level's size and lockLevel
  // refuses it.
  if (r->left < 0 || r->top < 0) box->left = box->right = 0;  // refused as empty
  return box;
}

// Gives out the surface of a level, with a reference for the caller. Each level of each face has
// at most one surface object, so asking twice gives the same pointer and raises its count.
PlResult levelSurface(HlCommon* c, uint32_t face, uint32_t level, PlSurface** out) {
  HlImage& img = *imageOf(c);
  if (!out || level >= img.levels || face >= img.faces) return kPlErrInvalidCall;
  HlSurface*& slot = img.surfaces[face * img.levels + level];
  if (slot) {
    // The surface may have no references left and still be here because it is bound as a target;
    // this brings it back into the caller's hands. The texture's count stays as it is, since a
    // surface holds its texture once, from creation to destruction.
    ++slot->c.refs;
  } else {
    // The surface takes over the texture's pool and usage. The usage is what
    // plDeviceSetRenderTarget checks, and the pool is what makes a held surface block a reset.
    HlSurface* s = makeObject<HlSurface>(c->dev, PL_RTYPE_SURFACE, c->pool, c->usage);
    s->parent = c;
    ++c->refs;  // the surface keeps its texture alive
    s->level = level;
    s->face = face;
    s->format = img.format;
    s->width = levelDim(img.width, level);
    s->height = levelDim(img.height, level);
    s->msType = s->msQuality = 0;
    slot = s;
  }
  *out = slot;
  return kPlOk;
}

// ---------------------------------------------------------------------------
// Buffers.
PlResult lockBuffer(HlCommon* c, HlBufferData& b, uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data) return kPlErrInvalidCall;
  uint32_t length = static_cast<uint32_t>(b.bytes.size());
  // Checked in this order so that length - offset cannot wrap below zero. In a buffer of 100
  // bytes, offset 60 leaves 40: size 0 becomes 40, and size 41 is refused without ever computing
  // offset + size.
  if (offset > length) return kPlErrInvalidCall;
  if (size == 0) size = length - offset;
  if (size > length - offset) return kPlErrInvalidCall;
  if (plHeadlessFailHit(PL_FAIL_LOCK)) return kPlErrInvalidCall;
  bool dynamic = (c->usage & PL_USAGE_DYNAMIC) != 0;
  // Discard and no-overwrite make sense only for a dynamic buffer, and a lock on top of another
  // one is misuse as well.
  bool misuse = (!dynamic && (flags & (PL_LOCK_DISCARD | PL_LOCK_NOOVERWRITE))) || b.lockCount > 0;
  HlDevice* d = c->dev;
  if (d->recording)
    appendBounded(d->rec.locks, PlLockRecord{c->handle, c->type, offset, size, flags, c->usage, misuse},
                  d->recordLimit, d->rec.droppedLocks);
  else
    ++d->rec.unrecordedLocks;
  // After a discard the old contents are gone: fill them with a pattern so a
  // draw that still reads them shows it.
  if (dynamic && (flags & PL_LOCK_DISCARD)) std::fill(b.bytes.begin(), b.bytes.end(), uint8_t(0xCD));
  ++b.lockCount;
  b.lockOffset = offset;
  b.lockSize = size;
  b.lockFlags = flags;
  *data = b.bytes.data() + offset;
  return kPlOk;
}

// A read-only lock changed nothing, so the backend is not asked to take the bytes again. For any
// other lock it is told the range and the flags.
PlResult unlockBuffer(HlCommon* c, HlBufferData& b) {
  if (b.lockCount == 0) return kPlErrInvalidCall;
  --b.lockCount;
  if (!(b.lockFlags & PL_LOCK_READONLY))
    backendCall(c->dev, [&] { c->dev->backend->bufferWritten(c, b.lockOffset, b.lockSize, b.lockFlags); });
  return kPlOk;
}

// ---------------------------------------------------------------------------
// Drawing.
struct StreamView {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  uint32_t stride = 0;
};

// Copies just the registers that were set since the device was created or reset, each with its
// index, so a record does not carry the whole register file.
void snapshotConstants(HlDevice* d, PlDrawRecord& r) {
  for (uint32_t i = 0; i < kVsConsts; ++i)
    if (d->vsFSet[i]) r.vsConstants.push_back({i, {d->vsF[i][0], d->vsF[i][1], d->vsF[i][2], d->vsF[i][3]}});
  for (uint32_t i = 0; i < kPsConsts; ++i)
    if (d->psFSet[i]) r.psConstants.push_back({i, {d->psF[i][0], d->psF[i][1], d->psF[i][2], d->psF[i][3]}});
}

void reportDrawFault(const char* call, const char* why) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "device: %s refused: %s\n", call, why);
  plDebugOutput(buf);
}

// Records a draw. up: stream 0 given by the caller. idx: index source
// (caller memory or the index buffer), null for non-indexed draws.
PlResult recordDraw(HlDevice* d, const char* call, PlDrawRecord r, const StreamView* up, const uint8_t* idx,
                    size_t idxSize, uint32_t idxBytes) {
  // The order of the checks matters to callers. An empty draw is refused even on a lost device;
  // any other draw on a lost device is counted and reported as done, so a game can finish its
  // frame and learn of the loss from the present.
  if (r.primCount == 0) return kPlErrInvalidCall;
  if (d->lostState != 0) {
    ++d->rec.droppedWhileLost;
    return kPlOk;
  }
  // The backend draws before anything is recorded and whether or not recording is on. If it
  // refuses, its error is returned and the draw leaves no record.
  if (d->backend) {
    PlBackendDraw b{};
    b.type = r.primType;
    b.primCount = r.primCount;
    b.vertexCount = plPrimitiveVertexCount(r.primType, r.primCount);
    b.indexed = idx != nullptr;
    b.startVertex = r.startVertex;
    b.baseVertex = r.baseVertex;
    b.minIndex = r.minIndex;
    b.numVertices = r.numVertices;
    b.startIndex = r.startIndex;
    b.up = up ? up->bytes : nullptr;
    b.upStride = up ? up->stride : 0;
    b.upBytes = up ? up->size : 0;
    b.upIndices = up ? idx : nullptr;
    b.upIndexBytes = idxBytes;
    // A count of 0 for a non-zero number of primitives means the primitive type has no vertex
    // count here, so the draw is refused before the backend sees it.
    if (b.vertexCount == 0) return kPlErrInvalidCall;
    PlResult res = kPlOk;
    backendCall(d, [&] { res = d->backend->draw(d, b); });
    if (plFailed(res)) return res;
  }
  // Checked with recording off as well, so a missing declaration is reported in either mode.
  const auto& elems = d->rec.state.declElements;
  if (elems.empty()) {
    reportDrawFault(call, "no vertex declaration or format is set");
    return kPlErrInvalidCall;
  }
  if (!d->recording) {
    ++d->rec.unrecordedDraws;
    return kPlOk;
  }
  StreamView streams[kPlMaxStreams];
  // Resolves the streams the declaration names and leaves others alone, so a buffer missing on an
  // unused stream does no harm. Several elements may share a stream; its view is then filled in
  // again with the same values.
  for (const auto& e : elems) {
    if (up) {
      // Caller memory can serve as stream 0 only, so a declaration that reads from a second stream
      // cannot be drawn this way.
      if (e.stream != 0) {
        reportDrawFault(call, "the declaration uses a stream other than 0");
        return kPlErrInvalidCall;
      }
      streams[0] = *up;
      continue;
    }
    HlCommon* b = d->stream[e.stream];
    if (!b) {
      reportDrawFault(call, "a stream the declaration uses has no buffer");
      return kPlErrInvalidCall;
    }
    const auto& bytes = as<HlVB>(b)->b.bytes;
    uint32_t off = d->rec.state.stream[e.stream].offset;
    // The offset is compared with the size before it is used, because the subtraction on the next
    // line would wrap for an offset past the end. An offset equal to the size gives an empty view.
    streams[e.stream].bytes = off <= bytes.size() ? bytes.data() + off : nullptr;
    streams[e.stream].size = off <= bytes.size() ? bytes.size() - off : 0;
    streams[e.stream].stride = d->rec.state.stream[e.stream].stride;
  }
  uint32_t count = plPrimitiveVertexCount(r.primType, r.primCount);
  if (count == 0) return kPlErrInvalidCall;
  r.inScene = d->inScene;
  // Copies the full state mirror, so later changes of state do not alter what this record says the
  // draw ran with.
  r.state = d->rec.state;
  // One entry per vertex drawn and not per vertex in the buffer: an indexed draw that uses a
  // vertex three times holds it three times.
  r.vertices.resize(count);
  // Decodes vertex `vi` into entry `slot`, element by element. With stride 20 and an element at
  // offset 12, vertex 3 is read at byte 72. An element that would end past the stream is skipped
  // and marks the draw, while the other elements of the vertex are still decoded.
  auto decode = [&](uint32_t slot, int64_t vi) {
    if (vi < 0) {
      r.outOfRange = true;
      return;
    }
    for (const auto& e : elems) {
      const StreamView& s = streams[e.stream];
      uint64_t at = uint64_t(vi) * s.stride + e.offset;
      uint32_t esize = plDeclTypeSize(e.type);
      if (!s.bytes || at + esize > s.size) {
        r.outOfRange = true;
        continue;
      }
      plDecodeElement(e, s.bytes + at, &r.vertices[slot]);
    }
  };
  if (!idx) {
    for (uint32_t i = 0; i < count; ++i) decode(i, int64_t(r.startVertex) + i);
  } else {
    r.indices.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Done in 64 bits so that a large start index cannot wrap. With 16-bit indices and
      // startIndex 6, the first index is read at byte 12.
      uint64_t at = (uint64_t(r.startIndex) + i) * idxBytes;
      if (at + idxBytes > idxSize) {
        r.outOfRange = true;
        continue;
      }
      uint32_t v = 0;
      // Copies 2 or 4 bytes into a zeroed value, which needs no alignment of the source and, on a
      // little-endian machine, widens a 16-bit index correctly.
      std::memcpy(&v, idx + at, idxBytes);
      r.indices[i] = v;
      // The caller promised that indices stay in minIndex .. minIndex + numVertices - 1. With
      // minIndex 4 and numVertices 3, indices 4 to 6 are fine and 7 marks the draw. The vertex is
      // decoded all the same.
      if (v < r.minIndex || uint64_t(v) >= uint64_t(r.minIndex) + r.numVertices) r.outOfRange = true;
      // baseVertex is added after the range check and may be negative: base -5 with index 3 gives
      // vertex -2, which decode refuses.
      decode(i, int64_t(r.baseVertex) + v);
    }
  }
  // Reads out of range are reported and flagged, but the draw is still recorded and succeeds, so a
  // test can inspect what was asked for.
  if (r.outOfRange) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "device: %s read a vertex or index outside its buffer or range\n", call);
    plDebugOutput(buf);
  }
  snapshotConstants(d, r);
  appendBounded(d->rec.draws, std::move(r), d->recordLimit, d->rec.droppedDraws);
  return kPlOk;
}

// ---------------------------------------------------------------------------
// Shaders.
PlResult makeShaderInfo(const void* code, size_t size, PlShaderKind kind, PlShaderInfo* info,
                        std::shared_ptr<const PlShaderBytecode>* bytecode) {
  PlShaderCodeView v;
  std::string err;
  if (plShaderIsBytecode(code, size)) {
    auto b = std::make_shared<PlShaderBytecode>();
    if (!plShaderBytecodeRead(code, size, b.get(), &err)) {
      err = "device: shader refused: " + err + "\n";
      plDebugOutput(err.c_str());
      return kPlErrInvalidCall;
    }
    v = b->constants;
    *bytecode = std::move(b);
  } else if (!plShaderCodeRead(code, size, &v, &err)) {
    err = "device: shader refused: " + err + "\n";
    plDebugOutput(err.c_str());
    return kPlErrInvalidCall;
  }
  if (v.kind != kind) {
    plDebugOutput("device: shader refused: code of the other stage\n");
    return kPlErrInvalidCall;
  }
  info->vertex = kind == PL_SHADER_VERTEX;
  info->profile = v.profile;
  info->entry = v.entry;
  info->macros = v.macros;
  // Lists only the constants that were given registers; names and constants run in parallel and
  // share the index.
  for (size_t i = 0; i < v.constants.size(); ++i)
    if (v.constants[i].registerCount) info->uniforms.push_back(v.constantNames[i]);
  info->size = static_cast<uint32_t>(size);
  // A 32-bit FNV-1a hash over all the code bytes. setShaderMirror compares it, together with the
  // handle, to see whether the mirrored info is still current.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(code)[i]) * 16777619u;
  info->hash = h;
  return kPlOk;
}

PlResult setConstants(float (*regs)[4], bool* set, uint32_t limit, uint32_t start, const float* data, uint32_t n) {
  // Written so that start + n is never computed and cannot wrap. With a limit of 256 and start
  // 250, up to 6 registers fit and 10 are refused. A refused call changes no register.
  if (!data || start > limit || n > limit - start) return kPlErrInvalidCall;
  for (uint32_t i = 0; i < n; ++i) {
    // One register is four floats, 16 bytes.
    std::memcpy(regs[start + i], data + 4 * i, 16);
    set[start + i] = true;
  }
  return kPlOk;
}

// PlDevice is the opaque face of HlDevice; plDeviceCreate makes the opposite cast. Null is not
// checked, so every device call needs a live device.
HlDevice* devOf(PlDevice* d) { return reinterpret_cast<HlDevice*>(d); }

// Runs body under the object's device guard; objects whose device is gone refuse.
#define HL_OBJECT_CALL(obj, name)            \
  HlCommon* c = com(obj);                    \
  if (!c || !c->dev) return kPlErrInvalidCall; \
  Guard g(c->dev, name)

// ---------------------------------------------------------------------------
// Gets and sets. Each is one of these accessors over the member it reads or
// writes: `at` finds the member in the device, or answers null when the call's
// index or state names none (the call is then refused).

// A device call: `body` runs on the device inside the device's guard.
template <class Body>
PlResult deviceCall(PlDevice* dev, const char* call, Body&& body) {
  // The guard lives until body has returned, so the result is worked out while the device is still
  // held.
  HlDevice* d = devOf(dev);
  Guard g(d, call);
  return body(d);
}

// The member's type comes from what the locator returns: renderStateAt answers a uint32_t pointer,
// so its value is a uint32_t. As `in` and `out` do not take part in deducing At, callers can pass
// a plain nullptr for the one they do not use.
template <class At>
using HlMemberOf = std::remove_pointer_t<std::invoke_result_t<At&, HlDevice*>>;

// A member held by value: `in` is copied to it (a set) or it is copied to
// `out` (a get); the call without either is refused.
template <class At>
PlResult memberAccess(PlDevice* dev, const char* call, At&& at, const HlMemberOf<At>* in, HlMemberOf<At>* out) {
  return deviceCall(dev, call, [&](HlDevice* d) {
    // The locator runs inside the guard, because it hands out an address within the device's
    // state.
    HlMemberOf<At>* member = at(d);
    if (!member || (!in && !out)) return kPlErrInvalidCall;
    if (in)
      *member = *in;
    else
      *out = *member;
    return kPlOk;
  });
}

// The object a slot holds, as the caller's type: every object record starts
// with its header (standard layout), so the two share an address.
template <class Out>
Out* resourceOf(HlCommon* c) {
  return reinterpret_cast<Out*>(c);
}

// A slot's get inside a device call: what the slot holds, with a reference
// the caller releases; an empty slot gives null and `whenEmpty`.
template <class Out>
PlResult takeSlot(HlCommon** slot, Out** out, PlResult whenEmpty = kPlOk) {
  // A null slot is the locator's answer for an index out of range. In that case `out` is not
  // written, unlike the empty slot below, which writes null.
  if (!slot || !out) return kPlErrInvalidCall;
  HlCommon* c = *slot;
  *out = resourceOf<Out>(c);
  if (!c) return whenEmpty;
  ++c->refs;
  return kPlOk;
}

template <class Out, class At>
PlResult slotGet(PlDevice* dev, const char* call, At&& at, Out** out, PlResult whenEmpty = kPlOk) {
  return deviceCall(dev, call, [&](HlDevice* d) { return takeSlot(at(d), out, whenEmpty); });
}

bool anyObject(const HlCommon*) { return true; }

// A slot's set: binds `c` (null empties the slot) when it is this device's
// object and `fits` takes it (`fits` also sees a null `c`), then `mirror`
// writes the binding into the state record.
template <class At, class Fits, class Mirror>
PlResult slotSet(PlDevice* dev, const char* call, At&& at, HlCommon* c, Fits&& fits, Mirror&& mirror) {
  return deviceCall(dev, call, [&](HlDevice* d) {
    HlCommon** slot = at(d);
    // Everything is checked before the slot changes, so a refused set leaves the old binding. The
    // device comparison also refuses an object whose device was released, since its dev is null. A
    // lost device is not refused: states and bindings can be set while draws are being dropped.
    if (!slot || (c && c->dev != d) || !fits(c)) return kPlErrInvalidCall;
    bindSlot(*slot, c);
    mirror(d, c);
    return kPlOk;
  });
}

// The members, each found by one locator that its get and its set share.
auto renderStateAt(uint32_t state) {
  return [state](HlDevice* d) { return validRenderState(state) ? &d->rec.state.renderState[state] : nullptr; };
}
auto samplerStateAt(uint32_t sampler, uint32_t state) {
  return [=](HlDevice* d) {
    // Sampler states run from 1 to kPlSamplerStateCount; 0 is refused.
    const bool valid = sampler < kPlMaxSamplers && state >= 1 && state <= kPlSamplerStateCount;
    return valid ? &d->rec.state.samplerState[sampler][state] : nullptr;
  };
}
auto stageStateAt(uint32_t stage, uint32_t state) {
  return [=](HlDevice* d) {
    return stage < kPlMaxTextureStages && validStageState(state) ? &d->rec.state.stageState[stage][state] : nullptr;
  };
}
PlRect* scissorAt(HlDevice* d) { return &d->rec.state.scissor; }
PlViewport* viewportAt(HlDevice* d) { return &d->rec.state.viewport; }
PlCaps* capsAt(HlDevice* d) { return &d->caps; }
auto textureAt(uint32_t sampler) {
  return [sampler](HlDevice* d) { return sampler < kPlMaxSamplers ? &d->texture[sampler] : nullptr; };
}
auto streamAt(uint32_t stream) {
  return [stream](HlDevice* d) { return stream < kPlMaxStreams ? &d->stream[stream] : nullptr; };
}
HlCommon** indicesAt(HlDevice* d) { return &d->indices; }
HlCommon** declAt(HlDevice* d) { return &d->decl; }
HlCommon** vertexShaderAt(HlDevice* d) { return &d->vs; }
HlCommon** pixelShaderAt(HlDevice* d) { return &d->ps; }
HlCommon** depthAt(HlDevice* d) { return &d->depth; }

}  // namespace

// ===========================================================================
// Switches.
PlHeadlessConfig& plHeadlessConfig() { return gConfig; }
// Replaces the whole configuration, the mode list and adapter count included. Devices that already
// exist keep the values they copied.
void plHeadlessConfigReset() { gConfig = makeDefaultConfig(); }

// Arms a fail point, replacing whatever was left of an earlier arming; a count of 0 switches it
// off.
void plHeadlessFailNext(PlFailPoint point, uint32_t count, uint32_t after) {
  std::lock_guard<std::mutex> g(gConfigLock);
  if (point < PL_FAIL_POINT_COUNT) gFail[point] = FailSwitch{after, count};
}

void plHeadlessSetCompileError(const std::string& text) {
  std::lock_guard<std::mutex> g(gConfigLock);
  gCompileError = text;
}

// Disarms every fail point and brings back the default compile error text, so one test's settings
// do not reach the next.
void plHeadlessClearFailures() {
  std::lock_guard<std::mutex> g(gConfigLock);
  for (auto& f : gFail) f = FailSwitch{};
  gCompileError = "injected compile failure";
}

// Asks whether this operation should fail now, and uses up one step of the switch in doing so;
// call it once per operation. An unarmed point returns before `after` is looked at.
bool plHeadlessFailHit(PlFailPoint point) {
  std::lock_guard<std::mutex> g(gConfigLock);
  FailSwitch& f = gFail[point];
  if (f.count == 0) return false;
  if (f.after > 0) {
    --f.after;
    return false;
  }
  --f.count;
  return true;
}

const char* plHeadlessCompileErrorText() {
  // Each thread has its own copy, so the pointer stays usable after the lock is gone and another
  // thread may change the text meanwhile. It holds until the same thread calls this again.
  static thread_local std::string copy;
  std::lock_guard<std::mutex> g(gConfigLock);
  copy = gCompileError;
  return copy.c_str();
}

void plHeadlessRecordCompile(const PlCompileRecord& rec) {
  std::lock_guard<std::mutex> g(gConfigLock);
  gCompiles.push_back(rec);
}

std::vector<PlCreateAttempt> plHeadlessCreateAttempts() {
  std::lock_guard<std::mutex> g(gConfigLock);
  return gCreateAttempts;
}
void plHeadlessClearCreateAttempts() {
  std::lock_guard<std::mutex> g(gConfigLock);
  gCreateAttempts.clear();
}

const std::vector<PlCompileRecord>& plHeadlessCompiles() { return gCompiles; }
void plHeadlessClearCompiles() {
  std::lock_guard<std::mutex> g(gConfigLock);
  gCompiles.clear();
}

// Turning recording off does not stop the device from working: draws, clears and buffer locks are
// then only counted as unrecorded. Shader info is not mirrored in the meantime, so it is brought
// up to date here before the next draw copies the state.
void plHeadlessSetRecording(PlDevice* dev, bool on) {
  HlDevice* d = devOf(dev);
  ControlGuard g(d);
  d->recording = on;
  setShaderMirror(d);
}

void plHeadlessLoseDevice(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  ControlGuard g(d);
  // lostState has three values: 0 works, 1 is lost and cannot be reset yet, 2 is lost and may be
  // reset. In both lost states draws and clears are dropped and presents fail.
  d->lostState = 1;
}

void plHeadlessSetResettable(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  ControlGuard g(d);
  // A device that is not lost is left alone; setting 2 there would make a working device lost.
  if (d->lostState != 0) d->lostState = 2;
}

// ===========================================================================
// Inspection.
PlDeviceRecord& plDeviceRecord(PlDevice* d) { return devOf(d)->rec; }

// Empties the four lists and nothing else: counters and the mirrored state stay, so a test that
// compares counters has to note their values itself.
void plDeviceRecordClear(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  ControlGuard g(d);
  d->rec.draws.clear();
  d->rec.clears.clear();
  d->rec.locks.clear();
  d->rec.violations.clear();
}

// Counts objects a caller still references, of one type or, with PL_RTYPE_NONE, of all types. The
// device's own back buffer has no reference unless a caller fetched it, so it normally stays out
// of the count.
uint32_t plDeviceLiveCount(PlDevice* dev, PlResourceType type) {
  HlDevice* d = devOf(dev);
  ControlGuard g(d);
  uint32_t n = 0;
  for (HlCommon* c : d->objects)
    if (c->refs > 0 && (type == PL_RTYPE_NONE || c->type == type)) ++n;
  return n;
}

uint32_t plDeviceLiveDefaultPool(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  ControlGuard g(d);
  return liveDefaultPool(d);
}

uint32_t plResourceRefCount(const PlResource* r) { return r ? com(r)->refs : 0; }

// The stored bytes behind a buffer, a texture level or a level's surface. Null for a level or face
// out of range and for objects without bytes, which includes the back buffer and separate depth
// surfaces, as nothing is drawn into them here. `size` is left unwritten when the answer is null.
const uint8_t* plResourceBytes(PlResource* r, uint32_t level, uint32_t face, size_t* size) {
  HlCommon* c = com(r);
  if (!c) return nullptr;
  const std::vector<uint8_t>* v = nullptr;
  if (c->type == PL_RTYPE_VERTEXBUFFER) v = &as<HlVB>(c)->b.bytes;
  else if (c->type == PL_RTYPE_INDEXBUFFER) v = &as<HlIB>(c)->b.bytes;
  else if (c->type == PL_RTYPE_SURFACE && as<HlSurface>(c)->parent) {
    HlSurface* s = as<HlSurface>(c);
    v = &levelBytes(*imageOf(s->parent), s->face, s->level);
  } else if (HlImage* img = imageOf(c)) {
    if (level >= img->levels || face >= img->faces) return nullptr;
    v = &levelBytes(*img, face, level);
  }
  if (!v) return nullptr;
  if (size) *size = v->size();
  return v->data();
}

// ===========================================================================
// Objects.
uint32_t plAddRef(PlResource* r) {
  HlCommon* c = com(r);
  if (!c) return 0;
  // An object that outlived its device has no gate to pass, so its count is changed directly.
  if (!c->dev) return ++c->refs;
  Guard g(c->dev, "plAddRef");
  return ++c->refs;
}

// Gives back one reference and returns how many are left. A result of 0 does not mean the object
// is gone: a bound object stays until it is unbound. A release without a reference to give back is
// reported and changes nothing.
uint32_t plRelease(PlResource* r) {
  HlCommon* c = com(r);
  if (!c) return 0;
  auto release = [&]() -> uint32_t {
    if (c->refs == 0) {
      plDebugOutput("device: release of an object without references\n");
      return 0;
    }
    // The remaining count is saved first because maybeDestroy may delete the object that holds it.
    uint32_t left = --c->refs;
    maybeDestroy(c);
    return left;
  };
  if (!c->dev) return release();
  HlDevice* d = c->dev;
  Guard g(d, "plRelease");
  return release();
}

PlResourceType plResourceGetType(const PlResource* r) { return r ? com(r)->type : PL_RTYPE_NONE; }
uint32_t plResourceHandle(const PlResource* r) { return r ? com(r)->handle : 0; }

// ===========================================================================
// Adapter and device.
uint32_t plAdapterModeCount(uint32_t adapter, PlFormat format) {
  if (adapter != 0) return 0;
  uint32_t n = 0;
  for (const auto& m : gConfig.modes)
    if (m.format == format) ++n;
  return n;
}

// The index counts modes of the wanted format only. If a list held formats A, B, A, index 1 for A
// would be the third entry. Counting up until the call is refused gives as many modes as
// plAdapterModeCount reports.
PlResult plAdapterEnumMode(uint32_t adapter, PlFormat format, uint32_t index, PlDisplayMode* out) {
  if (adapter != 0 || !out) return kPlErrInvalidCall;
  for (const auto& m : gConfig.modes) {
    if (m.format != format) continue;
    if (index-- == 0) {
      *out = m;
      return kPlOk;
    }
  }
  return kPlErrInvalidCall;
}

uint32_t plAdapterCount() { return gConfig.adapterCount; }

namespace {
// Logs a creation attempt and passes its result through, so a refusal can be logged and returned
// in one expression. Missing parameters are logged as zeros. The values are those the caller asked
// for, since plDeviceCreate writes the completed ones back only later.
PlResult recordCreate(uint32_t adapter, PlDeviceType type, uint32_t behaviorFlags, const PlPresentParams* params,
                      PlResult result) {
  std::lock_guard<std::mutex> g(gConfigLock);
  gCreateAttempts.push_back({adapter, type, behaviorFlags, params ? params->windowed : false,
                             params ? params->backBufferWidth : 0, params ? params->backBufferHeight : 0,
                             params ? params->refreshRate : 0, result});
  return result;
}
}  // namespace

PlResult plDeviceCreate(uint32_t adapter, PlDeviceType type, uint32_t behaviorFlags, PlPresentParams* params,
                        PlDevice** out) {
  auto fail = [&](PlResult r) { return recordCreate(adapter, type, behaviorFlags, params, r); };
  if (!params || !out || adapter >= gConfig.adapterCount) return fail(kPlErrInvalidCall);
  if (type != PL_DEVTYPE_HAL && type != PL_DEVTYPE_REF) return fail(kPlErrInvalidCall);
  // Comes after the argument checks, so a call with bad arguments does not use up an armed
  // failure.
  if (plHeadlessFailHit(PL_FAIL_CREATE_DEVICE)) return fail(kPlErrNotAvailable);
  // Work goes on in copies of the parameters and caps. The caller's struct is changed only when
  // creation succeeds.
  PlPresentParams p = *params;
  PlCaps caps = gConfig.caps;
  // A window that can draw with OpenGL gets the OpenGL backend; anything
  // else (no window, the headless window system, no context) stays headless.
  PlDeviceBackend* backend = nullptr;
  if (p.window) plDisplayRun([&] { backend = plDeviceGlCreate(&p, &caps); });
  // Completed after the backend had its turn, so whatever the backend wrote into the copy is what
  // gets checked. If the check fails, the backend has to be taken down again here, as no device
  // exists yet that would own it.
  if (PlResult r = completeParams(&p); plFailed(r)) {
    if (backend) plDisplayRun([backend] { backend->release(); });
    delete backend;
    return fail(r);
  }
  recordCreate(adapter, type, behaviorFlags, params, kPlOk);
  auto* d = new HlDevice();
  d->backend = backend;
  d->caps = caps;
  d->caps.deviceType = type;
  d->checkThreads = gConfig.checkThreads;
  d->recording = gConfig.recording;
  d->recordLimit = gConfig.recordLimit;
  // The creating thread becomes the owner. plDeviceSetOwnerThread hands the device to another
  // thread.
  d->owner = plCurrentThreadId();
  if (d->checkThreads) d->gate.allowPassing();
  d->params = p;
  // The order is fixed: the surfaces take their size from d->params, and resetStates binds those
  // surfaces and fits the viewport to them.
  makeSwapSurfaces(d);
  resetStates(d);
  *params = p;
  *out = reinterpret_cast<PlDevice*>(d);
  return kPlOk;
}

// Drops a reference to the device and, with the last one, takes it down. Bindings and swap
// surfaces go first, while the backend can still be told of each destroyed object; then the
// backend itself goes. Objects callers still hold are cut loose and remain valid for their own
// release.
uint32_t plDeviceRelease(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  {
    Guard g(d, "plDeviceRelease");
    if (--d->refs > 0) return d->refs;
    unbindAll(d);
    dropSwapSurfaces(d);
    // The backend's objects go with it (its context ends here).
    backendCall(d, [d] { d->backend->release(); });
    delete d->backend;
    d->backend = nullptr;
    uint32_t leaks = 0;
    for (HlCommon* c : d->objects) {
      // Counts objects and not mistakes: one forgotten surface of a texture shows as two, because
      // it keeps its texture referenced.
      if (c->refs > 0) ++leaks;
      // With a null dev, later calls on the object refuse, and plRelease destroys it without going
      // near the deleted device.
      c->dev = nullptr;
    }
    if (leaks) {
      char buf[120];
      std::snprintf(buf, sizeof buf, "device: released with %u objects still referenced\n", leaks);
      plDebugOutput(buf);
    }
    d->objects.clear();
  }
  // Outside the block above on purpose: the guard must have left the gate before the device that
  // contains the gate is deleted.
  delete d;
  return 0;
}

PlResult plDeviceGetCaps(PlDevice* dev, PlCaps* out) {
  return memberAccess(dev, "plDeviceGetCaps", capsAt, nullptr, out);
}

// Can be called from any thread, as it runs under ControlGuard and so counts as no violation. An
// owner of 0 means none is set, and then calls from all threads are accepted, each taking the
// lock.
void plDeviceSetOwnerThread(PlDevice* dev, uint32_t threadId) {
  HlDevice* d = devOf(dev);
  ControlGuard g(d);
  d->owner = threadId;
  backendCall(d, [&] { d->backend->ownerChanged(d, threadId); });
}
uint32_t plDeviceOwnerThread(PlDevice* dev) { return devOf(dev)->owner; }

PlResult plDeviceTestCooperativeLevel(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceTestCooperativeLevel");
  return d->lostState == 0 ? kPlOk : (d->lostState == 1 ? kPlErrDeviceLost : kPlErrDeviceNotReset);
}

// Resets the device with new parameters. It is refused while the device is lost and not yet
// resettable, and while callers hold default-pool objects. It also works on a device that was not
// lost, for instance to change the back buffer's size.
PlResult plDeviceReset(PlDevice* dev, PlPresentParams* params) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceReset");
  if (!params) return kPlErrInvalidCall;
  if (d->lostState == 1) return kPlErrDeviceLost;
  if (plHeadlessFailHit(PL_FAIL_RESET)) {
    d->lostState = 2;
    return kPlErrDeviceLost;
  }
  // Every default-pool object must be released first, a fetched back buffer included. A refusal
  // for this reason puts even a working device into the resettable lost state, so draws are
  // dropped until a reset succeeds.
  if (uint32_t n = liveDefaultPool(d); n > 0) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "device: reset refused, %u default-pool objects are still referenced\n", n);
    plDebugOutput(buf);
    d->lostState = 2;
    return kPlErrInvalidCall;
  }
  PlPresentParams p = *params;
  // Bad parameters are found before anything is taken apart, so this refusal leaves the device as
  // it was.
  if (PlResult r = completeParams(&p); plFailed(r)) return r;
  // With the slots emptied, the swap chain's hold is the last one on the old surfaces, so
  // dropSwapSurfaces really destroys them before new ones are made.
  unbindAll(d);
  dropSwapSurfaces(d);
  d->params = p;
  *params = p;
  makeSwapSurfaces(d);
  resetStates(d);
  d->lostState = 0;
  ++d->rec.resets;
  // The backend comes last, when the new parameters, surfaces and states are in place for it to
  // read.
  backendCall(d, [d] { d->backend->reset(d); });
  return kPlOk;
}

namespace {

// Waits for the next tick of the emulated vertical refresh. Ticks keep a
// fixed phase on the platform clock; under the manual clock the wait moves
// the counter, so nothing waits in real time.
void waitForRetrace(HlDevice* d) {
  const uint32_t hz = plHeadlessConfig().refreshHz;
  // A refresh rate of 0 turns the pacing off, as does a device that presents immediately.
  if (hz == 0 || d->params.presentationInterval == PL_PRESENT_INTERVAL_IMMEDIATE) return;
  const int64_t period = plClockFrequency() / hz;
  // The rate may exceed the clock's frequency; the division then gives 0, and dividing by it below
  // must be avoided.
  if (period <= 0) return;
  // The next multiple of the period. With a period of 100, a counter of 250 waits until 300, and a
  // counter of exactly 300 waits until 400. As the ticks are multiples of the period and not
  // measured from the last present, a late frame does not shift the later ones.
  const int64_t next = (plClockCounter() / period + 1) * period;
  plSleepUntil(next);
}

}  // namespace

PlResult plDevicePresent(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDevicePresent");
  if (d->lostState != 0) return kPlErrDeviceLost;
  // A present inside a scene is refused; plDeviceEndScene must come first.
  if (d->inScene) return kPlErrInvalidCall;
  // Counted before it is shown, so a present that the backend reports as failed is in the number
  // too.
  ++d->rec.presents;
  // A drawing backend paces presents with the display's own refresh; once
  // the display is lost the emulated one does.
  PlResult shown = kPlOk;
  if (backendCall(d, [&] { shown = d->backend->present(d); })) return shown;
  waitForRetrace(d);
  return kPlOk;
}

PlResult plDeviceBeginScene(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceBeginScene");
  // Scenes do not nest: a second begin is refused until the scene is ended. Draws outside a scene
  // are not refused but carry the flag in their record.
  if (d->inScene) return kPlErrInvalidCall;
  d->inScene = true;
  ++d->rec.scenesBegun;
  return kPlOk;
}

PlResult plDeviceEndScene(PlDevice* dev) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceEndScene");
  if (!d->inScene) return kPlErrInvalidCall;
  d->inScene = false;
  ++d->rec.scenesEnded;
  return kPlOk;
}

PlResult plDeviceClear(PlDevice* dev, uint32_t rectCount, const PlRect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceClear");
  // Count and rectangles go together: both given, or neither, which clears the whole target.
  if ((rectCount != 0) != (rects != nullptr)) return kPlErrInvalidCall;
  // Clearing depth or stencil needs a depth surface to be bound. This is checked before the lost
  // state, so the mistake shows on a lost device too.
  if ((flags & (PL_CLEAR_ZBUFFER | PL_CLEAR_STENCIL)) && !d->depth) return kPlErrInvalidCall;
  if (d->lostState != 0) {
    ++d->rec.droppedWhileLost;
    return kPlOk;
  }
  backendCall(d, [&] { d->backend->clear(d, rectCount, rects, flags, color, z, stencil); });
  if (!d->recording) {
    ++d->rec.unrecordedClears;
    return kPlOk;
  }
  // The record names the first render target by its handle. The rectangles go to the backend but
  // are not part of the record.
  appendBounded(d->rec.clears, PlClearRecord{flags, color, z, stencil, handleOf(d->rt[0])}, d->recordLimit,
                d->rec.droppedClears);
  return kPlOk;
}

// ===========================================================================
// States.
PlResult plDeviceSetRenderState(PlDevice* dev, PlRenderState state, uint32_t value) {
  return memberAccess(dev, "plDeviceSetRenderState", renderStateAt(state), &value, nullptr);
}
PlResult plDeviceGetRenderState(PlDevice* dev, PlRenderState state, uint32_t* value) {
  return memberAccess(dev, "plDeviceGetRenderState", renderStateAt(state), nullptr, value);
}

PlResult plDeviceSetSamplerState(PlDevice* dev, uint32_t sampler, PlSamplerState state, uint32_t value) {
  return memberAccess(dev, "plDeviceSetSamplerState", samplerStateAt(sampler, state), &value, nullptr);
}
PlResult plDeviceGetSamplerState(PlDevice* dev, uint32_t sampler, PlSamplerState state, uint32_t* value) {
  return memberAccess(dev, "plDeviceGetSamplerState", samplerStateAt(sampler, state), nullptr, value);
}

PlResult plDeviceSetTextureStageState(PlDevice* dev, uint32_t stage, PlTextureStageState state, uint32_t value) {
  return memberAccess(dev, "plDeviceSetTextureStageState", stageStateAt(stage, state), &value, nullptr);
}

PlResult plDeviceSetTexture(PlDevice* dev, uint32_t sampler, PlBaseTexture* t) {
  // A null texture empties the sampler; anything else must be one of the three texture kinds,
  // which imageOf decides.
  return slotSet(
      dev, "plDeviceSetTexture", textureAt(sampler), com(t), [](HlCommon* c) { return !c || imageOf(c); },
      [sampler](HlDevice* d, const HlCommon* c) { d->rec.state.texture[sampler] = handleOf(c); });
}
PlResult plDeviceGetTexture(PlDevice* dev, uint32_t sampler, PlBaseTexture** out) {
  return slotGet(dev, "plDeviceGetTexture", textureAt(sampler), out);
}

PlResult plDeviceSetScissorRect(PlDevice* dev, const PlRect* r) {
  return memberAccess(dev, "plDeviceSetScissorRect", scissorAt, r, nullptr);
}
PlResult plDeviceGetScissorRect(PlDevice* dev, PlRect* out) {
  return memberAccess(dev, "plDeviceGetScissorRect", scissorAt, nullptr, out);
}

PlResult plDeviceSetViewport(PlDevice* dev, const PlViewport* v) {
  return memberAccess(dev, "plDeviceSetViewport", viewportAt, v, nullptr);
}
PlResult plDeviceGetViewport(PlDevice* dev, PlViewport* out) {
  return memberAccess(dev, "plDeviceGetViewport", viewportAt, nullptr, out);
}

// ===========================================================================
// Vertex input.
PlResult plDeviceCreateVertexDecl(PlDevice* dev, const PlVertexElement* elements, PlVertexDecl** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateVertexDecl");
  if (!elements || !out) return kPlErrInvalidCall;
  std::vector<PlVertexElement> elems;
  for (uint32_t i = 0;; ++i) {
    if (i >= kPlMaxVertexElements) return kPlErrInvalidCall;  // no end marker
    const PlVertexElement& e = elements[i];
    if (e.stream == 0xFF && e.type == PL_DECLTYPE_UNUSED) break;
    if (e.stream >= kPlMaxStreams || e.type >= PL_DECLTYPE_UNUSED || e.usage > PL_DECLUSAGE_SAMPLE)
      return kPlErrInvalidCall;
    // Two elements with the same usage and usage index are refused: the shader input they feed
    // would be ambiguous.
    for (const auto& o : elems)
      if (o.usage == e.usage && o.usageIndex == e.usageIndex) return kPlErrInvalidCall;
    elems.push_back(e);
  }
  if (plHeadlessFailHit(PL_FAIL_CREATE_VERTEX_DECL)) return kPlErrOutOfMemory;
  // Declarations and shaders are created in the managed pool, so holding them does not block a
  // device reset.
  HlDecl* o = makeObject<HlDecl>(d, PL_RTYPE_VERTEXDECL, PL_POOL_MANAGED, 0);
  o->elems = std::move(elems);
  *out = o;
  return kPlOk;
}

PlResult plVertexDeclGetElements(PlVertexDecl* decl, PlVertexElement* out, uint32_t* count) {
  HL_OBJECT_CALL(decl, "plVertexDeclGetElements");
  if (!count) return kPlErrInvalidCall;
  const auto& e = as<HlDecl>(c)->elems;
  // The total includes the end marker. `count` goes in as the room in `out` and comes back as the
  // total: for 3 elements and room for 2, two are written and 4 comes back. A null `out` just asks
  // for the total.
  uint32_t total = static_cast<uint32_t>(e.size()) + 1;
  for (uint32_t i = 0; out && i < total && i < *count; ++i) out[i] = i < e.size() ? e[i] : PL_DECL_END;
  *count = total;
  return kPlOk;
}

PlResult plDeviceSetVertexDecl(PlDevice* dev, PlVertexDecl* decl) {
  return slotSet(dev, "plDeviceSetVertexDecl", declAt, com(decl), anyObject, [](HlDevice* d, const HlCommon*) {
    // A declaration replaces a vertex format, so the format is cleared before the mirror is
    // rebuilt; otherwise setting a null declaration would bring the old format back to life.
    d->rec.state.fvf = 0;
    declMirror(d);
  });
}

// A format in place of a declaration: the declaration slot is emptied.
PlResult plDeviceSetFVF(PlDevice* dev, uint32_t fvf) {
  return slotSet(dev, "plDeviceSetFVF", declAt, nullptr, anyObject, [fvf](HlDevice* d, const HlCommon*) {
    d->rec.state.fvf = fvf;
    declMirror(d);
  });
}

PlResult plDeviceCreateVertexBuffer(PlDevice* dev, uint32_t length, uint32_t usage, uint32_t fvf, PlPool pool,
                                    PlVertexBuffer** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateVertexBuffer");
  if (!out || length == 0 || pool > PL_POOL_SCRATCH) return kPlErrInvalidCall;
  // A buffer meant for a vertex format must have room for at least one vertex of it.
  if (fvf && length < plFvfVertexSize(fvf)) return kPlErrInvalidCall;
  if ((usage & PL_USAGE_DYNAMIC) && pool == PL_POOL_MANAGED) return kPlErrInvalidCall;
  if (plHeadlessFailHit(PL_FAIL_CREATE_VERTEX_BUFFER)) return kPlErrOutOfVideoMemory;
  HlVB* o = makeObject<HlVB>(d, PL_RTYPE_VERTEXBUFFER, pool, usage);
  // New buffers start with zeros, so a draw from a buffer nobody filled gives the same record each
  // time.
  o->b.bytes.assign(length, 0);
  o->b.fvf = fvf;
  o->b.format = PL_FMT_UNKNOWN;
  o->b.lockCount = 0;
  *out = o;
  return kPlOk;
}

PlResult plDeviceCreateIndexBuffer(PlDevice* dev, uint32_t length, uint32_t usage, PlFormat format, PlPool pool,
                                   PlIndexBuffer** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateIndexBuffer");
  if (!out || length == 0 || pool > PL_POOL_SCRATCH) return kPlErrInvalidCall;
  if (format != PL_FMT_INDEX16 && format != PL_FMT_INDEX32) return kPlErrInvalidCall;
  if ((usage & PL_USAGE_DYNAMIC) && pool == PL_POOL_MANAGED) return kPlErrInvalidCall;
  if (plHeadlessFailHit(PL_FAIL_CREATE_INDEX_BUFFER)) return kPlErrOutOfVideoMemory;
  HlIB* o = makeObject<HlIB>(d, PL_RTYPE_INDEXBUFFER, pool, usage);
  o->b.bytes.assign(length, 0);
  o->b.fvf = 0;
  o->b.format = format;
  o->b.lockCount = 0;
  *out = o;
  return kPlOk;
}

PlResult plVertexBufferLock(PlVertexBuffer* b, uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  HL_OBJECT_CALL(b, "plVertexBufferLock");
  return lockBuffer(c, as<HlVB>(c)->b, offset, size, data, flags);
}

PlResult plVertexBufferUnlock(PlVertexBuffer* b) {
  HL_OBJECT_CALL(b, "plVertexBufferUnlock");
  return unlockBuffer(c, as<HlVB>(c)->b);
}

PlResult plIndexBufferLock(PlIndexBuffer* b, uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  HL_OBJECT_CALL(b, "plIndexBufferLock");
  return lockBuffer(c, as<HlIB>(c)->b, offset, size, data, flags);
}

PlResult plIndexBufferUnlock(PlIndexBuffer* b) {
  HL_OBJECT_CALL(b, "plIndexBufferUnlock");
  return unlockBuffer(c, as<HlIB>(c)->b);
}

namespace {
PlResult bufferDesc(HlCommon* c, const HlBufferData& b, PlBufferDesc* out) {
  if (!out) return kPlErrInvalidCall;
  *out = PlBufferDesc{b.format, c->type, c->usage, c->pool, static_cast<uint32_t>(b.bytes.size()), b.fvf};
  return kPlOk;
}
}  // namespace

PlResult plVertexBufferGetDesc(PlVertexBuffer* b, PlBufferDesc* out) {
  HL_OBJECT_CALL(b, "plVertexBufferGetDesc");
  return bufferDesc(c, as<HlVB>(c)->b, out);
}

PlResult plDeviceSetStreamSource(PlDevice* dev, uint32_t stream, PlVertexBuffer* b, uint32_t offset,
                                 uint32_t stride) {
  return slotSet(dev, "plDeviceSetStreamSource", streamAt(stream), com(b), anyObject,
                 [=](HlDevice* d, const HlCommon* c) {
                   // Setting a null buffer also clears the offset and stride, whatever was passed.
                   // The offset is not compared with the buffer here; recordDraw does that when
                   // the stream is used.
                   d->rec.state.stream[stream] = c ? PlStreamBinding{c->handle, offset, stride} : PlStreamBinding{};
                 });
}

PlResult plDeviceSetIndices(PlDevice* dev, PlIndexBuffer* b) {
  return slotSet(dev, "plDeviceSetIndices", indicesAt, com(b), anyObject,
                 [](HlDevice* d, const HlCommon* c) { d->rec.state.indices = handleOf(c); });
}

// ===========================================================================
// Shaders.
PlResult plDeviceCreateVertexShader(PlDevice* dev, const void* code, size_t size, PlVertexShader** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateVertexShader");
  if (!out) return kPlErrInvalidCall;
  PlShaderInfo info;
  std::shared_ptr<const PlShaderBytecode> bytecode;
  // The code is checked before the failure switch is asked, so unreadable code is reported as such
  // and leaves the switch armed.
  if (PlResult r = makeShaderInfo(code, size, PL_SHADER_VERTEX, &info, &bytecode); plFailed(r)) return r;
  if (plHeadlessFailHit(PL_FAIL_CREATE_VERTEX_SHADER)) return kPlErrOutOfMemory;
  HlVS* o = makeObject<HlVS>(d, PL_RTYPE_VERTEXSHADER, PL_POOL_MANAGED, 0);
  o->info = std::move(info);
  o->bytecode = std::move(bytecode);
  // The handle exists only once the object does, so it is added to the info here. The mirror
  // recognises the shader by it.
  o->info.handle = o->c.handle;
  *out = o;
  return kPlOk;
}

PlResult plDeviceCreatePixelShader(PlDevice* dev, const void* code, size_t size, PlPixelShader** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreatePixelShader");
  if (!out) return kPlErrInvalidCall;
  PlShaderInfo info;
  std::shared_ptr<const PlShaderBytecode> bytecode;
  if (PlResult r = makeShaderInfo(code, size, PL_SHADER_PIXEL, &info, &bytecode); plFailed(r)) return r;
  if (plHeadlessFailHit(PL_FAIL_CREATE_PIXEL_SHADER)) return kPlErrOutOfMemory;
  HlPS* o = makeObject<HlPS>(d, PL_RTYPE_PIXELSHADER, PL_POOL_MANAGED, 0);
  o->info = std::move(info);
  o->bytecode = std::move(bytecode);
  o->info.handle = o->c.handle;
  *out = o;
  return kPlOk;
}

PlResult plDeviceSetVertexShader(PlDevice* dev, PlVertexShader* s) {
  return slotSet(dev, "plDeviceSetVertexShader", vertexShaderAt, com(s), anyObject,
                 [](HlDevice* d, const HlCommon*) { setShaderMirror(d); });
}
PlResult plDeviceGetVertexShader(PlDevice* dev, PlVertexShader** out) {
  return slotGet(dev, "plDeviceGetVertexShader", vertexShaderAt, out);
}

PlResult plDeviceSetPixelShader(PlDevice* dev, PlPixelShader* s) {
  return slotSet(dev, "plDeviceSetPixelShader", pixelShaderAt, com(s), anyObject,
                 [](HlDevice* d, const HlCommon*) { setShaderMirror(d); });
}

PlResult plDeviceSetVertexShaderConstantF(PlDevice* dev, uint32_t start, const float* data, uint32_t n) {
  return deviceCall(dev, "plDeviceSetVertexShaderConstantF",
                    [&](HlDevice* d) { return setConstants(d->vsF, d->vsFSet, kVsConsts, start, data, n); });
}
PlResult plDeviceSetPixelShaderConstantF(PlDevice* dev, uint32_t start, const float* data, uint32_t n) {
  return deviceCall(dev, "plDeviceSetPixelShaderConstantF",
                    [&](HlDevice* d) { return setConstants(d->psF, d->psFSet, kPsConsts, start, data, n); });
}

namespace {
// Copies whole registers of `width` 32-bit values: 4 for the integer constants and 1 for the
// boolean ones. The range check is the one in setConstants, so nothing is written when the range
// does not fit.
PlResult setInts(int32_t* regs, uint32_t width, uint32_t limit, uint32_t start, const int32_t* data, uint32_t n) {
  if (!data || start > limit || n > limit - start) return kPlErrInvalidCall;
  std::memcpy(regs + size_t(start) * width, data, size_t(n) * width * 4);
  return kPlOk;
}
}  // namespace

PlResult plDeviceSetVertexShaderConstantI(PlDevice* dev, uint32_t start, const int32_t* data, uint32_t n) {
  return deviceCall(dev, "plDeviceSetVertexShaderConstantI",
                    [&](HlDevice* d) { return setInts(&d->vsI[0][0], 4, kIntConsts, start, data, n); });
}
PlResult plDeviceSetVertexShaderConstantB(PlDevice* dev, uint32_t start, const int32_t* data, uint32_t n) {
  return deviceCall(dev, "plDeviceSetVertexShaderConstantB",
                    [&](HlDevice* d) { return setInts(d->vsB, 1, kBoolConsts, start, data, n); });
}
PlResult plDeviceSetPixelShaderConstantI(PlDevice* dev, uint32_t start, const int32_t* data, uint32_t n) {
  return deviceCall(dev, "plDeviceSetPixelShaderConstantI",
                    [&](HlDevice* d) { return setInts(&d->psI[0][0], 4, kIntConsts, start, data, n); });
}
PlResult plDeviceSetPixelShaderConstantB(PlDevice* dev, uint32_t start, const int32_t* data, uint32_t n) {
  return deviceCall(dev, "plDeviceSetPixelShaderConstantB",
                    [&](HlDevice* d) { return setInts(d->psB, 1, kBoolConsts, start, data, n); });
}

// ===========================================================================
// Drawing.
PlResult plDeviceDrawPrimitive(PlDevice* dev, PlPrimitiveType type, uint32_t startVertex, uint32_t primCount) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceDrawPrimitive");
  PlDrawRecord r;
  r.kind = PL_DRAW_PRIMITIVE;
  r.primType = type;
  r.primCount = primCount;
  r.startVertex = startVertex;
  return recordDraw(d, "plDeviceDrawPrimitive", std::move(r), nullptr, nullptr, 0, 0);
}

PlResult plDeviceDrawIndexedPrimitive(PlDevice* dev, PlPrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t numVertices, uint32_t startIndex, uint32_t primCount) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceDrawIndexedPrimitive");
  // Refused here, before recordDraw, which takes a null index pointer to mean a draw without
  // indices.
  if (!d->indices) {
    reportDrawFault("plDeviceDrawIndexedPrimitive", "no index buffer is set");
    return kPlErrInvalidCall;
  }
  const HlBufferData& ib = as<HlIB>(d->indices)->b;
  PlDrawRecord r;
  r.kind = PL_DRAW_INDEXED;
  r.primType = type;
  r.primCount = primCount;
  r.baseVertex = baseVertex;
  r.minIndex = minIndex;
  r.numVertices = numVertices;
  r.startIndex = startIndex;
  return recordDraw(d, "plDeviceDrawIndexedPrimitive", std::move(r), nullptr, ib.bytes.data(), ib.bytes.size(),
                    ib.format == PL_FMT_INDEX32 ? 4 : 2);
}

PlResult plDeviceDrawPrimitiveUP(PlDevice* dev, PlPrimitiveType type, uint32_t primCount, const void* vertices,
                                 uint32_t stride) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceDrawPrimitiveUP");
  if (!vertices || stride == 0) return kPlErrInvalidCall;
  PlDrawRecord r;
  r.kind = PL_DRAW_PRIMITIVE_UP;
  r.primType = type;
  r.primCount = primCount;
  // The size is worked out from the draw itself, as the caller states none: 2 triangles as a list
  // are 6 vertices, which at stride 20 gives 120 bytes. The caller's memory must hold that many.
  StreamView up{static_cast<const uint8_t*>(vertices), size_t(plPrimitiveVertexCount(type, primCount)) * stride,
                stride};
  // The caller's memory stands in for stream 0 for this draw only.
  bindSlot(d->stream[0], nullptr);
  // Put into the mirror so that the draw's record shows the stride; the handle of 0 tells that no
  // buffer was involved.
  d->rec.state.stream[0] = PlStreamBinding{0, 0, stride};
  PlResult res = recordDraw(d, "plDeviceDrawPrimitiveUP", std::move(r), &up, nullptr, 0, 0);
  // The buffer that was bound to stream 0 before is not put back. A caller must set stream 0 again
  // before its next draw from buffers.
  d->rec.state.stream[0] = PlStreamBinding{};
  return res;
}

// ===========================================================================
// Textures.
PlResult plDeviceCreateTexture(PlDevice* dev, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               PlFormat format, PlPool pool, PlTexture** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateTexture");
  if (!out) return kPlErrInvalidCall;
  // Both extents are held to the smaller of the two limits, as checkTextureArgs takes a single
  // one.
  uint32_t maxExtent = std::min(d->caps.maxTextureWidth, d->caps.maxTextureHeight);
  if (PlResult r = checkTextureArgs(d, width, height, 1, &levels, usage, format, pool, maxExtent); plFailed(r))
    return r;
  HlTexture* o = makeObject<HlTexture>(d, PL_RTYPE_TEXTURE, pool, usage);
  initImage(o->img, width, height, 1, levels, 1, format);
  *out = o;
  return kPlOk;
}

PlResult plDeviceCreateVolumeTexture(PlDevice* dev, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                     uint32_t usage, PlFormat format, PlPool pool, PlVolumeTexture** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateVolumeTexture");
  // Volume textures cannot be render targets here, and they have a size limit of their own.
  if (!out || (usage & PL_USAGE_RENDERTARGET)) return kPlErrInvalidCall;
  if (PlResult r = checkTextureArgs(d, width, height, depth, &levels, usage, format, pool, d->caps.maxVolumeExtent);
      plFailed(r))
    return r;
  HlVolume* o = makeObject<HlVolume>(d, PL_RTYPE_VOLUMETEXTURE, pool, usage);
  initImage(o->img, width, height, depth, levels, 1, format);
  *out = o;
  return kPlOk;
}

PlResult plDeviceCreateCubeTexture(PlDevice* dev, uint32_t edge, uint32_t levels, uint32_t usage, PlFormat format,
                                   PlPool pool, PlCubeTexture** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateCubeTexture");
  if (!out) return kPlErrInvalidCall;
  uint32_t maxExtent = std::min(d->caps.maxTextureWidth, d->caps.maxTextureHeight);
  if (PlResult r = checkTextureArgs(d, edge, edge, 1, &levels, usage, format, pool, maxExtent); plFailed(r)) return r;
  HlCube* o = makeObject<HlCube>(d, PL_RTYPE_CUBETEXTURE, pool, usage);
  // Six faces, each with its own full set of levels; with 3 levels that makes 18 separately
  // lockable images.
  initImage(o->img, edge, edge, 1, levels, 6, format);
  *out = o;
  return kPlOk;
}

// Takes no guard, as the level count does not change after creation. It therefore also works for a
// texture whose device is gone.
uint32_t plTextureGetLevelCount(PlBaseTexture* t) {
  HlCommon* c = com(t);
  if (!c || !imageOf(c)) return 0;
  return imageOf(c)->levels;
}

namespace {
// Describes a level of a plain or cube texture. All faces of a cube have the same size, so no face
// is needed. The two zeros are the multisample type and quality, which levels do not have.
PlResult surfaceDesc(HlCommon* c, uint32_t level, PlSurfaceDesc* out) {
  HlImage& img = *imageOf(c);
  if (!out || level >= img.levels) return kPlErrInvalidCall;
  *out = PlSurfaceDesc{img.format, PL_RTYPE_SURFACE, c->usage, c->pool, 0, 0, levelDim(img.width, level),
                       levelDim(img.height, level)};
  return kPlOk;
}
}  // namespace

PlResult plTextureGetLevelDesc(PlTexture* t, uint32_t level, PlSurfaceDesc* out) {
  HL_OBJECT_CALL(t, "plTextureGetLevelDesc");
  return surfaceDesc(c, level, out);
}

PlResult plTextureLockRect(PlTexture* t, uint32_t level, PlLockedRect* out, const PlRect* rect, uint32_t flags) {
  HL_OBJECT_CALL(t, "plTextureLockRect");
  (void)flags;
  if (!out) return kPlErrInvalidCall;
  // Only storage for rectToBox; lockLevel is done with it before this returns.
  PlBox box;
  return lockLevel(c, 0, level, rectToBox(rect, &box), &out->pitch, nullptr, &out->bits);
}

PlResult plTextureUnlockRect(PlTexture* t, uint32_t level) {
  HL_OBJECT_CALL(t, "plTextureUnlockRect");
  return unlockLevel(c, 0, level);
}

PlResult plTextureGetSurfaceLevel(PlTexture* t, uint32_t level, PlSurface** out) {
  HL_OBJECT_CALL(t, "plTextureGetSurfaceLevel");
  return levelSurface(c, 0, level, out);
}

PlResult plVolumeTextureGetLevelDesc(PlVolumeTexture* t, uint32_t level, PlVolumeDesc* out) {
  HL_OBJECT_CALL(t, "plVolumeTextureGetLevelDesc");
  HlImage& img = *imageOf(c);
  if (!out || level >= img.levels) return kPlErrInvalidCall;
  *out = PlVolumeDesc{img.format, PL_RTYPE_VOLUME, c->usage, c->pool, levelDim(img.width, level),
                      levelDim(img.height, level), levelDim(img.depth, level)};
  return kPlOk;
}

PlResult plVolumeTextureLockBox(PlVolumeTexture* t, uint32_t level, PlLockedBox* out, const PlBox* box,
                                uint32_t flags) {
  HL_OBJECT_CALL(t, "plVolumeTextureLockBox");
  (void)flags;
  if (!out) return kPlErrInvalidCall;
  // The only lock that asks for a slice pitch: slices follow each other in the stored bytes, each
  // rowPitch times the number of rows long.
  return lockLevel(c, 0, level, box, &out->rowPitch, &out->slicePitch, &out->bits);
}

PlResult plVolumeTextureUnlockBox(PlVolumeTexture* t, uint32_t level) {
  HL_OBJECT_CALL(t, "plVolumeTextureUnlockBox");
  return unlockLevel(c, 0, level);
}

PlResult plCubeTextureGetLevelDesc(PlCubeTexture* t, uint32_t level, PlSurfaceDesc* out) {
  HL_OBJECT_CALL(t, "plCubeTextureGetLevelDesc");
  return surfaceDesc(c, level, out);
}

PlResult plCubeTextureLockRect(PlCubeTexture* t, PlCubeFace face, uint32_t level, PlLockedRect* out,
                               const PlRect* rect, uint32_t flags) {
  HL_OBJECT_CALL(t, "plCubeTextureLockRect");
  (void)flags;
  if (!out) return kPlErrInvalidCall;
  PlBox box;
  // The face is not checked here; lockLevel compares it with the six the image has.
  return lockLevel(c, face, level, rectToBox(rect, &box), &out->pitch, nullptr, &out->bits);
}

PlResult plCubeTextureUnlockRect(PlCubeTexture* t, PlCubeFace face, uint32_t level) {
  HL_OBJECT_CALL(t, "plCubeTextureUnlockRect");
  return unlockLevel(c, face, level);
}

PlResult plCubeTextureGetSurface(PlCubeTexture* t, PlCubeFace face, uint32_t level, PlSurface** out) {
  HL_OBJECT_CALL(t, "plCubeTextureGetSurface");
  return levelSurface(c, face, level, out);
}

// ===========================================================================
// Surfaces and targets.
PlResult plSurfaceGetDesc(PlSurface* s, PlSurfaceDesc* out) {
  HL_OBJECT_CALL(s, "plSurfaceGetDesc");
  if (!out) return kPlErrInvalidCall;
  HlSurface* o = as<HlSurface>(c);
  *out = PlSurfaceDesc{o->format, PL_RTYPE_SURFACE, c->usage, c->pool, o->msType, o->msQuality, o->width, o->height};
  return kPlOk;
}

PlResult plDeviceCreateDepthStencilSurface(PlDevice* dev, uint32_t width, uint32_t height, PlFormat format,
                                           uint32_t multiSample, uint32_t quality, bool discard, PlSurface** out) {
  HlDevice* d = devOf(dev);
  Guard g(d, "plDeviceCreateDepthStencilSurface");
  (void)discard;
  if (!out || width == 0 || height == 0) return kPlErrInvalidCall;
  if (format != PL_FMT_D16 && format != PL_FMT_D16_LOCKABLE && format != PL_FMT_D24S8 && format != PL_FMT_D24X8 &&
      format != PL_FMT_D32)
    return kPlErrInvalidCall;
  if (plHeadlessFailHit(PL_FAIL_CREATE_SURFACE)) return kPlErrOutOfVideoMemory;
  // Created in the default pool, so it must be released before a device reset. It is not
  // device-owned, and thus appears in the created and destroyed counters.
  HlSurface* s = makeSurface(d, width, height, format, PL_USAGE_DEPTHSTENCIL, false);
  s->msType = multiSample;
  s->msQuality = quality;
  *out = s;
  return kPlOk;
}

PlResult plDeviceGetBackBuffer(PlDevice* dev, PlSurface** out) {
  return deviceCall(dev, "plDeviceGetBackBuffer", [&](HlDevice* d) {
    // The back buffer is held as a surface pointer and not in a slot, so a local pointer stands in
    // for the slot. The reference it hands out must be released before plDeviceReset, which
    // otherwise refuses.
    HlCommon* c = &d->backBuffer->c;
    return takeSlot(&c, out);
  });
}

PlResult plDeviceSetRenderTarget(PlDevice* dev, uint32_t index, PlSurface* s) {
  // The first target cannot be emptied; setting it fits the viewport and
  // scissor to it.
  auto at = [index](HlDevice* d) { return index < d->caps.numSimultaneousRTs && index < 4 ? &d->rt[index] : nullptr; };
  auto fits = [index](const HlCommon* c) { return c ? (c->usage & PL_USAGE_RENDERTARGET) != 0 : index != 0; };
  return slotSet(dev, "plDeviceSetRenderTarget", at, com(s), fits, [index](HlDevice* d, HlCommon* c) {
    d->rec.state.renderTarget[index] = handleOf(c);
    // The other targets leave the viewport and scissor alone. For index 0 the surface cannot be
    // null here, since `fits` refused that.
    if (index != 0) return;
    HlSurface* o = as<HlSurface>(c);
    // A caller that wants a smaller viewport has to set it after the target: binding a 256 x 256
    // surface replaces any earlier viewport by 0, 0, 256, 256 with depth range 0 to 1.
    d->rec.state.viewport = PlViewport{0, 0, o->width, o->height, 0.0f, 1.0f};
    d->rec.state.scissor = fullRect(o);
  });
}
PlResult plDeviceGetRenderTarget(PlDevice* dev, uint32_t index, PlSurface** out) {
  auto at = [index](HlDevice* d) { return index < 4 ? &d->rt[index] : nullptr; };
  // An empty target slot answers kPlErrNotFound and a null surface, so a caller can tell it from a
  // bad index, which is an invalid call.
  return slotGet(dev, "plDeviceGetRenderTarget", at, out, kPlErrNotFound);
}

PlResult plDeviceSetDepthStencilSurface(PlDevice* dev, PlSurface* s) {
  return slotSet(
      dev, "plDeviceSetDepthStencilSurface", depthAt, com(s),
      [](const HlCommon* c) { return !c || (c->usage & PL_USAGE_DEPTHSTENCIL); },
      [](HlDevice* d, const HlCommon* c) { d->rec.state.depthStencil = handleOf(c); });
}
PlResult plDeviceGetDepthStencilSurface(PlDevice* dev, PlSurface** out) {
  return slotGet(dev, "plDeviceGetDepthStencilSurface", depthAt, out, kPlErrNotFound);
}
