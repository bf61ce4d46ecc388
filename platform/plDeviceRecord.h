// Test inspection of the headless device: the mirror of every state, one
// record per draw, resource accounting, the lock log, thread-ownership
// violations and the switches tests use to set caps, inject failures and
// lose the device. Only tests and tools include this; game code never does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plDevice.h"
#include "platform/plShader.h"

// What a shader object was made from.
struct PlShaderInfo {
  uint32_t handle = 0;  // plResourceHandle of the shader, 0 for none
  bool vertex = false;
  std::string profile;  // "" when the bytecode is not of the compiler's form
  std::string entry;
  std::string macros;  // "NAME=VALUE;..." in the order given to the compiler
  std::vector<std::string> uniforms;  // top-level uniforms that got registers
  uint32_t size = 0;
  uint32_t hash = 0;  // of the bytecode
};

struct PlStreamBinding {
  uint32_t buffer = 0;  // handle, 0 for none
  uint32_t offset = 0;
  uint32_t stride = 0;
};

// The whole device state as the device sees it.
struct PlStateMirror {
  uint32_t renderState[kPlRenderStateLimit];
  uint32_t samplerState[kPlMaxSamplers][kPlSamplerStateCount + 1];  // index 1..13
  uint32_t stageState[kPlMaxTextureStages][kPlTextureStageStateLimit];
  uint32_t texture[kPlMaxSamplers];  // handles
  uint32_t vertexDecl = 0;           // handle, 0 for none
  std::vector<PlVertexElement> declElements;  // of the declaration or the FVF, end marker excluded
  uint32_t fvf = 0;
  PlStreamBinding stream[kPlMaxStreams];
  uint32_t indices = 0;
  PlShaderInfo vertexShader;
  PlShaderInfo pixelShader;
  PlRect scissor{};
  PlViewport viewport{};
  uint32_t renderTarget[4] = {};
  uint32_t depthStencil = 0;
};

// One vertex as a draw consumed it, decoded through the declaration.
struct PlDecodedVertex {
  float position[4] = {0, 0, 0, 1};  // POSITION (w 1) or POSITIONT
  float normal[3] = {};
  uint32_t color = 0;     // COLOR 0 as 0xAARRGGBB
  uint32_t specular = 0;  // COLOR 1
  float texCoord[8][4] = {};
  uint32_t texCoordCount = 0;  // highest TEXCOORD usage index + 1
  bool hasPosition = false, hasNormal = false, hasColor = false;
};

// One shader constant register as it was when a draw ran.
struct PlConstantRegister {
  uint32_t index;
  float value[4];
};

enum PlDrawKind : uint32_t { PL_DRAW_PRIMITIVE, PL_DRAW_INDEXED, PL_DRAW_PRIMITIVE_UP, PL_DRAW_INDEXED_UP };

struct PlDrawRecord {
  PlDrawKind kind;
  PlPrimitiveType primType;
  uint32_t primCount = 0;
  uint32_t startVertex = 0;  // non-indexed
  int32_t baseVertex = 0;    // indexed
  uint32_t minIndex = 0, numVertices = 0, startIndex = 0;
  bool inScene = false;
  // A vertex or index lay outside its buffer or the indexed range; its slot
  // holds zeros. The draw is otherwise recorded as given.
  bool outOfRange = false;
  PlStateMirror state;
  // Non-indexed: the consumed vertices in order. Indexed: one vertex per index.
  std::vector<PlDecodedVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<PlConstantRegister> vsConstants;  // every register set so far
  std::vector<PlConstantRegister> psConstants;
};

struct PlLockRecord {
  uint32_t handle;
  PlResourceType type;
  uint32_t offset, size;  // bytes (size as locked, 0 resolved to the whole buffer)
  uint32_t flags;
  uint32_t usage;
  // DISCARD or NOOVERWRITE on a buffer without PL_USAGE_DYNAMIC (the flags
  // mean nothing there), or a lock of a locked buffer.
  bool misuse;
};

struct PlClearRecord {
  uint32_t flags, color;
  float z;
  uint32_t stencil;
  uint32_t renderTarget;
};

struct PlThreadViolation {
  std::string call;
  uint32_t thread;
  uint32_t owner;
};

struct PlCompileRecord {
  std::string profile, entry;
  std::string macros;  // "NAME=VALUE;..."
  std::vector<std::string> includes;  // files the include handler was asked for
  size_t sourceLength = 0;
  PlResult result = kPlOk;
};

// Each list keeps at most this many entries by default; past it the oldest
// go (a quarter at a time) and are counted, so a device left recording for
// hours holds a bounded window of its latest calls.
constexpr uint32_t kPlRecordLimit = 4096;

// Everything a device recorded. Valid while the device lives.
struct PlDeviceRecord {
  PlStateMirror state;
  std::vector<PlDrawRecord> draws;
  std::vector<PlClearRecord> clears;
  std::vector<PlLockRecord> locks;
  std::vector<PlThreadViolation> violations;
  uint32_t presents = 0;
  uint32_t resets = 0;
  uint32_t scenesBegun = 0, scenesEnded = 0;
  uint32_t droppedWhileLost = 0;  // draws and clears while the device was lost
  // Draws, clears and locks while recording was off (plHeadlessSetRecording).
  uint64_t unrecordedDraws = 0, unrecordedClears = 0, unrecordedLocks = 0;
  // Oldest entries dropped from the lists to keep them within the limit.
  uint64_t droppedDraws = 0, droppedClears = 0, droppedLocks = 0, droppedViolations = 0;
  uint32_t created[kPlResourceTypeCount] = {};
  uint32_t destroyed[kPlResourceTypeCount] = {};
};

PlDeviceRecord& plDeviceRecord(PlDevice* d);
// Forgets draws, clears, locks and violations (states and counters stay).
void plDeviceRecordClear(PlDevice* d);
// Objects alive (public references above 0) of a type, of all types with PL_RTYPE_NONE.
uint32_t plDeviceLiveCount(PlDevice* d, PlResourceType type = PL_RTYPE_NONE);
// Live default-pool objects (what blocks a reset).
uint32_t plDeviceLiveDefaultPool(PlDevice* d);
// Public reference count of an object.
uint32_t plResourceRefCount(const PlResource* r);
// The contents of a buffer or a texture level (for checks), null when out of range.
const uint8_t* plResourceBytes(PlResource* r, uint32_t level = 0, uint32_t face = 0, size_t* size = nullptr);

// ---------------------------------------------------------------------------
// Switches. They apply to devices created afterwards (caps, modes) or at once.
struct PlHeadlessConfig {
  PlCaps caps;
  uint32_t windowWidth = 1280, windowHeight = 720;  // client size for windowed devices
  PlFormat displayFormat = PL_FMT_X8R8G8B8;
  std::vector<PlDisplayMode> modes;  // adapter 0
  uint32_t adapterCount = 1;         // the other adapters list no modes
  bool checkThreads = true;
  // A present that waits for the retrace (any interval but IMMEDIATE) waits
  // for the next tick of this emulated vertical refresh on the platform
  // clock, so presents pace the game as a real display does. 0: no waiting.
  uint32_t refreshHz = 60;
  // New devices start recording draws, clears and locks (tests read them);
  // the program turns this off, as its runs are long.
  bool recording = true;
  // Entries each record list keeps (draws, clears, locks, violations).
  uint32_t recordLimit = kPlRecordLimit;
};
// The defaults: shader model 3, 8 simultaneous textures, one 1280x720 60 Hz mode.
PlHeadlessConfig& plHeadlessConfig();
void plHeadlessConfigReset();

enum PlFailPoint : uint32_t {
  PL_FAIL_CREATE_DEVICE,
  PL_FAIL_CREATE_TEXTURE,  // any texture kind
  PL_FAIL_CREATE_VERTEX_BUFFER,
  PL_FAIL_CREATE_INDEX_BUFFER,
  PL_FAIL_CREATE_VERTEX_DECL,
  PL_FAIL_CREATE_VERTEX_SHADER,
  PL_FAIL_CREATE_PIXEL_SHADER,
  PL_FAIL_CREATE_SURFACE,
  PL_FAIL_LOCK,
  PL_FAIL_RESET,
  PL_FAIL_COMPILE,  // the shader compiler
  PL_FAIL_POINT_COUNT,
};
// The next `count` calls at the point fail (after skipping `after` successes).
void plHeadlessFailNext(PlFailPoint point, uint32_t count = 1, uint32_t after = 0);
// Text the next failing compile reports as its errors.
void plHeadlessSetCompileError(const std::string& text);
void plHeadlessClearFailures();

// Recording on (the default, see PlHeadlessConfig::recording) stores draws,
// clears and locks in the record, within the limit; off, they are only
// counted, so long runs hold no records and benchmarks measure their callers
// rather than the recorder. Calls are validated alike either way.
void plHeadlessSetRecording(PlDevice* d, bool on);

// Loses the device: presents return kPlErrDeviceLost; TestCooperativeLevel
// returns kPlErrDeviceLost until plHeadlessSetResettable, then
// kPlErrDeviceNotReset until a successful reset.
void plHeadlessLoseDevice(PlDevice* d);
void plHeadlessSetResettable(PlDevice* d);

// One plDeviceCreate call, successful or not.
struct PlCreateAttempt {
  uint32_t adapter;
  PlDeviceType type;
  uint32_t behaviorFlags;
  bool windowed;
  uint32_t width, height, refreshRate;  // back buffer as asked (0 x 0: the window's)
  PlResult result;
};
// Device creations since the last clear, in call order (all threads).
std::vector<PlCreateAttempt> plHeadlessCreateAttempts();
void plHeadlessClearCreateAttempts();

// Compile requests since the last clear (all devices).
const std::vector<PlCompileRecord>& plHeadlessCompiles();
void plHeadlessClearCompiles();
