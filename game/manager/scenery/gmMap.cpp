/*
 * Sets up a stage's map: collision sources, fog, map light, layer depths and the task whose work
 * area describes the parallax layers. Map data is fetched through gmMapArchiveMember, which
 * answers an empty range for what is absent, so callers test for data and size. gmMapMainCreate
 * works out the layers' scroll factors once, from gmMapColl's pixel size and the view size, so
 * both must be in place by then. The camera functions at the end change or read that work area and
 * do nothing while no task exists. gmMapPlayable decides apart from this whether the loaded data
 * can be played.
 */
#include "game/manager/scenery/gmMap.h"

#include <cstdio>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmMapDraw.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageRefusal.h"

// Red, green, blue, then the start and end distances, as gmMapSetFog fills them.
float gmMapFog[5];
int32_t gmMapViewCells[2] = {11, 11};
float gmMapShade = 0.0f;
int32_t gmMapViewExtra;

// One row per stage number from 0 to 35, handed whole to gmDepthMapLayersSet. Stages from 36 on
// have no row, which is why gmMapSetLayerDepths checks the range first.
const float gmMapLayerDepthTable[36][5] = {
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -700},
    {48, -32, -300, -400, -640}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500}, {48, -32, -300, -400, -500},
    {48, -32, -300, -400, -500}, {256, -256, -384, -512, -640}, {256, -256, -384, -512, -640},
    {256, -256, -384, -512, -640}, {256, -256, -384, -512, -640}, {256, -256, -384, -512, -640},
    {256, -256, -384, -512, -640}, {256, -256, -384, -512, -640}, {256, -256, -384, -512, -640},
};

namespace {

// The layout archive's member that holds object layer 1.
constexpr uint32_t kGmMapObjectLayer1Member = 7;

constexpr float kMapViewHalfScale = 0.2997259497642517f;

GS_TASK_HEAD* gMapTask;

// A block grid and its anchor grid as the drawing reads them; a grid or an
// anchor grid that is there but refused is said once, at the stage start.
bool mapGridRead(uint32_t gridEntry, uint32_t anchorEntry, const char* what, GM_MAP_GRID* g) {
  const GM_MAP_BYTES grid = gmMapArchiveMember(0, gridEntry);
  const GM_MAP_BYTES anchor = gmMapArchiveMember(0, anchorEntry);
  const bool ok = gmMapGridOf(grid, anchor, g);
  // An empty member is no grid, and nothing to say, but for the main grid
  // that the map is drawn from.
  if (grid.data && !grid.size && gridEntry == 0) {
    gmStageRefuseSized("GM_MAP_MAIN", grid.data, 0, "%s block grid is empty; the map is not drawn", what);
    return false;
  }
  if (grid.data && grid.size && !ok) {
    // Width and height are little-endian 16-bit values at the start of the grid: bytes 40 01 give
    // 320. They are read again here only to choose the message, and only when four bytes are
    // there.
    const uint32_t w = grid.size >= 4 ? uint32_t(grid.data[0] | grid.data[1] << 8) : 0;
    const uint32_t h = grid.size >= 4 ? uint32_t(grid.data[2] | grid.data[3] << 8) : 0;
    if (grid.size >= 4 && (w == 0 || h == 0)) {
      gmStageRefuseSized("GM_MAP_MAIN", grid.data, grid.size, "%s block grid (%u bytes) is %u x %u cells, no grid; "
                         "it is not drawn", what, unsigned(grid.size), unsigned(w), unsigned(h));
    } else {
      gmStageRefuseSized("GM_MAP_MAIN", grid.data, grid.size, "%s block grid (%u bytes): its cells run past its end; "
                         "it is not drawn", what, unsigned(grid.size));
    }
    return false;
  }
  if (!ok) return false;
  if (!anchor.data || !anchor.size) return true;
  if (!g->anchors) {
    gmStageRefuseSized("GM_MAP_MAIN", anchor.data, anchor.size, "%s anchor grid (%u bytes): its cells run past its "
                       "end; the grid is drawn without anchors", what, unsigned(anchor.size));
  } else if (g->aw != g->w || g->ah != g->h) {
    gmStageRefuseSized("GM_MAP_MAIN", anchor.data, anchor.size, "%s anchor grid: %d x %d cells for a block grid of "
                       "%d x %d; cells outside it are drawn without anchors", what, int(g->aw), int(g->ah), int(g->w), int(g->h));
  }
  return true;
}

int32_t mapLayerKey(int32_t stage, int32_t i) {
  // This test has to come first, since the stage >= 28 test below also covers these four stages:
  // layer 2 of stage 36 gets 13 here but would get 0 there.
  if (stage == 30 || stage == 36 || stage == 37 || stage == 43) return i == 0 ? 7 : 13;
  if (stage == 0 || stage == 1 || stage == 2 || stage == 4 || stage == 6 || stage >= 28) return i == 0 ? 7 : 0;
  return 0;
}

// Layer travel per unit of map travel on one axis; 0 where the map is no
// larger than the view (nothing to scroll, and no division by 0).
float mapScrollFactor(int32_t layerUnits, int32_t mapUnits, int32_t view) {
  if (mapUnits <= view) return 0.0f;
  // With a view of 640, a map of 4480 and a layer of 1600 this is 960 / 3840 = 0.25, so the layer
  // moves a quarter as far as the map. A layer as wide as the view gives 0 and stands still.
  return float(layerUnits - view) / float(mapUnits - view);
}

void mapMainDestroy(GS_TASK_HEAD* head) {
  // The pointer is cleared here and not in gmMapMainEnd, so gmMapWork keeps answering until the
  // task is destroyed.
  if (head == gMapTask) gMapTask = nullptr;
}


}  // namespace

// An out-of-range index, an archive that is not loaded and a missing member all give {nullptr, 0}.
// A member that exists but is empty can still come with a pointer, so a null test alone does not
// prove there are bytes.
GM_MAP_BYTES gmMapArchiveMember(int32_t archive, uint32_t entry) {
  if (archive < 0 || archive >= kGmMapArchives) return {nullptr, 0};
  const auto* a = static_cast<const KY_ARCHIVE*>(gmStageArchives().map[archive].data);
  if (!a) return {nullptr, 0};
  KY_ARCHIVE_ENTRY* e = nullptr;
  const void* data = kyArchiveEntry(a, entry, &e);
  if (!data || !e) return {nullptr, 0};
  return {static_cast<const uint8_t*>(data), e->size};
}

void gmMapSetupInfo() {
  GM_MAP_COLL_SOURCE src{};
  // Archive 0 supplies the two collision layers, archive 3 the attributes, heights and angles they
  // use. Absent members go in as empty ranges, and gmMapPlayable looks at the same five when no
  // collision data results.
  src.layer[0] = gmMapArchiveMember(0, 4);
  src.layer[1] = gmMapArchiveMember(0, 5);
  src.attrs = gmMapArchiveMember(3, 0);
  src.heights = gmMapArchiveMember(3, 1);
  src.angles = gmMapArchiveMember(3, 2);
  gmMapCollSetup(&gmMapColl, src, uint16_t(gmStageNo));
}

// Runs its checks in order: a refused object layer 1, archives that did not load, collision bytes
// that were refused, and last a missing player start. The reason is written only when why is given
// and size is not 0; the answer is the same either way.
bool gmMapPlayable(char* why, size_t size) {
  const GM_LOAD_LIST& list = gmStageLists(gmStageNo).map;
  const char* layout = "the layout archive";
  for (int32_t i = 0; i < list.count; ++i)
    if (list.desc[i].onLoaded == gmLoadOnMap && list.desc[i].param == 0) layout = list.desc[i].path;
  // Object layer 1 holds the player start and gives the map its size: a
  // refused one leaves nothing to play on, whatever the collision holds.
  if (gmEvtObjLayerRefused(1)) {
    if (why && size) std::snprintf(why, size, "%s was read, but its object layer 1 was refused", layout);
    return false;
  }
  bool lost = false;
  for (int32_t i = 0; i < list.count; ++i) {
    const GM_LOAD_DESC& d = list.desc[i];
    // The param test comes before the index, so map[] is only read at 0 or 3. One absent archive
    // is enough to set lost.
    if (d.onLoaded == gmLoadOnMap && (d.param == 0 || d.param == 3)) lost |= !gmStageArchives().map[d.param].data;
  }
  // Archives that were read but hold no collision bytes at all (no member,
  // or empty ones) are an empty map, played as such; bytes that are there
  // and were refused are not.
  bool refused = false;
  if (!gmMapCollHasData()) {
    const GM_MAP_BYTES members[5] = {gmMapArchiveMember(0, 4), gmMapArchiveMember(0, 5), gmMapArchiveMember(3, 0),
                                     gmMapArchiveMember(3, 1), gmMapArchiveMember(3, 2)};
    for (const GM_MAP_BYTES& m : members) refused |= m.data != nullptr && m.size > 0;
  }
  if (!lost && !refused) {
    // The players start only where a start marker puts them: a layout that
    // places none (object layer 1 empty or missing, or holding no start)
    // would leave them at the map's corner for the whole time limit.
    // The layout archive's own member is read: the placement manager's copy
    // has its spawned records marked by now.
    const GM_MAP_BYTES member = gmMapArchiveMember(0, kGmMapObjectLayer1Member);
    GM_EVT_LAYER objects{};
    const bool layer = member.data && member.size > 0 &&
                       gmEvtLayerCheck(const_cast<uint8_t*>(member.data), member.size, kGmEvtObjEntryBytes, &objects);
    // Collision that is merely empty does not matter at this point: a valid layer with a start
    // marker is enough to play.
    if (layer && gmEvtLayerHasPlayerStart(objects)) return true;
    if (why && size) {
      std::snprintf(why, size, "%s was read, but %s", layout,
                    layer ? "it places no player start" : "its object layer 1 is empty or missing");
    }
    return false;
  }
  // From here on either an archive is lost or its collision was refused, and only the message
  // remains to be built.
  if (!why || !size) return false;
  why[0] = '\0';
  size_t at = 0;
  auto put = [&](const char* text) {
    // snprintf returns the full length even when it cuts the text, so at can pass size: with 8
    // bytes left, a 10-letter text moves it on by 10. The test then drops later pieces and keeps
    // size - at from wrapping round.
    if (at < size) at += size_t(std::snprintf(why + at, size - at, "%s", text));
  };
  for (int32_t i = 0; i < list.count; ++i) {
    const GM_LOAD_DESC& d = list.desc[i];
    if (d.onLoaded != gmLoadOnMap || (d.param != 0 && d.param != 3)) continue;
    put(at ? ", " : "");
    put(d.path);
    // Both archives are listed with their outcome, so the message shows which of them failed.
    put(gmStageArchives().map[d.param].data ? " was read" : " could not be read");
  }
  if (!lost) put(", but their collision was refused");
  return false;
}

void gmMapSetFog() {
  const int32_t stage = gmStageNo;
  const int32_t zone = gmStageZone(stage);
  // Stages that no case below picks keep this white, distant fog.
  float fog[5] = {1.0f, 1.0f, 1.0f, 3000.0f, 4000.0f};
  auto set = [&](float r, float g, float b, float start, float end) {
    fog[0] = r;
    fog[1] = g;
    fog[2] = b;
    fog[3] = start;
    fog[4] = end;
  };
  // Stages 13 and 15 are looked at only when the zone is neither 0 nor 1, because they come later
  // in the same chain.
  if (zone == 0) {
    if (stage == 2 || stage == 3) {
      set(0.02f, 0.03f, 0.15f, 1300, 2500);
    } else {
      set(0.25f, 0.5f, 0.65f, 1000, 2500);
    }
  } else if (zone == 1) {
    if (stage == 5) {
      set(0.02f, 0.07f, 0.15f, 247, 1788);
    } else if (stage == 7) {
      set(0.32f, 0.5f, 1.0f, 600, 2500);
    } else {
      set(0.32f, 0.5f, 1.0f, 1000, 2900);
    }
  } else if (stage == 13) {
    set(0.6f, 0.7f, 0.8f, 400, 2200);
  } else if (stage == 15) {
    set(0.52f, 0.37f, 0.16f, 600, 2800);
  }
  std::memcpy(gmMapFog, fog, sizeof(fog));
}

void gmMapSetLight() {
  const int32_t stage = gmStageNo;
  // Stage numbers outside the zone table get -1, which matches no zone case and so keeps the
  // default direction.
  const int32_t zone = stage >= 0 && stage < kGmStageCount ? gmStageZone(stage) : -1;
  QX_VECTOR raw{1.0f, 1.0f, 1.0f};
  // The stage test comes before the zone tests, so stage 39 keeps its own direction whatever its
  // zone.
  if (stage == 39) {
    raw = {0.0f, -0.3f, -0.1f};
  } else if (zone == 6) {
    raw = {-1.0f, -1.0f, -1.0f};
  } else if (zone == 9) {
    raw = {-0.2f, 0.25f, -1.0f};
  }
  QX_VECTOR dir;
  // The vectors above give only a direction and need not be of unit length: (0, -0.3, -0.1)
  // becomes about (0, -0.949, -0.316).
  qxVecNormalize(&dir, &raw);
  const QX_RGBA white{1.0f, 1.0f, 1.0f, 1.0f};
  gmLightSetParallel(kGmMapLightSlot, &white, stage == 46 ? 0.4f : 1.0f, &dir);
}

void gmMapSetLayerDepths() {
  const int32_t stage = gmStageNo;
  if (stage < 0 || stage >= 36) return;
  gmDepthMapLayersSet(gmMapLayerDepthTable[stage]);
}

void gmMapMainCreate() {
  // Done even when the task already exists, since the early return comes after it.
  gmMapCollAttach();
  if (gMapTask) return;
  gMapTask = gsTaskCreate("GM_MAP_MAIN", 0, gmMapMain, mapMainDestroy, 0, 0, 0x3000, sizeof(GM_MAP_WORK));
  if (!gMapTask) return;
  auto* w = static_cast<GM_MAP_WORK*>(gMapTask->extra);
  gmMapViewCells[0] = gmMapViewCells[1] = 11;
  const int32_t stage = gmStageNo;
  const GM_MAP_COLL& map = gmMapColl;
  GM_MAP_GRID grid{};
  // The main and back grids are read only for the messages this may give; neither result is kept.
  // The same local grid is then reused for each parallax layer.
  mapGridRead(0, 2, "the main", &grid);
  mapGridRead(1, 3, "the back", &grid);
  static const char* const kParallax[5] = {"parallax layer 0's", "parallax layer 1's", "parallax layer 2's",
                                           "parallax layer 3's", "parallax layer 4's"};
  for (int32_t i = 0; i < 5; ++i) {
    // A layer is drawn when its grid and its anchor grid are both there.
    if (!mapGridRead(uint32_t(11 + 2 * i), uint32_t(12 + 2 * i), kParallax[i], &grid) ||
        !gmMapArchiveMember(0, uint32_t(12 + 2 * i)).data) {
      continue;
    }
    const int32_t gw = grid.w, gh = grid.h;
    GM_MAP_LAYER& l = w->layer[i];
    // Bit i marks layer i as present. The lock and scale mode flags live in the same word, so the
    // bits are added with |= and the others kept.
    w->flags |= 1u << i;
    l.width = gw;
    l.height = gh;
    // A cell is 64 units wide: 25 cells make a layer of 1600 units.
    l.unitWidth = gw * 64;
    l.unitHeight = gh * 64;
    l.scrollX = mapScrollFactor(l.unitWidth, map.pixelWidth, gmObjSys.viewW);
    l.scrollY = mapScrollFactor(l.unitHeight, map.pixelHeight, gmObjSys.viewH);
    l.depth = gmDepthMapLayer(i);
    l.key = mapLayerKey(stage, i);
  }
  // The stage exceptions come after the loop because it would overwrite these depths. They are
  // applied whether or not the layer was found present.
  if (stage == 39) w->layer[0].depth += 500.0f;
  if (stage == 42) {
    w->layer[2].depth = gmDepthPlayfieldFront() + 32.0f;
    w->layer[3].depth = gmDepthPlayfieldBack() + 32.0f;
  }
  // Stages below 28 have both playfield grids moved 16 units from the depth that gmDepth gives.
  const float b = stage < 28 ? 16.0f : 0.0f;
  w->mainDepth = gmDepthPlayfieldFront() + b;
  w->backDepth = gmDepthPlayfieldBack() + b;
}

void gmMapMainEnd() {
  // Only asks the task to end. Until mapMainDestroy has run, gmMapMainCreate still sees the old
  // task and makes no new one.
  if (gMapTask) kyTaskEnd(gMapTask->task);
}

GS_TASK_HEAD* gmMapTask() {
  return gMapTask;
}

GM_MAP_WORK* gmMapWork() {
  return gMapTask ? static_cast<GM_MAP_WORK*>(gMapTask->extra) : nullptr;
}

// Turns a camera position on the map into one on a parallax layer, changing eye and target in
// place. Both go through the same mapping one after the other, and z is left alone. Without a
// task, or with b above 5, the positions stay as they were.
void gmMapLayerCameraPos(float eye[3], float target[3], int32_t b) {
  GM_MAP_WORK* w = gmMapWork();
  if (!w) return;
  const int32_t li = b <= 2 ? 0 : b - 1;
  if (li < 0 || li >= 5) return;
  const GM_MAP_LAYER& l = w->layer[li];
  const float hw = float(gmObjSys.viewW) * 0.5f * kMapViewHalfScale;
  const float hh = float(gmObjSys.viewH) * 0.5f * kMapViewHalfScale;
  // While locked, the caller's x is replaced by the stored one plus the scroll, so the layer moves
  // by gmMapLayerScroll and not with the camera. The caller's y is still used.
  if (w->flags & kGmMapLocked) {
    eye[0] = w->lockEyeX + w->scrollOffset;
    target[0] = w->lockTargetX + w->scrollOffset;
  }
  const float mapW = float(gmMapColl.pixelWidth);
  const float mapH = float(gmMapColl.pixelHeight);
  for (float* v : {eye, target}) {
    const float x = v[0];
    float nx = 0.0f;
    // Scale mode multiplies x directly, without the holds at the map's ends that the other
    // branches apply.
    if (w->flags & kGmMapScaleMode) {
      nx = l.scrollX * x;
    } else if (x <= hw) {
      // Near the left end x is held half a view in, so the view does not run past the layer's
      // edge; the next branch does the same at the right end.
      nx = hw;
    } else if (x >= mapW - hw) {
      nx = float(l.unitWidth) - hw;
    } else {
      // Travel is measured from the left hold point: with hw 100 and a factor of 0.25, x = 500
      // gives 100 + 400 * 0.25 = 200.
      nx = hw + (x - hw) * l.scrollX;
    }
    v[0] = nx + l.xOffset;
    // Camera y falls as the map goes down, so the sign is turned for the comparison and turned
    // back on writing. With hh 60 and a factor of 0.5, -500 becomes -(60 + 440 * 0.5) = -280.
    const float y = -v[1];
    if (y <= hh) {
      v[1] = -hh;
    } else if (y >= mapH - hh) {
      v[1] = -(float(l.unitHeight) - hh);
    } else {
      v[1] = -(hh + (y - hh) * l.scrollY);
    }
  }
}

void gmMapLayerUpdateScale() {
  GM_MAP_WORK* w = gmMapWork();
  if (!w) return;
  w->flags |= kGmMapScaleMode;
  for (int32_t i = 0; i < 5; ++i) {
    GM_MAP_LAYER& l = w->layer[i];
    // Skips absent layers, layers as wide as the map, which keep their factor, and a map width of
    // 0, which would be divided by below.
    if (!(w->flags & (1u << i)) || l.unitWidth == gmMapColl.pixelWidth || gmMapColl.pixelWidth == 0) continue;
    // A plain width ratio replaces the factor from mapScrollFactor: 1024 over 4096 gives 0.25, so
    // x = 4096 on the map lands on 1024, the layer's far end.
    l.scrollX = float(l.unitWidth) / float(gmMapColl.pixelWidth);
  }
}

void gmMapLayerLockToCamera() {
  GM_MAP_WORK* w = gmMapWork();
  // A second call while locked does nothing, so the stored position and the scroll gathered since
  // then survive.
  if (!w || (w->flags & kGmMapLocked)) return;
  w->flags |= kGmMapLocked;
  const GM_CAMERA* cam = gmCameraGet(0);
  // Without a camera the lock is taken at the origin.
  const float x = cam ? cam->eye.x : 0.0f;
  const float y = cam ? cam->eye.y : 0.0f;
  w->lockEyeX = w->lockTargetX = x;
  w->lockEyeY = w->lockTargetY = y;
  w->scrollOffset = 0.0f;
}

void gmMapLayerScroll(float dx) {
  GM_MAP_WORK* w = gmMapWork();
  if (!w) return;
  w->scrollOffset += dx;
  const float s = w->scrollOffset + w->lockEyeX;
  const float mapW = float(gmMapColl.pixelWidth);
  const float view = float(gmObjSys.viewW);
  // Wraps by one map width once the position is a full view past the end: with a map of 4000, a
  // view of 640 and a lock at 1000, an offset of 3700 gives 4700 - 640 = 4060, so the offset
  // becomes -300. One call takes off or adds at most one map width.
  if (s - view >= mapW) {
    w->scrollOffset -= mapW;
  } else if (s + view <= -mapW) {
    w->scrollOffset += mapW;
  }
}
