/*
 * Turns a list of game paths into small synthetic files on disk. stageFixtureWrite walks the list
 * and asks stageFixtureFile for each path's bytes; that function tests the path against a chain of
 * patterns, where the first match wins, and calls the builder for that kind of file. The builders
 * assemble members in memory and pass them to kybWrite, and an entry's number is its position in
 * the member list. StageFixtureOptions carries the overrides and contents. One StageCourseDesc
 * feeds the collision, drawing and placement data, which must agree on the same floor and pit.
 */
#include "tests/support/writers/stages/stageFixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/stages/collBlockWriter.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/graphics/matAnimWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/plyCharSetWriter.h"
#include "tests/support/writers/stages/resultFixtureWriter.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"
#include "tests/support/writers/graphics/ringModel.h"
#include "tests/support/writers/stages/stageMapWriter.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/support/writers/stages/waterArchiveWriter.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Copies v in the machine's own byte order and never grows the buffer, so the caller must have
// sized b to at least at + 4 bytes.
void putStage32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace

std::vector<uint8_t> stageEffectBank(int32_t effects, int32_t models, int32_t emitting) {
  KybArchive a;
  // One node serves for every effect of the bank; emitting also becomes the argument of the
  // emitter's child group.
  const KyeNode effect = emitting > 0 ? kyeEmitter(0, {.rate = 1}).child(kyeBillboardGroup(static_cast<float>(emitting)))
                                      : kyeBillboardGroup(10.0f);
  for (int32_t i = 0; i < effects; ++i)
    a.members.push_back({.name = kybMemberName("EFF", i, ".KYE"), .data = kyeWrite({effect})});
  const std::vector<uint8_t> bundle = kybWrite({.members = {{.name = "SHARED.TXB", .data = txbWrite({})}}});
  // The shared bundle must follow the last effect directly, as its entry number equals the effect
  // count. With 165 effects and 17 models it is entry 165, the first model is 166 and that model's
  // bundle 167, 200 members in all.
  a.members.push_back({.name = "SHARED.KYB", .data = bundle});
  ModelFileDesc model = modelSampleDesc();
  // The model names no textures of its own.
  model.textures.reset();
  for (int32_t i = 0; i < models; ++i) {
    a.members.push_back({.name = kybMemberName("OWN", i, ".QZ"), .data = modelWrite(model)});
    a.members.push_back({.name = kybMemberName("OWN", i, ".KYB"), .data = bundle});
  }
  return kybWrite(a);
}

int32_t stageEffectCount(const std::string& path) {
  const bool campaign = path.find("KV1_") != std::string::npos;
  if (path.find("_EFF_CMN") != std::string::npos) return campaign ? 113 : 165;
  const size_t z = path.find("_EFF_ZONE");
  if (z == std::string::npos) return 2;
  // "_EFF_ZONE" is nine characters long, so this is the one right after it. A path that ends there
  // yields the string's terminating zero, which falls to the default of 2 below.
  const char c = path[z + 9];
  static const int32_t kMain[] = {86, 77, 43, 36}, kCampaign[] = {12, 8, 54, 4};
  if (c == 'F') return 8;
  if (c < '1' || c > '4') return 2;
  // Zone 3, for example, has 43 effects, or 54 when the path contains "KV1_".
  return campaign ? kCampaign[c - '1'] : kMain[c - '1'];
}

std::vector<uint8_t> stageModelArchive(const std::vector<uint16_t>& flags, uint32_t tag) {
  KybArchive a;
  for (size_t i = 0; i < flags.size(); ++i) {
    ModelFileDesc d = modelSampleDesc();
    d.textures.reset();
    // A tag of 0 means no tag: the sample's own value stays. Otherwise only the first material is
    // marked, and a model without an object or materials is left as it is.
    if (tag && d.object && !d.object->materials.empty()) d.object->materials[0].profile = tag;
    // The flag word travels in the archive entry's width field, not in the model file.
    a.members.push_back({.name = kybMemberName("M", i, ".QZ"), .data = modelWrite(d), .width = flags[i]});
  }
  return kybWrite(a);
}

namespace {

// Packs finished files as entries in the order given; callers pass empty archives to hold the
// places of entries they do not fill.
std::vector<uint8_t> stageArchiveOf(const std::vector<std::vector<uint8_t>>& members) {
  KybArchive a;
  for (size_t i = 0; i < members.size(); ++i) a.members.push_back({.name = kybMemberName("E", i), .data = members[i]});
  return kybWrite(a);
}

}  // namespace

std::vector<uint8_t> stageMapFarArchive() {
  const std::vector<uint8_t> models = stageModelArchive(std::vector<uint16_t>(9, 0));
  // Entry 3 is the material animations of most zone kinds and the
  // screen-copy models of one: each member is both, a model file that also
  // holds a material motion (the model reader passes over motion chunks).
  KybArchive animated;
  // The single track goes from 1 at frame 0 to 0 at frame 30, the same span as the motion and its
  // play range.
  MotionDesc fade{.flags = QX_MOTION_MATERIAL | QX_PLAY_CLAMP, .start = 0, .end = 30};
  fade.tracks = {{.target = 0x200, .kind = QX_PLAY_CLAMP | 0x2, .index = 0, .play = {0, 30},
                  .keys = writeKeys<FloatKey>({{0, 1}, {30, 0}})}};
  ModelFileDesc d = modelSampleDesc();
  d.textures.reset();
  d.chunks = {motionChunk(fade)};
  for (int i = 0; i < 9; ++i) animated.members.push_back({.name = kybMemberName("M", i, ".QZ"), .data = modelWrite(d)});
  return stageArchiveOf({models, kybWrite({}), kybWrite({}), kybWrite(animated)});
}

std::vector<uint8_t> stageDecoArchive() {
  return stageArchiveOf({stageModelArchive(std::vector<uint16_t>(4, 0)), kybWrite({}), kybWrite({}), kybWrite({}),
                         stageModelArchive(std::vector<uint16_t>(2, 0)), kybWrite({})});
}

std::vector<uint8_t> stageEnvWrite(const StageEnvDesc& desc) {
  // Records are laid out where the header says; a header that points far
  // away with no records gets the header alone.
  const uint64_t end = desc.records.empty() ? 0 : uint64_t(desc.offset) + uint64_t(desc.recordSize) * desc.records.size();
  std::vector<uint8_t> b(std::max<uint64_t>(end, kStageEnvHeaderBytes), 0);
  // The header goes in before the records, so a record offset below 64 lets the records overwrite
  // it.
  std::memcpy(b.data(), "GPB", 3);
  putStage32(b, 40, desc.offset);
  putStage32(b, 44, desc.recordSize);
  for (size_t r = 0; r < desc.records.size(); ++r) {
    const uint32_t at = desc.offset + desc.recordSize * static_cast<uint32_t>(r);
    // Takes no more than a record holds and no more than its stride: a recordSize of 100 keeps the
    // first 100 bytes, one of 600 leaves 56 zero bytes after each record.
    const uint32_t n = std::min<uint32_t>(desc.recordSize, kStageEnvRecordBytes);
    if (at + n <= b.size()) std::memcpy(b.data() + at, desc.records[r].data(), n);
  }
  return b;
}

// The offset is in bytes and should be a multiple of 4, as the division rounds down: 6 would write
// word 1. The record must already exist in desc.records.
void stageEnvSetFloat(StageEnvDesc& desc, int record, uint32_t offset, float value) {
  std::memcpy(&desc.records[size_t(record)][offset / 4], &value, 4);
}
std::vector<uint8_t> stageLayoutClips(int clips) {
  KyaFile f;
  for (int i = 0; i < clips; ++i) {
    f.tracks.push_back(KyaSegment{.anchor = 0, .length = 200});
    // Each object plays the track of its own number, so object and track counts stay equal.
    f.objects.push_back(KyaObject{.track = i});
  }
  return kyaWrite(f);
}

namespace {
std::vector<uint8_t> cockpitTextures(bool broken, const std::vector<uint8_t>& image = {}) {
  // Without an image the bundle names no texture. With one, the name in the bundle must equal the
  // name of the DDS member beside it. A broken bundle replaces only the "TXB" member; the image is
  // still stored.
  if (image.empty()) return kybWrite({.members = {{.name = "CPIT.TXB", .data = broken ? txbWriteBroken() : txbWrite({})}}});
  const TxbDesc names{.textures = {{.name = "CPIT.DDS"}}};
  return kybWrite({.members = {{.name = "CPIT.TXB", .data = broken ? txbWriteBroken() : txbWrite(names)},
                               {.name = "CPIT.DDS", .data = image}}});
}
}  // namespace

std::vector<ClipPicture> stageCockpitPictures() {
  std::vector<ClipPicture> pictures;
  for (int n = 0; n < 55; ++n) {
    // x and y are the picture's centre, with the edges 16 and 12 units around it. The row division
    // is done on integers, so a whole row shares one y: clip 17 is in column 1 of row 1, at (80,
    // 80).
    pictures.push_back({.x = 40.0f + float(n % 16) * 40.0f, .y = 40.0f + float(n / 16) * 40.0f,
                        .left = -16, .top = -12, .right = 16, .bottom = 12,
                        .colour = n < 4 ? 0u : 0xFFFFFFFFu, .texture = 0});
  }
  return pictures;
}

std::vector<uint8_t> stageCockpitArchive(const std::vector<int>& rows, bool brokenBundle,
                                         const std::vector<uint8_t>& image) {
  KybArchive a;
  // The archive reaches at least entry 2, the second layout, however few rows are given; the full
  // set of rows ends at 27 and makes 28 members.
  const int last = rows.empty() ? 2 : std::max(2, *std::max_element(rows.begin(), rows.end()));
  const std::vector<uint8_t> layout =
      image.empty() ? stageLayoutClips(55)
                    : clipLayoutWrite({.objects = 55, .length = 200, .pictures = stageCockpitPictures()});
  for (int i = 0; i <= last; ++i) {
    std::vector<uint8_t> data = {uint8_t(i), 0, 0, 0};
    if (i == 0 || i == 2) data = layout;
    // Tested after the layouts, so a row of 0 or 2 puts textures in place of the layout there.
    if (std::find(rows.begin(), rows.end(), i) != rows.end()) data = cockpitTextures(brokenBundle, image);
    a.members.push_back({.name = kybMemberName("E", i), .data = data});
  }
  return kybWrite(a);
}

std::vector<int> stageCockpitRows() {
  std::vector<int> rows;
  for (int r = 1; r <= 27; r += 2) rows.push_back(r);
  return rows;
}

std::vector<uint8_t> stageCockpitAddArchive(bool brokenBundle) {
  return kybWrite({.members = {{.name = "ADD.KYA", .data = stageLayoutClips(13)},
                               {.name = "ADD", .data = cockpitTextures(brokenBundle)}}});
}

// The ambient colour takes words 1 to 3; word 0 and the slots stay zero until the setters below
// fill them.
std::vector<uint32_t> stageLightEntry(const float ambient[3]) {
  std::vector<uint32_t> e(kStageLightWords, 0);
  for (int i = 0; i < 3; ++i) stageLightSetFloat(e, 1 + i, ambient[i]);
  return e;
}
void stageLightSetFloat(std::vector<uint32_t>& entry, int word, float value) {
  std::memcpy(&entry[size_t(word)], &value, 4);
}
void stageLightSetSlot(std::vector<uint32_t>& entry, int slot, int word, uint32_t value) {
  // Slots of 18 words follow the four leading ones, so slot 1, word 2 is word 24. The 148 words
  // hold eight slots, the last word being 4 + 18 x 7 + 17 = 147.
  entry[size_t(4 + 18 * slot + word)] = value;
}
void stageLightSetSlotFloat(std::vector<uint32_t>& entry, int slot, int word, float value) {
  stageLightSetFloat(entry, 4 + 18 * slot + word, value);
}

std::vector<uint8_t> stageLightArchive(const std::vector<std::vector<uint32_t>>& entries) {
  KybArchive a;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : entries[i]) {
      // Shifts from the top byte down, which gives big-endian output on any machine: 0x3F800000 is
      // written 3F 80 00 00.
      for (int sh = 24; sh >= 0; sh -= 8) bytes.push_back(uint8_t(w >> sh));
    }
    a.members.push_back({.name = kybMemberName("LIGHT", i, ".BIN"), .data = bytes});
  }
  return kybWrite(a);
}

// Works like stageEnvSetFloat, with a byte offset, but stores the integer as it is.
void stageEnvSetWord(StageEnvDesc& desc, int record, uint32_t offset, uint32_t value) {
  desc.records[size_t(record)][offset / 4] = value;
}

std::vector<uint8_t> stageDistortArchive() {
  return kybWrite({.members = {{.name = "FAKE_BLUR.TXB", .data = txbWrite({.textures = {{.name = "FAKE_BLUR.DDS"}}})},
                               {.name = "FAKE_BLUR.DDS", .data = ddsWrite({})}}});
}

std::vector<uint8_t> stageHeatHazeArchive() {
  ModelFileDesc first = modelSampleDesc();
  // These names must match the two DDS members below; the second model names none.
  first.textures = std::vector<TexNameDesc>{{.name = "HAZE_A.DDS"}, {.name = "HAZE_B.DDS"}};
  ModelFileDesc second = modelSampleDesc();
  second.textures.reset();
  return kybWrite({.members = {{.name = "HAZE0.QZ", .data = modelWrite(first)},
                               {.name = "HAZE1.QZ", .data = modelWrite(second)},
                               {.name = "HAZE_A.DDS", .data = ddsWrite({})},
                               {.name = "HAZE_B.DDS", .data = ddsWrite({})}}});
}

namespace {

// Both collision layers get the same floor, made from one full block. The division rounds down, so
// floorTop should be a multiple of 64: 1024 makes rows 16 and below solid, but 1000 would start at
// row 15, above the height the objects are placed by.
collfix::Map stageCourseMap(const StageCourseDesc& c) {
  collfix::Map m(c.w, c.h);
  const uint16_t solid = collfix::blockRef(m.add(collfix::blockFull()));
  for (int layer = 0; layer < 2; ++layer) {
    if (c.pitW <= 0) {
      m.fill(layer, 0, c.floorTop / 64, c.w - 1, c.h - 1, solid);
      continue;
    }
    // A pit splits the floor in two fills: pitX 20 and pitW 5 leave columns 20 to 24 open and
    // resume at 25.
    m.fill(layer, 0, c.floorTop / 64, c.pitX - 1, c.h - 1, solid);
    m.fill(layer, c.pitX + c.pitW, c.floorTop / 64, c.w - 1, c.h - 1, solid);
  }
  return m;
}

// An object entry at a point of the map in its 256-unit placement block.
void stageCoursePlace(EvtLayerDesc& layer, int32_t x, int32_t y, uint16_t type, uint16_t flags,
                      std::vector<uint8_t> param = {0, 0, 0, 0}) {
  // Blocks are numbered row by row, and the entry keeps only the offset inside its block. The
  // default start at (768, 1004) on a layer 16 blocks wide is block 3 x 16 + 3 = 51, offset (0,
  // 236). Points must be on the map, without negative coordinates.
  const uint32_t block = uint32_t(y / 256) * layer.w + uint32_t(x / 256);
  layer.blocks[block].push_back(evtObjEntry(uint8_t(x % 256), uint8_t(y % 256), type, flags, std::move(param)));
}

}  // namespace

std::vector<uint8_t> stageCourseLayoutArchive(const StageCourseDesc& c) {
  constexpr uint16_t kPlayerStart = 80, kGoalPanel = 97, kStartActive = 0x8000;
  collfix::LayoutDesc d;
  std::vector<uint16_t> pieces = c.mainRefs;
  // Given references win over the checker; with neither, the grid is written from an empty list.
  if (pieces.empty() && c.drawn) {
    // The solid cells of the collision map, a checker of pieces 1 and 2.
    pieces.assign(size_t(c.w) * c.h, 0);
    for (int row = std::max(0, c.floorTop / 64); row < c.h; ++row) {
      for (int col = 0; col < c.w; ++col) {
        // Skips the pit's columns, as stageCourseMap does, so that the drawn floor and the solid
        // floor agree.
        if (c.pitW > 0 && col >= c.pitX && col < c.pitX + c.pitW) continue;
        pieces[size_t(row) * c.w + size_t(col)] = uint16_t(1 + (row + col) % 2);
      }
    }
  }
  d.mainGrid = collfix::gridFile(c.w, c.h, pieces);
  d.mainAnchor = collfix::anchorFile(c.w, c.h, {});
  if (c.backWall) {
    d.backGrid = collfix::gridFile(c.w, c.h, std::vector<uint16_t>(size_t(c.w) * c.h, 3));
    d.backAnchor = collfix::anchorFile(c.w, c.h, {});
  }
  // The placement layers are 256-unit blocks over the same map.
  EvtLayerDesc objects{.w = uint16_t((c.w + 3) / 4), .h = uint16_t((c.h + 3) / 4)};
  if (!c.noStart) stageCoursePlace(objects, c.startX, c.floorTop - 20, kPlayerStart, kStartActive);
  // One unit above the floor, so with a floorTop of 1024 the entry goes in placement row 3 rather
  // than row 4, where the floor begins.
  stageCoursePlace(objects, c.goalX, c.floorTop - 1, kGoalPanel, 0);
  for (const StageCourseDesc::Object& o : c.objects) stageCoursePlace(objects, o.x, o.y, o.type, o.flags, o.param);
  d.placement[1] = evtLayerWrite(objects);
  // Has to come after evtLayerWrite, because it trims the finished bytes.
  if (c.objectLayerCut) d.placement[1].resize(6);
  if (c.noPlacementLayers) d.members = 6;
  if (!c.rings.empty()) {
    // The ring layer has the object layer's size, and each ring is split into block and offset the
    // same way as in stageCoursePlace.
    EvtLayerDesc rings{.w = objects.w, .h = objects.h};
    for (const auto& [x, y] : c.rings) {
      const uint32_t block = uint32_t(y / 256) * rings.w + uint32_t(x / 256);
      rings.blocks[block].push_back(evtRingEntry(uint8_t(x % 256), uint8_t(y % 256)));
    }
    d.placement[4] = evtLayerWrite(rings);
  }
  return collfix::layoutArchive(stageCourseMap(c), d);
}

std::vector<uint8_t> stageStartOnlyLayoutArchive() {
  KybArchive a;
  // Seven empty members put the object layer at entry 7.
  for (int i = 0; i < 7; ++i) a.members.push_back({.name = kybMemberName("E", i), .data = {}});
  constexpr uint16_t kPlayerStart = 80, kStartActive = 0x8000;
  EvtLayerDesc objects{};
  objects.blocks[0].push_back(evtObjEntry(0, 31, kPlayerStart, kStartActive));
  a.members.push_back({.name = "E7", .data = evtLayerWrite(objects)});
  return kybWrite(a);
}

std::vector<uint8_t> stageCourseAttrArchive(const StageCourseDesc& c) { return collfix::attrArchive(stageCourseMap(c)); }

std::vector<uint8_t> stageCoursePieceArchive() {
  // A piece is drawn scaled 3.2 about its root, less 10 units on x and y:
  // 20 units from the root fill the block's 64.
  KybArchive a;
  // A filler at entry 0 makes each piece's id its entry number: 1 and 2 the floor pieces, 3 the
  // wall.
  a.members.push_back({.name = "NONE", .data = {0, 0, 0, 0}});
  for (int p = 0; p < 2; ++p) {
    const float* c = kStageCoursePieceColours[p];
    a.members.push_back({.name = kybMemberName("PIECE", p + 1, ".QZ"),
                         .data = modelWrite(modelBoxDesc({.from = {0, 0, -10}, .to = {20, 20, 10},
                                                          .colour = {c[0], c[1], c[2]}}))});
  }
  const float* w = kStageCourseWallColour;
  // The scale of 3.2 puts the near face 50 x 3.2 = 160 units back and makes the slab 2 x 3.2 = 6.4
  // thick.
  a.members.push_back({.name = "WALL.QZ", .data = modelWrite(modelBoxDesc({.from = {0, 0, -52}, .to = {20, 20, -50},
                                                                         .colour = {w[0], w[1], w[2]},
                                                                         .vertexColour = kStageCourseWallArgb}))});
  return kybWrite(a);
}

// The order of the tests is part of the behaviour, as many paths fit more than one. A path that
// fits none gets an empty archive.
std::vector<uint8_t> stageFixtureFile(const std::string& path, const StageFixtureOptions& o) {
  // Bytes given for a path win over everything else, the corrupt option included.
  if (const auto own = o.files.find(path); own != o.files.end()) return own->second;
  const bool corrupt = path == o.corrupt;
  // Comes before the general corrupt case because this file is no archive: it is cut to 164 bytes
  // instead, which with the default settings ends inside the first record.
  if (endsWith(path, ".GPB")) {
    std::vector<uint8_t> b = stageEnvWrite(o.env);
    if (corrupt) b.resize(kStageEnvHeaderBytes + 100);
    return b;
  }
  if (corrupt) return kybWrite({.members = {{.name = "X", .data = {1, 2, 3, 4}}}, .entryOffset = 0x100000});
  // Must come before the "_MDL.KYB" test, which the retry models' path also passes; there they
  // would follow modelFlags instead of being two models.
  if (std::vector<uint8_t> result; resultFixtureFile(path, o.resultClipFrames, &result)) return result;
  if (path.find("/EFF/") != std::string::npos) {
    const bool common = path.find("_EFF_CMN") != std::string::npos;
    const bool campaign = path.find("KV1_") != std::string::npos;
    return stageEffectBank(stageEffectCount(path), common ? (campaign ? 5 : 17) : 0);
  }
  if (std::vector<uint8_t> own; plyCharStageFile(path, &own, o.characterBoxes)) return own;
  if (o.course && path.find("/MAP/") != std::string::npos) {
    if (endsWith(path, "_MAP.KYB")) return stageCourseLayoutArchive(*o.course);
    if (endsWith(path, "_ATTR.KYB")) return stageCourseAttrArchive(*o.course);
    // A path ending in "_M_M.KYB" also ends in "_M.KYB", so it is ruled out by name.
    if (o.course->drawn && endsWith(path, "_M.KYB") && !endsWith(path, "_M_M.KYB")) return stageCoursePieceArchive();
  }
  if (!o.course && path.find("/MAP/") != std::string::npos && endsWith(path, "_MAP.KYB")) return stageStartOnlyLayoutArchive();
  // Goes ahead of the general model test, since RING_MDL.KYB ends in "_MDL.KYB" too; on a stage
  // without rings that path gets the plain model archive.
  if (o.course && !o.course->rings.empty()) {
    if (endsWith(path, "/RING/RING_MDL.KYB")) return ringModelArchive();
    if (endsWith(path, "/RING/RING_TEX.KYB")) return ringTextureArchive();
  }
  if (endsWith(path, "_MDL.KYB")) return stageModelArchive(o.modelFlags);
  if (path.find("G_COM/MENU/G_KV1_PAUSE") != std::string::npos || path.find("G_COM/MENU/G_PAUSE") != std::string::npos) {
    // The pause menus: layouts with clips up to 50 (tracks and objects);
    // the earlier campaign's menu reads its ".KYB" files as texture
    // archives (the bundle a member of the file), the other menu as layout
    // archives.
    const bool textureArchive = path.find("G_KV1_PAUSE") != std::string::npos;
    const ClipArchiveDesc menu{.objects = 52, .length = o.menuClipFrames, .bundleAtTop = textureArchive};
    // A ".KYA" path gets the bare layout, any other the whole archive around it.
    return endsWith(path, ".KYA") ? clipLayoutWrite(menu) : clipArchiveWrite(menu);
  }
  if (path.find("STARTDEMO") != std::string::npos) {
    // Start demos: 20 objects and clips held long enough for the loop; the
    // VERSATILE main archive holds two layouts with their bundles.
    const bool two = path.find("STARTDEMO_VERSATILE.KYB") != std::string::npos;
    return clipArchiveWrite({.objects = 20,
                             .length = o.demoClipFrames,
                             .pairs = two ? 2 : 1,
                             .brokenBundle = path == o.brokenBundle});
  }
  if (endsWith(path, "GM_SETTING_LIGHT.KYB")) return stageLightArchive(o.lights);
  if (endsWith(path, "GM_SETTING_MAPFAR.KYB")) return mapFarSettingsWrite(o.mapFar);
  // Tested before the folder below, so that the effect keeps its own archive even when its path
  // lies in it.
  if (path.find("MAPFAR_HEATHAZE") != std::string::npos) return stageHeatHazeArchive();
  if (path.find("/MAPFAR/") != std::string::npos) return stageMapFarArchive();
  if (path.find("/DECO/") != std::string::npos) return stageDecoArchive();
  if (endsWith(path, "KV1_GMK_WATER_SF_MDL.KYB")) return waterArchiveWrite();
  // These use the default ResultArchiveDesc, with clips of 30 frames and the 32-row bonus table.
  if ((path.find("CPIT_RESULT") != std::string::npos && path.find("RETRY") == std::string::npos) ||
      path.find("D_MULTIPLAY") != std::string::npos)
    return resultArchiveFile(path);
  if (endsWith(path, "CPIT_MAIN.KYB")) return stageCockpitArchive(stageCockpitRows(), path == o.brokenBundle, o.cockpitImage);
  if (endsWith(path, "CPIT_MAINADD.KYB")) return stageCockpitAddArchive(path == o.brokenBundle);
  if (path.find("GXSYS_FAKE_BLUR_TEX") != std::string::npos) return stageDistortArchive();
  return kybWrite({});
}

void stageFixtureWrite(const std::filesystem::path& root, const std::vector<std::string>& paths,
                       const StageFixtureOptions& o) {
  std::set<std::string> done;
  for (const std::string& p : paths) {
    // The omitted path is dropped and a repeated one is built and written only once, at its first
    // place in the list.
    if (p == o.omit || !done.insert(p).second) continue;
    const std::vector<uint8_t> bytes = stageFixtureFile(p, o);
    std::filesystem::create_directories((root / p).parent_path());
    // Binary mode keeps newline bytes from being translated on platforms that do so; a file
    // already there is replaced.
    std::ofstream(root / p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}
