/*
 * Holds the model, marker and effect rows of the two maps and builds scene objects from them, plus
 * the highlight and the plate, two groups of layout clips. Rows name resources by id, and
 * resourceOf turns an id into a pointer, or null for the "no resource" id. A model or marker is
 * built from one row. The two clip groups set bit 0 of their flags in Build and clear all flags in
 * Release; between these, Update advances their clips and Draw records them.
 */
#include "frontend/worldmap/dmMapSceneObjects.h"

#include <array>

#include "framework/kyArchive.h"
#include "frontend/worldmap/dmMapNodeDesc.h"
#include "frontend/worldmap/dmWorldMapAssets.h"
#include "ui/dmLayout.h"

namespace {

constexpr uint8_t kMapTexArchive = 4;
constexpr uint8_t kEarlyTexArchive = 11;
constexpr int32_t kClipResource = 26;
constexpr int32_t kClipTexList = 7;  // the list of resource 27
constexpr int32_t kClipTop = 16;

// Stand-in: the rows beyond those known are chosen (model ids in row order,
// texture archives 4 and 11, motions only for the confirm pairs, light masks
// by row range), and the highlight (dmMapClipSet9) draws with texture list 7
// in place of the cursor capture's picture.
// Lit models: row 0 carries the camera; the node markers' confirm pairs
// (rows 28 + 3n and 29 + 3n) play motions 79 on; scenery rows are lit by
// slots 0 and 1, the zones' rows by 2 and 3, the node rows by 4 and 5.
constexpr std::array<DM_MAP_MODEL_ROW, kDmMapLitRows> litRows() {
  std::array<DM_MAP_MODEL_ROW, kDmMapLitRows> rows{};
  rows[0] = {34, kDmMapNoRes, kDmMapNoRes, kDmMapNoRes, 0x03};
  uint8_t motion = 79;
  for (int i = 1; i < kDmMapLitRows; ++i) {
    // Index 27 is a plain row, 28 and 29 are a pair, 30 is plain again. The counter advances on
    // pair rows only, so 28 gets motion 79, 29 gets 80 and 31 gets 81.
    const bool pair = i >= 27 && (i - 27) % 3 != 0;
    const uint8_t mask = i <= 14 ? 0x03 : i <= 26 ? 0x0c : 0x30;
    rows[i] = {static_cast<uint8_t>(34 + i), kMapTexArchive, pair ? motion++ : kDmMapNoRes, kDmMapNoRes, mask};
  }
  return rows;
}

// Earlier map: models 144 on; the confirm pairs (rows 26 + 3n, 27 + 3n)
// play motions 187 on.
constexpr std::array<DM_MAP_MODEL_ROW, kDmMapEarlyRows> earlyRows() {
  std::array<DM_MAP_MODEL_ROW, kDmMapEarlyRows> rows{};
  uint8_t motion = 187;
  for (int i = 0; i < kDmMapEarlyRows; ++i) {
    // Only indices 25 to 36 can hold pairs: 26 and 27 get motions 187 and 188, 29 and 30 the next
    // two. That range is the third group in dmMapEarlyGroupSize.
    const bool pair = i >= 25 && i <= 36 && (i - 25) % 3 != 0;
    rows[i] = {static_cast<uint8_t>(144 + i), kEarlyTexArchive, pair ? motion++ : kDmMapNoRes, kDmMapNoRes, 0};
  }
  return rows;
}

constexpr auto kLitRows = litRows();
constexpr auto kEarlyRows = earlyRows();

void* resourceOf(const dmWorldMapAssets* assets, uint8_t id, uint32_t* size) {
  // Cleared first, so an absent resource reports size 0 and not what the caller's variable held
  // before.
  if (size) *size = 0;
  return assets && id != kDmMapNoRes ? assets->Resource(id, size) : nullptr;
}

bool buildClip(er::script::CLayoutObject& clip, int32_t n, bool running, const dmWorldMapAssets* assets,
               dmMapTexViews* views) {
  // The clip build copies what it needs from the descriptor, so a local one is enough. Its build
  // function stays null because the build is called directly.
  const DM_MAP_NODE_DESC desc{kClipResource, kClipTexList, n, 0, 1, static_cast<uint8_t>(running ? 1 : 0), nullptr};
  return dmMapNodeBuildClip(clip, desc, n, assets, views);
}

}  // namespace

// A std::array cannot initialise a plain array, so the rows computed above are copied in one by
// one. A change in the row count needs a matching change in this list.
const DM_MAP_MODEL_ROW dmMapLitModelRows[kDmMapLitRows] = {
#define KY_ROW(i) kLitRows[i]
    KY_ROW(0),  KY_ROW(1),  KY_ROW(2),  KY_ROW(3),  KY_ROW(4),  KY_ROW(5),  KY_ROW(6),  KY_ROW(7),  KY_ROW(8),
    KY_ROW(9),  KY_ROW(10), KY_ROW(11), KY_ROW(12), KY_ROW(13), KY_ROW(14), KY_ROW(15), KY_ROW(16), KY_ROW(17),
    KY_ROW(18), KY_ROW(19), KY_ROW(20), KY_ROW(21), KY_ROW(22), KY_ROW(23), KY_ROW(24), KY_ROW(25), KY_ROW(26),
    KY_ROW(27), KY_ROW(28), KY_ROW(29), KY_ROW(30), KY_ROW(31), KY_ROW(32), KY_ROW(33), KY_ROW(34), KY_ROW(35),
    KY_ROW(36), KY_ROW(37), KY_ROW(38), KY_ROW(39), KY_ROW(40), KY_ROW(41), KY_ROW(42), KY_ROW(43), KY_ROW(44),
#undef KY_ROW
};

const DM_MAP_MODEL_ROW dmMapEarlyModelRows[kDmMapEarlyRows] = {
#define KY_ROW(i) kEarlyRows[i]
    KY_ROW(0),  KY_ROW(1),  KY_ROW(2),  KY_ROW(3),  KY_ROW(4),  KY_ROW(5),  KY_ROW(6),  KY_ROW(7),  KY_ROW(8),
    KY_ROW(9),  KY_ROW(10), KY_ROW(11), KY_ROW(12), KY_ROW(13), KY_ROW(14), KY_ROW(15), KY_ROW(16), KY_ROW(17),
    KY_ROW(18), KY_ROW(19), KY_ROW(20), KY_ROW(21), KY_ROW(22), KY_ROW(23), KY_ROW(24), KY_ROW(25), KY_ROW(26),
    KY_ROW(27), KY_ROW(28), KY_ROW(29), KY_ROW(30), KY_ROW(31), KY_ROW(32), KY_ROW(33), KY_ROW(34), KY_ROW(35),
    KY_ROW(36), KY_ROW(37), KY_ROW(38), KY_ROW(39), KY_ROW(40), KY_ROW(41), KY_ROW(42),
#undef KY_ROW
};

// The sizes add up to 43, the number of early rows. Taken in row order, the groups start at rows
// 0, 9, 25 and 37.
const int8_t dmMapEarlyGroupSize[kDmMapEarlyGroups] = {9, 16, 12, 6};

// The first ten rows leave the position at zero and fill the third and fourth columns. The last
// five have no model row there and bring a fixed position and scale instead. Two of those, with
// effects 138 and 140, also name a model resource of their own.
const DM_MAP_MARKER_ROW dmMapMarkerRows[kDmMapMarkerRows] = {
    {134, 9, 18, 0, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {134, 9, 18, 1, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {135, 9, 22, 0, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {135, 9, 22, 1, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {135, 9, 22, 2, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {135, 9, 22, 3, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {136, 9, 23, 0, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {136, 9, 23, 1, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {136, 9, 23, 2, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {136, 9, 23, 3, {0, 0, 0}, 1.0f, kDmMapNoRes},
    {137, 9, kDmMapNoModel, -1, {15.5f, -1.6f, 19.0f}, 0.23f, kDmMapNoRes},
    {138, 10, kDmMapNoModel, -1, {15.5f, -1.6f, 20.0f}, 0.23f, 142},
    {139, 9, kDmMapNoModel, -1, {21.98f, 12.47f, 40.0f}, 0.1f, kDmMapNoRes},
    {140, 11, kDmMapNoModel, -1, {29.0f, 14.7f, 40.0f}, 0.1f, 143},
    {141, 9, kDmMapNoModel, -1, {4.3f, 4.8f, 8.0f}, 0.16f, kDmMapNoRes},
};

const DM_MAP_MARKER_ROW dmMapEarlyEffectRows[2] = {
    {237, 12, kDmMapNoModel, -1, {396.0f, -4.0f, 100.0f}, 1.0f, kDmMapNoRes},
    {238, 12, kDmMapNoModel, -1, {404.0f, -71.0f, 100.0f}, 1.0f, kDmMapNoRes},
};

const int16_t dmMapHighlightClips[kDmMapClipSet9] = {64, 67, 72, 70, 66, 69, 65, 71, 68};

// --- models and markers ------------------------------------------------------

bool dmMapLitModel::Build(const DM_MAP_MODEL_ROW& row, const dmWorldMapAssets* assets) {
  lightMask = row.lightMask;
  er::script::ErModelSource& s = object.source;
  // Starting from an empty source drops pointers from an earlier build.
  s = er::script::ErModelSource{};
  s.image = resourceOf(assets, row.model, &s.imageSize);
  s.texArchive = static_cast<const KY_ARCHIVE*>(resourceOf(assets, row.texArchive, nullptr));
  s.nodeMotion = resourceOf(assets, row.motion, &s.nodeMotionSize);
  s.materialMotion = resourceOf(assets, row.motion2, &s.materialMotionSize);
  // Only the model image is required. Texture archive and motions may be null, as for a row
  // without motion.
  if (!s.image) return false;
  return object.Build();
}

bool dmMapMarker::Build(const DM_MAP_MARKER_ROW& r, const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists,
                        uint32_t drawKey) {
  // Stored first, because Place below takes the scale from it.
  row = r;
  // Effect and model are independent: the marker counts as built if either one succeeds, and a
  // missing resource just leaves its part out.
  bool any = false;
  if (void* data = resourceOf(assets, r.effect, nullptr)) {
    effect.source = er::script::ErEffectSource{};
    effect.source.effect = data;
    effect.source.texList = lists ? lists->TexList(r.texList) : nullptr;
    if (effect.Build()) {
      // The key and the state bits are set only after the effect has been built.
      effect.drawKey = drawKey;
      effect.SetStateBits(er::script::kErEffectRecordAtOnce);
      any = true;
    }
  }
  if (r.model != kDmMapNoRes) {
    model.source = er::script::ErModelSource{};
    model.source.image = resourceOf(assets, r.model, &model.source.imageSize);
    if (model.source.image && model.Build()) any = true;
  }
  Place(QX_VECTOR{r.position[0], r.position[1], r.position[2]});
  return any;
}

void dmMapMarker::Release() {
  effect.Release();
  model.Release();
}

// Moves effect and model together, so the two parts of a marker stay in one place. The scale comes
// from the stored row, so Build must have run before.
void dmMapMarker::Place(const QX_VECTOR& p) {
  effect.position = p;
  effect.scale = QX_VECTOR{row.scale, row.scale, row.scale};
  model.translation = p;
  model.scale = QX_VECTOR{row.scale, row.scale, row.scale};
}

// --- the highlight -------------------------------------------------------------

void dmMapClipSet9::Build(const dmWorldMapAssets* assets, dmMapTexViews* views, uint32_t key) {
  for (int i = 0; i < kDmMapClipSet9; ++i) {
    er::script::CLayoutObject& c = clips[i];
    // Built paused, since the shared counter sets the clips' time. A clip that fails is left out,
    // and the others still work.
    if (!buildClip(c, dmMapHighlightClips[i], false, assets, views)) continue;
    // Added after the build, which overwrites the flags; set earlier, these bits would be lost.
    c.flags |= er::script::kLayoutSetCommand | er::script::kLayoutCommandOn;
    c.commandKey = key;
  }
  time = 0;
  flags = 0x1;
  Apply();
}

void dmMapClipSet9::Release() {
  for (er::script::CLayoutObject& c : clips) c.Release();
  flags = 0;
}

void dmMapClipSet9::SetLit(bool on) {
  if (!IsReady()) return;
  flags = on ? flags | 0x2 : flags & ~0x2u;
  // Switching on jumps the counter to 15, and the next Update takes the last step to 16, where it
  // stays. Switching off goes to 0 at once.
  const int32_t t = on ? kClipTop - 1 : 0;
  if (t == time) return;
  time = t;
  Apply();
}

void dmMapClipSet9::Update() {
  if (!IsReady()) return;
  // One step per update towards 16 when lit or towards 0 when not, holding at either end.
  const int32_t t = Lit() ? (time < kClipTop ? time + 1 : time) : (time > 0 ? time - 1 : time);
  if (t != time) {
    time = t;
    Apply();
  }
  for (er::script::CLayoutObject& c : clips) c.Update();
}

void dmMapClipSet9::Apply() {
  // All nine clips get the same time, so they change in step.
  for (er::script::CLayoutObject& c : clips)
    if (c.IsReady()) c.SetTime(static_cast<float>(time));
}

void dmMapClipSet9::Draw() {
  if (!IsReady()) return;
  for (er::script::CLayoutObject& c : clips) c.Draw();
}

// --- the plate -------------------------------------------------------------------

namespace {
constexpr int16_t kPlateClips[kDmMapClipSet4] = {56, 53, 54, 55};
// The clips that Show gives to plate clips 1 to 3; clip 0 is not switched and stays on 56.
constexpr int16_t kPlateShowClips[kDmMapClipSet4 - 1] = {61, 62, 63};
}  // namespace

void dmMapClipSet4::Build(const dmWorldMapAssets* assets, dmMapTexViews* views) {
  for (int i = 0; i < kDmMapClipSet4; ++i) buildClip(clips[i], kPlateClips[i], true, assets, views);
  // Bit 0x2, which Draw tests, is still clear here, so a newly built plate is not drawn.
  flags = 0x1;
}

void dmMapClipSet4::Release() {
  for (er::script::CLayoutObject& c : clips) c.Release();
  flags = 0;
}

void dmMapClipSet4::Show() {
  if (!IsReady()) return;
  // Asking again withdraws the shown state until Update finds the clips finished once more.
  flags = (flags | kDmPlateShowRequest) & ~kDmPlateShown;
  for (int i = 1; i < kDmMapClipSet4; ++i) dmMapObjPlay(clips[i], kPlateShowClips[i - 1], false);
}

void dmMapClipSet4::Update() {
  if (!IsReady()) return;
  for (er::script::CLayoutObject& c : clips) {
    // Copied before the clip's own update, so a moved plate takes its new place in the same frame.
    c.offsetX = position[0];
    c.offsetY = position[1];
    c.Update();
  }
  if (!(flags & kDmPlateShowRequest)) return;
  // The request is complete once each ready clip has reached its end, clip 0 included. A clip that
  // was not built is passed over, so it cannot hold the plate back.
  for (const er::script::CLayoutObject& c : clips)
    if (c.IsReady() && !dmLayoutIsDone(c.Tree())) return;
  flags = (flags | kDmPlateShown) & ~kDmPlateShowRequest;
}

void dmMapClipSet4::Draw() {
  if (!IsReady() || !(flags & 0x2)) return;
  for (er::script::CLayoutObject& c : clips) c.Draw();
}
