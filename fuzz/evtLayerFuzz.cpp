// Placement layer files as the placement manager takes them from the map
// archive: the check for each entry size (objects, decorations, rings), whose
// blocks must then lie inside the file, and the spawn passes over the layers:
// the same bytes serve as the three object layers, the decoration layer and
// the ring layer. Every type has a create function here that reads its record
// and consumes it as a placed object does; the passes run at stage start, for
// views across the map and for rectangles, then the iteration and the ring
// resets.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageHooks.h"

namespace {

GM_OBJ_WORK gPlaced{};

// A record handed to a create function lies whole inside one of the layers.
void expectInLayer(const uint8_t* rec, uint32_t bytes, const GM_EVT_LAYER* layers, int count) {
  for (int i = 0; i < count; ++i) {
    const GM_EVT_LAYER& l = layers[i];
    if (l.bytes && rec >= l.bytes && rec + bytes <= l.bytes + l.size) return;
  }
  std::abort();
}

GM_OBJ_WORK* createPlaced(GM_EVT_REC* rec, float, float, int32_t) {
  const GM_EVT_LAYER layers[3] = {gmEvtObjLayer(0), gmEvtObjLayer(1), gmEvtObjLayer(2)};
  if (!gmEvtRecIsPooled(rec)) expectInLayer(reinterpret_cast<uint8_t*>(rec), kGmEvtObjEntryBytes, layers, 3);
  if (rec->param[0] & 1) return nullptr;  // some make nothing
  rec->x = 255;
  return &gPlaced;
}

GM_OBJ_WORK* createDeco(GM_DECO_REC* rec, float, float, int32_t) {
  expectInLayer(reinterpret_cast<uint8_t*>(rec), kGmEvtDecoEntryBytes, &gmEvtDecoLayer(), 1);
  rec->x = 255;
  return &gPlaced;
}

int ringAdd(uint8_t* entry, float, float, float) {
  expectInLayer(entry, kGmEvtRingEntryBytes, &gmEvtRingLayer(), 1);
  entry[0] = 255;
  return 1;
}

void installCreates() {
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<GM_OBJ_TYPE_REG> rows;
  for (uint16_t id = 0; id < kGmObjTypeCount; ++id) rows.push_back({id, createPlaced, uint16_t(16 + id % 200)});
  for (GM_OBJ_FAMILY f : {kGmObjFamilyEnemy, kGmObjFamilyGimmick, kGmObjFamilyBoss})
    gmObjTypeRegister(f, rows.data(), int32_t(rows.size()));
  for (int32_t t = 0; t < kGmDecoTypeCount; ++t) {
    gmDecoTypeTable[t] = createDeco;
    gmDecoViewTable[t] = uint16_t(8 + t % 100);
  }
  GM_STAGE_HOOKS hooks{};
  hooks.ringAdd = ringAdd;
  gmStageHooksSet(hooks);
}

void setView(float x, float y) {
  gmObjSys.scroll.viewPrev[0] = gmObjSys.scroll.view[0];
  gmObjSys.scroll.viewPrev[1] = gmObjSys.scroll.view[1];
  gmObjSys.scroll.view[0] = x;
  gmObjSys.scroll.view[1] = y;
}

// The check alone on the file in place: an accepted layer's blocks lie inside.
void checkInPlace(uint8_t* bytes, uint32_t size, uint32_t entryBytes) {
  GM_EVT_LAYER layer;
  if (!gmEvtLayerCheck(bytes, size, entryBytes, &layer)) return;
  for (int32_t by = 0; by < layer.h; ++by)
    for (int32_t bx = 0; bx < layer.w; ++bx) {
      uint8_t* entries = nullptr;
      const uint32_t n = gmEvtLayerBlock(layer, bx, by, &entries);
      if (n && (entries < bytes || entries + uint64_t(n) * entryBytes > bytes + size)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzHeapStart();
  installCreates();
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  for (uint32_t entryBytes : {kGmEvtObjEntryBytes, kGmEvtDecoEntryBytes, kGmEvtRingEntryBytes})
    checkInPlace(block.data(), uint32_t(size), entryBytes);

  const uint8_t* objects[kGmEvtObjLayers] = {block.data(), block.data(), block.data()};
  const uint32_t sizes[kGmEvtObjLayers] = {uint32_t(size), uint32_t(size), uint32_t(size)};
  gmEvtLoadLayersFrom(objects, sizes, block.data(), uint32_t(size), block.data(), uint32_t(size));
  // The game's view; the spawns go over the map in view-sized steps (a few
  // of them on large maps).
  gmObjSys.viewW = 320;
  gmObjSys.viewH = 224;
  setView(0, 0);
  gmEvtSpawnStart();
  const int32_t stepX = std::max<int32_t>(160, gmEvtState.mapW / 8), stepY = std::max<int32_t>(112, gmEvtState.mapH / 8);
  int views = 0;
  for (int32_t y = -stepY; y <= gmEvtState.mapH; y += stepY)
    for (int32_t x = -stepX; x <= gmEvtState.mapW; x += stepX) {
      setView(float(x), float(y));
      gmEvtSpawnView(++views % 3 ? kGmEvtSpawnInside | kGmEvtSpawnOutside : kGmEvtSpawnInside);
    }
  gmEvtSpawnRect(0, 0, 0xFFFF, 0xFFFF);
  gmEvtResetRingObjects();
  gmEvtRestoreRings();
  gmEvtSpawnRect(100, 100, 600, 400);
  gmEvtIterBegin();
  float x = 0, y = 0;
  for (int i = 0; i < 4096; ++i) {
    GM_EVT_REC* rec = gmEvtIterNext(&x, &y);
    if (!rec) break;
    if (gmEvtRecLayer(rec) < 0) std::abort();
  }
  gmEvtRingCount();
  gmEvtTakeAllRings();
  gmEvtFreeLayers();
  return 0;
}
