/*
 * Places a stage's objects, decorations and rings as the view comes near them. gmEvtLoadLayersFrom
 * copies the layer files to the heap and checks the copies, because entries are marked consumed in
 * place; the source pointers are kept for restoring rings and must outlive the copies. Object
 * layer 1 sets the map size that bounds the spawn passes. The manager task runs gmEvtState.step,
 * and gmEvtSpawnStep starts a view pass, by kind, block and entry, when the camera or view has
 * moved. Objects made at run time take records from a separate pool, so gmEvtRecFree and
 * gmEvtRecLayer first tell the two sorts apart.
 */
#include "game/objects/gmEvtMgr.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageRefusal.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"

// A null entry makes the spawn passes and gmEvtSpawnDeco skip that type.
GM_DECO_CREATE gmDecoTypeTable[kGmDecoTypeCount] = {};
// Per-type view size, the s that evtEntryWanted adds to its distances.
uint16_t gmDecoViewTable[kGmDecoTypeCount] = {};
GM_EVT_STATE gmEvtState = {};
// The low two bits choose which of the entry flag bits 12..15 suppresses an object: level 1 tests
// 0x2000.
int32_t gmEvtPlacementLevel = 1;

namespace {

// These margins widen the range of blocks visited by gmEvtSpawnView; whether an entry spawns is
// decided by the finer tests on its own position.
constexpr int32_t kEvtObjMargin = 256;
constexpr int32_t kEvtRingMargin = 16;
constexpr int32_t kEvtDecoMargin = 256;
constexpr uint32_t kEvtRingObjectType = 606;
constexpr uint32_t kEvtMapFileFirst = 6;  // object layers 6..8, decorations 9, rings 10

struct EvtRect {
  int32_t x0, y0, x1, y1;
};

// Points at the loader's data without owning it. It is set even when the copy is then refused,
// which is how gmEvtObjLayerRefused tells a refused layer from a missing one.
struct EvtSource {
  const uint8_t* bytes;  // the file the copy came from (pristine data)
  uint32_t size;
};

struct EvtLayers {
  uint8_t* objBlock;  // one heap block holding the three object layers
  uint8_t* decoBlock;
  uint8_t* ringBlock;
  GM_EVT_LAYER obj[kGmEvtObjLayers];
  GM_EVT_LAYER deco;
  GM_EVT_LAYER ring;
  EvtSource objSrc[kGmEvtObjLayers];
  EvtSource ringSrc;
};

// A set bit in a mask means the record of that index is taken. The masks hold 64 bits, so
// kGmEvtPoolSize must not be below 64, or evtTakeBit could return an index past the arrays.
struct EvtPools {
  GM_EVT_REC rec[kGmEvtPoolSize];
  int32_t layerWord[kGmEvtPoolSize];
  uint32_t mask[2];
  GM_DECO_REC deco[kGmEvtPoolSize];
  uint32_t decoMask[2];
};

// The position of the next entry to return. There is one for the whole program, so two iterations
// cannot be interleaved.
struct EvtIter {
  int32_t layer;
  int32_t block;
  uint32_t entry;
};

EvtLayers gEvtLayers{};
EvtPools gEvtPools{};
EvtIter gEvtIter{};
GS_TASK_HEAD* gEvtTask = nullptr;

// Takes the lowest clear bit and returns its index, or -1 when both words are full. With mask[0] =
// 0xB the trailing ones count 2, so bit 2 is set and 2 returned; with mask[0] full and mask[1] = 0
// the result is 32.
int32_t evtTakeBit(uint32_t mask[2]) {
  for (int32_t w = 0; w < 2; ++w) {
    if (mask[w] == 0xFFFFFFFFu) continue;
    const int32_t bit = std::countr_one(mask[w]);
    mask[w] |= 1u << bit;
    return w * 32 + bit;
  }
  return -1;
}

void evtFreeBit(uint32_t mask[2], int32_t index) { mask[index >> 5] &= ~(1u << (index & 31)); }

// Copies a file image into dst (when present) and checks it there; a layer
// that fails is said and absent.
void evtCopyLayer(uint8_t* dst, const uint8_t* src, uint32_t size, uint32_t entryBytes, GM_EVT_LAYER* layer,
                  const char* what) {
  *layer = GM_EVT_LAYER{};
  // The layer was cleared above, so an absent file or a failed allocation leaves a 0 x 0 layer,
  // for which gmEvtLayerBlock gives no entries.
  if (!dst || !src || size == 0) return;
  std::memcpy(dst, src, size);
  const char* why = nullptr;
  if (!gmEvtLayerCheck(dst, size, entryBytes, layer, &why)) gmStageRefuseSized("GM_EVT_MGR", src, size, "%s: %s", what, why);
}

uint8_t* evtAllocCopy(uint32_t size) {
  return size ? static_cast<uint8_t*>(kyHeapAlloc(size, 0)) : nullptr;
}

// The object layers lie one behind the other in one block, and their entries are read through
// GM_EVT_REC pointers with 16-bit fields. The check makes offsets even within a file, so each file
// must also start at an even place: 101 bytes take up 102.
uint32_t evtEven(uint32_t size) { return (size + 1u) & ~1u; }

bool evtNear(int32_t v, int32_t lo, int32_t hi, int32_t margin) { return lo - margin <= v && v <= hi + margin; }
bool evtStrictlyInside(int32_t v, int32_t lo, int32_t hi, int32_t margin) {
  return lo - margin < v && v < hi + margin;
}

// With both flags an entry must lie in a band around the rectangle: no further out than s + 48,
// and not strictly within s + 16 on both axes. For x 1000..1400 and s = 64, x may be 888..1512,
// and an entry level with the view is refused from 921 to 1479. This keeps objects from appearing
// in sight. With neither flag everything is wanted.
bool evtEntryWanted(int32_t flags, int32_t x, int32_t y, int32_t s, const EvtRect& in, const EvtRect& out) {
  if ((flags & kGmEvtSpawnInside) && !(evtNear(x, in.x0, in.x1, s + 48) && evtNear(y, in.y0, in.y1, s + 48))) {
    return false;
  }
  if ((flags & kGmEvtSpawnOutside) && evtStrictlyInside(x, out.x0, out.x1, s + 16) &&
      evtStrictlyInside(y, out.y0, out.y1, s + 16)) {
    return false;
  }
  return true;
}

void evtSpawnLayerBlock(const GM_EVT_LAYER& layer, int32_t bx, int32_t by, int32_t flags, const EvtRect& in,
                        const EvtRect& out) {
  uint8_t* entries = nullptr;
  const uint32_t n = gmEvtLayerBlock(layer, bx, by, &entries);
  for (uint32_t i = 0; i < n; ++i) {
    GM_EVT_REC* e = reinterpret_cast<GM_EVT_REC*>(entries + i * kGmEvtObjEntryBytes);
    if ((flags & kGmEvtSpawnStartOnly) && !(e->flags & 0x8000)) continue;
    if (e->x == 255) continue;
    const int32_t s = gmObjTypeViewSize(e->type);
    const int32_t x = bx * 256 + e->x, y = by * 256 + e->y;
    if (!evtEntryWanted(flags, x, y, s, in, out)) continue;
    const GM_OBJ_CREATE create = gmObjTypeCreate(e->type);
    if (!create) continue;
    // An entry suppressed at this level is consumed, so later passes stop at the 255 test. This
    // comes after the range and create tests, so entries out of range or without a create function
    // stay unmarked.
    if (e->flags & (1u << (12 + (gmEvtPlacementLevel & 3)))) {
      e->x = 255;
      continue;
    }
    // The entry itself is handed over as the record, not a copy; gmEvtRecLayer later finds the
    // layer from its address.
    gmObjTypeMake(e->type, e, float(x), float(y), 0);
  }
}

void evtSpawnBlockObjs(int32_t bx, int32_t by, int32_t flags, const EvtRect& in, const EvtRect& out) {
  for (const GM_EVT_LAYER& layer : gEvtLayers.obj) evtSpawnLayerBlock(layer, bx, by, flags, in, out);
}

void evtSpawnBlockDecos(int32_t bx, int32_t by, int32_t flags, const EvtRect& in, const EvtRect& out) {
  uint8_t* entries = nullptr;
  const uint32_t n = gmEvtLayerBlock(gEvtLayers.deco, bx, by, &entries);
  for (uint32_t i = 0; i < n; ++i) {
    GM_DECO_REC* e = reinterpret_cast<GM_DECO_REC*>(entries + i * kGmEvtDecoEntryBytes);
    // The type comes from the file and indexes both tables below, so it must be bounded first.
    if (e->x == 255 || e->type >= kGmDecoTypeCount) continue;
    const int32_t x = bx * 256 + e->x, y = by * 256 + e->y;
    if (!evtEntryWanted(flags, x, y, gmDecoViewTable[e->type], in, out)) continue;
    if (const GM_DECO_CREATE create = gmDecoTypeTable[e->type]) create(e, float(x), float(y), 0);
  }
}

int32_t evtRingMargin() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  return h.ringSpawnMargin ? h.ringSpawnMargin() : 20;
}

// Rings ignore the flags: there is no outer test, so rings already in view are added too. With the
// default margin of 20 they are taken up to 68 units beyond the rectangle.
void evtSpawnBlockRings(int32_t bx, int32_t by, int32_t, const EvtRect& in, const EvtRect&) {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  uint8_t* entries = nullptr;
  const uint32_t n = gmEvtLayerBlock(gEvtLayers.ring, bx, by, &entries);
  if (n == 0 || !h.ringAdd) return;
  const int32_t margin = evtRingMargin() + 48;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* e = entries + i * kGmEvtRingEntryBytes;
    if (e[0] == 255) continue;
    const int32_t x = bx * 256 + e[0], y = by * 256 + e[1];
    if (!evtNear(x, in.x0, in.x1, margin) || !evtNear(y, in.y0, in.y1, margin)) continue;
    h.ringAdd(e, float(x), float(y), h.ringPlaneDepth ? h.ringPlaneDepth() : 0.0f);
  }
}

using EvtBlockFn = void (*)(int32_t bx, int32_t by, int32_t flags, const EvtRect& in, const EvtRect& out);

// The blocks of one kind: bx in [first(x0), last(x1)] by x and likewise by y,
// limited to the map's blocks.
void evtSpawnBlocks(EvtBlockFn fn, int32_t bx0, int32_t by0, int32_t bx1, int32_t by1, int32_t flags,
                    const EvtRect& in, const EvtRect& out) {
  // Callers may pass blocks beyond the map, such as gmEvtSpawnStart's one past the last. The last
  // block is inclusive, so a map of size 0 gives -1 and the loops do not run.
  bx0 = std::max(bx0, 0);
  by0 = std::max(by0, 0);
  bx1 = std::min(bx1, (gmEvtState.mapW >> 8) - 1);
  by1 = std::min(by1, (gmEvtState.mapH >> 8) - 1);
  for (int32_t by = by0; by <= by1; ++by) {
    for (int32_t bx = bx0; bx <= bx1; ++bx) fn(bx, by, flags, in, out);
  }
}


int32_t evtMargin(int32_t kind) {
  return kind == 1 ? kEvtRingMargin : kind == 0 ? kEvtObjMargin : kEvtDecoMargin;
}

// The order is tied to evtMargin: 0 objects, 1 rings, 2 decorations.
constexpr EvtBlockFn kEvtKinds[3] = {evtSpawnBlockObjs, evtSpawnBlockRings, evtSpawnBlockDecos};

// The inner max keeps the upper bound at 0 or more for a map without size; std::clamp is undefined
// when the upper bound is below the lower.
int32_t evtClamp(int32_t v, int32_t extent) { return std::clamp(v, 0, std::max(extent - 1, 0)); }

void evtSetMapSize() {
  gmEvtState.mapW = int32_t(gEvtLayers.obj[1].w) * 256;
  gmEvtState.mapH = int32_t(gEvtLayers.obj[1].h) * 256;
}

// The step runs before the eye is stored, so gmEvtSpawnStep compares with the eye of the previous
// run; storing it first would hide every camera move. While the system is stopped the old eye is
// kept, and a move made meanwhile is seen afterwards.
void evtMgrMain(GS_TASK_HEAD*) {
  if (gmObjSys.sysFlags & kGmSysStop) return;
  if (gmEvtState.step) gmEvtState.step();
  if (const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex)) {
    gmEvtState.prevCamX = cam->eye.x;
    gmEvtState.prevCamY = cam->eye.y;
  }
}

void evtMgrClear() {
  gEvtTask = nullptr;
  gmEvtState.step = nullptr;
}

void evtMgrDestroy(GS_TASK_HEAD*) { evtMgrClear(); }

// Null once the entry index passes the block's count, which tells gmEvtIterNext to go to the next
// block. The max guards the division for a layer of width 0.
GM_EVT_REC* evtIterAt(const EvtIter& it) {
  const GM_EVT_LAYER& layer = gEvtLayers.obj[it.layer];
  uint8_t* entries = nullptr;
  const uint32_t n = gmEvtLayerBlock(layer, it.block % std::max<int32_t>(layer.w, 1),
                                     it.block / std::max<int32_t>(layer.w, 1), &entries);
  return it.entry < n ? reinterpret_cast<GM_EVT_REC*>(entries + it.entry * kGmEvtObjEntryBytes) : nullptr;
}

}  // namespace

// --- layers ---

void gmEvtLoadLayersFrom(const uint8_t* const objects[kGmEvtObjLayers], const uint32_t objectSizes[kGmEvtObjLayers],
                         const uint8_t* deco, uint32_t decoSize, const uint8_t* ring, uint32_t ringSize) {
  // Frees the previous copies and forgets their sources, so loading twice does not leak.
  gmEvtFreeLayers();
  uint32_t total = 0;
  for (int32_t i = 0; i < kGmEvtObjLayers; ++i) total += objects[i] ? evtEven(objectSizes[i]) : 0;
  gEvtLayers.objBlock = evtAllocCopy(total);
  uint32_t at = 0;
  for (int32_t i = 0; i < kGmEvtObjLayers; ++i) {
    if (!objects[i] || !gEvtLayers.objBlock) continue;
    gEvtLayers.objSrc[i] = EvtSource{objects[i], objectSizes[i]};
    static const char* const kWhat[kGmEvtObjLayers] = {"object layer 0", "object layer 1", "object layer 2"};
    evtCopyLayer(gEvtLayers.objBlock + at, objects[i], objectSizes[i], kGmEvtObjEntryBytes, &gEvtLayers.obj[i],
                 kWhat[i]);
    // Advances for a refused layer as well, in the same even steps that made up the total, so the
    // copies stay inside the block.
    at += evtEven(objectSizes[i]);
  }
  gEvtLayers.ringBlock = ring ? evtAllocCopy(ringSize) : nullptr;
  gEvtLayers.ringSrc = EvtSource{ring, ringSize};
  evtCopyLayer(gEvtLayers.ringBlock, ring, ringSize, kGmEvtRingEntryBytes, &gEvtLayers.ring, "ring layer");
  gEvtLayers.decoBlock = deco ? evtAllocCopy(decoSize) : nullptr;
  evtCopyLayer(gEvtLayers.decoBlock, deco, decoSize, kGmEvtDecoEntryBytes, &gEvtLayers.deco, "decoration layer");
  evtSetMapSize();
  // Object layer 1 gives the map its size: without it every layer is
  // outside the map, and nothing is placed.
  if (!gEvtLayers.obj[1].bytes) {
    const void* where = objects[1] ? static_cast<const void*>(objects[1]) : gmStageMapArchives()[0].data;
    if (!where) {
      // No file to name: the archive that holds the layers never loaded (the
      // stage load's line names the files it could not read).
      kyDebugPrintf("GM_EVT_MGR: the stage's map archive did not load: the map has no size, and no object, ring, "
                    "decoration or player start is placed\n");
    } else {
      gmStageRefuse("GM_EVT_MGR", where, "object layer 1 is %s: the map has no size, and no object, ring, "
                    "decoration or player start is placed", objects[1] ? "refused" : "empty or missing");
    }
  }
}

void gmEvtLoadLayers() {
  const uint8_t* files[5] = {};
  uint32_t sizes[5] = {};
  const auto* archive = static_cast<const KY_ARCHIVE*>(gmStageMapArchives()[0].data);
  for (uint32_t i = 0; archive && i < 5; ++i) {
    // Files 6..10 land in 0..4: three object layers, then decorations at 3 and rings at 4. A
    // missing or empty entry becomes null, which the loader takes as an absent layer.
    KY_ARCHIVE_ENTRY* entry = nullptr;
    files[i] = static_cast<const uint8_t*>(kyArchiveEntry(archive, kEvtMapFileFirst + i, &entry));
    sizes[i] = files[i] && entry ? entry->size : 0;
    if (sizes[i] == 0) files[i] = nullptr;
  }
  gmEvtLoadLayersFrom(files, sizes, files[3], sizes[3], files[4], sizes[4]);
}

// Layer entries used as records live in these blocks, so pointers to them dangle after this call.
void gmEvtFreeLayers() {
  for (uint8_t* block : {gEvtLayers.objBlock, gEvtLayers.decoBlock, gEvtLayers.ringBlock}) {
    if (block) kyHeapFree(block);
  }
  gEvtLayers = EvtLayers{};
}

void gmEvtStageClientInstall() {
  gmStageClientSet(kGmClientLayers, GM_STAGE_CLIENT{gmEvtLoadLayers, nullptr, gmEvtFreeLayers, nullptr});
}

// True when a file was given but its copy failed the check; false for a missing layer or an index
// out of range.
bool gmEvtObjLayerRefused(int32_t layer) {
  if (layer < 0 || layer >= kGmEvtObjLayers) return false;
  return gEvtLayers.objSrc[layer].bytes && !gEvtLayers.obj[layer].bytes;
}

const GM_EVT_LAYER& gmEvtObjLayer(int32_t layer) {
  static const GM_EVT_LAYER kNone{};
  return layer >= 0 && layer < kGmEvtObjLayers ? gEvtLayers.obj[layer] : kNone;
}
const GM_EVT_LAYER& gmEvtDecoLayer() { return gEvtLayers.deco; }
const GM_EVT_LAYER& gmEvtRingLayer() { return gEvtLayers.ring; }

// --- manager task ---

GS_TASK_HEAD* gmEvtMgrCreate() {
  // Clears step and the map size too. The size is therefore worked out again below from the layers
  // already loaded, and a step must be set after this call.
  gmEvtState = GM_EVT_STATE{};
  gEvtTask = gsTaskCreate("GM_EVT_MGR", 5, evtMgrMain, evtMgrDestroy, 0, 0, 0x1090, 0);
  evtSetMapSize();
  return gEvtTask;
}

GS_TASK_HEAD* gmEvtMgrTask() { return gEvtTask; }

void gmEvtMgrEnd() {
  if (gEvtTask) kyTaskEnd(gEvtTask->task);
  evtMgrClear();
}

// With the eye and the view both still, no entry can newly reach the spawn band, so the pass is
// left out. Without a camera the view alone decides.
void gmEvtSpawnStep() {
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  const bool camMoved = cam && (cam->eye.x != gmEvtState.prevCamX || cam->eye.y != gmEvtState.prevCamY);
  const GM_SCROLL& sc = gmObjSys.scroll;
  const bool viewMoved = sc.view[0] != sc.viewPrev[0] || sc.view[1] != sc.viewPrev[1];
  if (camMoved || viewMoved) gmEvtSpawnView(kGmEvtSpawnInside | kGmEvtSpawnOutside);
}

// --- spawning ---

void gmEvtSpawnStart() {
  const EvtRect all{0, 0, gmEvtState.mapW - 1, gmEvtState.mapH - 1};
  // Neither range flag is given, so position does not matter: entries with flag 0x8000 are tried
  // across the whole map. Rings and decorations are not part of this pass.
  evtSpawnBlocks(evtSpawnBlockObjs, 0, 0, gmEvtState.mapW >> 8, gmEvtState.mapH >> 8, kGmEvtSpawnStartOnly, all, all);
}

void gmEvtSpawnView(int32_t flags) {
  EvtRect r;
  r.x0 = int32_t(gmObjSys.scroll.view[0]);
  r.y0 = int32_t(gmObjSys.scroll.view[1]);
  // The far edges are taken before clamping. A view at -100 with width 400 ends at 300; clamping
  // the near edge first would move the end to 400.
  r.x1 = r.x0 + gmObjSys.viewW;
  r.y1 = r.y0 + gmObjSys.viewH;
  r.x0 = evtClamp(r.x0, gmEvtState.mapW);
  r.x1 = evtClamp(r.x1, gmEvtState.mapW);
  r.y0 = evtClamp(r.y0, gmEvtState.mapH);
  r.y1 = evtClamp(r.y1, gmEvtState.mapH);
  for (int32_t kind = 0; kind < 3; ++kind) {
    // Objects and decorations get 256 + 271 = 527, which covers view sizes up to 479 (479 + 48); a
    // larger type is found only as far out as the visited blocks go. Shifting right by 8 rounds
    // down, so negative positions give negative blocks, which evtSpawnBlocks cuts off.
    const int32_t m = evtMargin(kind) + 271;
    evtSpawnBlocks(kEvtKinds[kind], (r.x0 - m) >> 8, (r.y0 - m) >> 8, (r.x1 + m) >> 8, (r.y1 + m) >> 8, flags, r,
                   r);
  }
}

// Without the outside flag, entries within the rectangle itself spawn as well, unlike in the
// per-frame view pass.
void gmEvtSpawnRect(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  EvtRect r{x0, y0, x1, y1};
  r.x0 = std::min(r.x0, gmEvtState.mapW - 1);
  r.x1 = std::min(r.x1, gmEvtState.mapW - 1);
  r.y0 = std::min(r.y0, gmEvtState.mapH - 1);
  r.y1 = std::min(r.y1, gmEvtState.mapH - 1);
  for (EvtBlockFn fn : kEvtKinds) {
    evtSpawnBlocks(fn, (r.x0 - 255) >> 8, (r.y0 - 255) >> 8, (r.x1 + 255) >> 8, (r.y1 + 255) >> 8,
                   kGmEvtSpawnInside, r, r);
  }
}

// Returns null without a create function, with a full pool, or when creation fails. On success the
// record stays taken until gmEvtRecFree gets it back.
GM_OBJ_WORK* gmEvtSpawnObj(uint32_t type, float x, float y, uint16_t flags, const uint8_t param[4], int32_t extra) {
  // Types without a create function make nothing, as in the layer passes.
  const GM_OBJ_CREATE create = gmObjTypeCreate(type);
  if (!create) return nullptr;
  const int32_t index = evtTakeBit(gEvtPools.mask);
  if (index < 0) return nullptr;
  GM_EVT_REC& rec = gEvtPools.rec[index];
  // Position 255, 255 marks the record as consumed from the start; the real position goes to the
  // create call as x and y.
  rec = GM_EVT_REC{255, 255, uint16_t(type), flags, {}, 0};
  if (param) std::memcpy(rec.param, param, sizeof(rec.param));
  // Makes gmEvtRecLayer report layer 1 for run-time objects.
  gEvtPools.layerWord[index] = 1;
  GM_OBJ_WORK* obj = gmObjTypeMake(type, &rec, x, y, extra);
  // No object will hand the record back, so its bit is cleared here.
  if (!obj) evtFreeBit(gEvtPools.mask, index);
  return obj;
}

GM_OBJ_WORK* gmEvtSpawnDeco(uint32_t type, float x, float y, int32_t extra) {
  const GM_DECO_CREATE create = type < uint32_t(kGmDecoTypeCount) ? gmDecoTypeTable[type] : nullptr;
  if (!create) return nullptr;
  const int32_t index = evtTakeBit(gEvtPools.decoMask);
  if (index < 0) return nullptr;
  GM_DECO_REC& rec = gEvtPools.deco[index];
  rec = GM_DECO_REC{255, 255, uint16_t(type)};
  GM_OBJ_WORK* obj = create(&rec, x, y, extra);
  if (!obj) evtFreeBit(gEvtPools.decoMask, index);
  return obj;
}

// --- records ---

int gmEvtRecIsPooled(const GM_EVT_REC* rec) {
  const auto at = reinterpret_cast<uintptr_t>(rec);
  const auto first = reinterpret_cast<uintptr_t>(gEvtPools.rec);
  return at >= first && at < first + sizeof(gEvtPools.rec) && (at - first) % sizeof(GM_EVT_REC) == 0;
}

// Layer entries are ignored, so this can be called for a record of either sort.
void gmEvtRecFree(GM_EVT_REC* rec) {
  if (gmEvtRecIsPooled(rec)) evtFreeBit(gEvtPools.mask, int32_t(rec - gEvtPools.rec));
}

// A pooled record gives its stored layer word; otherwise the address is looked up in the layer
// copies. The result is -1 when neither holds it.
int32_t gmEvtRecLayer(const GM_EVT_REC* rec) {
  if (gmEvtRecIsPooled(rec)) return gEvtPools.layerWord[rec - gEvtPools.rec];
  const auto* at = reinterpret_cast<const uint8_t*>(rec);
  for (int32_t i = 0; i < kGmEvtObjLayers; ++i) {
    const GM_EVT_LAYER& l = gEvtLayers.obj[i];
    if (l.bytes && at >= l.bytes && at < l.bytes + l.size) return i;
  }
  return -1;
}

int32_t gmEvtPoolUsed() { return std::popcount(gEvtPools.mask[0]) + std::popcount(gEvtPools.mask[1]); }
int32_t gmEvtDecoPoolUsed() {
  return std::popcount(gEvtPools.decoMask[0]) + std::popcount(gEvtPools.decoMask[1]);
}

// --- iteration ---

void gmEvtIterBegin() { gEvtIter = EvtIter{}; }

// Walks layers, blocks and entries in that order and returns consumed entries too, whose x then
// counts 255. In a layer 8 blocks wide, block 10 is column 2, row 1, so the position is 512 +
// rec->x, 256 + rec->y. After the end it keeps returning null until gmEvtIterBegin.
GM_EVT_REC* gmEvtIterNext(float* x, float* y) {
  for (; gEvtIter.layer < kGmEvtObjLayers; ++gEvtIter.layer, gEvtIter.block = 0, gEvtIter.entry = 0) {
    const GM_EVT_LAYER& layer = gEvtLayers.obj[gEvtIter.layer];
    const int32_t blocks = int32_t(layer.w) * layer.h;
    for (; gEvtIter.block < blocks; ++gEvtIter.block, gEvtIter.entry = 0) {
      if (GM_EVT_REC* rec = evtIterAt(gEvtIter)) {
        if (x) *x = float((gEvtIter.block % layer.w) * 256 + rec->x);
        if (y) *y = float((gEvtIter.block / layer.w) * 256 + rec->y);
        ++gEvtIter.entry;
        return rec;
      }
    }
  }
  return nullptr;
}

// --- rings and special cases ---

void gmEvtResetRingObjects() {
  for (int32_t i = 0; i < kGmEvtObjLayers; ++i) {
    const GM_EVT_LAYER& l = gEvtLayers.obj[i];
    const EvtSource& src = gEvtLayers.objSrc[i];
    if (!l.bytes || src.size != l.size) continue;
    const int32_t blocks = int32_t(l.w) * l.h;
    for (int32_t b = 0; b < blocks; ++b) {
      uint8_t* entries = nullptr;
      const uint32_t n = gmEvtLayerBlock(l, b % l.w, b / l.w, &entries);
      for (uint32_t k = 0; k < n; ++k) {
        auto* e = reinterpret_cast<GM_EVT_REC*>(entries + k * kGmEvtObjEntryBytes);
        // The copy has the same layout as the file, so the same offset finds the original entry.
        const uint8_t* pristine = src.bytes + (reinterpret_cast<uint8_t*>(e) - l.bytes);
        GM_EVT_REC orig;
        std::memcpy(&orig, pristine, sizeof(orig));
        // The type is tested in the original, so the result does not depend on what was written to
        // the copy. The whole entry is put back, including its consumed mark and hit count.
        if (orig.type == kEvtRingObjectType) *e = orig;
      }
    }
  }
}

// Copies the whole file back, which clears the consumed marks; the check kept entries off the
// table and counts, so those do not change.
void gmEvtRestoreRings() {
  const GM_EVT_LAYER& l = gEvtLayers.ring;
  if (l.bytes && gEvtLayers.ringSrc.bytes && gEvtLayers.ringSrc.size == l.size) {
    std::memcpy(l.bytes, gEvtLayers.ringSrc.bytes, l.size);
  }
}

namespace {

template <class Fn>
void evtForEachRing(Fn fn) {
  const GM_EVT_LAYER& l = gEvtLayers.ring;
  const int32_t blocks = int32_t(l.w) * l.h;
  for (int32_t b = 0; b < blocks; ++b) {
    uint8_t* entries = nullptr;
    const uint32_t n = gmEvtLayerBlock(l, b % l.w, b / l.w, &entries);
    for (uint32_t k = 0; k < n; ++k) fn(entries + k * kGmEvtRingEntryBytes);
  }
}

}  // namespace

// Marks the entries so that evtSpawnBlockRings skips them; gmEvtRestoreRings undoes it.
void gmEvtTakeAllRings() {
  evtForEachRing([](uint8_t* e) { e[0] = 255; });
}

// Counts consumed entries as well, so the result is the layer's total and not the rings left.
int32_t gmEvtRingCount() {
  int32_t count = 0;
  evtForEachRing([&count](uint8_t*) { ++count; });
  return count;
}
