// A stage's files for the stage loader's tests and benchmarks: each path of a
// load list becomes the least file of its kind, written under a data root.
//
//   .GPB           stage environment: header words 10 and 11 (record offset,
//                  record size 544) and four records of 544 bytes
//   .../EFF/...    effect bank: one "KYE" member per effect and behind them
//                  the shared texture bundle (an archive holding a "TXB"); the
//                  common banks have 165 effects and 17 own models (113 and
//                  5 in the earlier campaign's), a zone bank its zone's
//                  count, others 2
//   G_COM/PLY/...  the characters' models, textures and motion lists
//                  (plyCharStageFile, tests/support/writers/graphics/plyCharSetWriter.h)
//   RING/RING_MDL.KYB, RING/RING_TEX.KYB  on a course with rings, the ring
//                  model and its texture (tests/support/writers/graphics/ringModel.h)
//   ..._MDL.KYB    model archive: model files whose entry flag word (bytes 12
//                  and 13 of the archive entry) the options give
//   CPIT_MAIN.KYB  cockpit: entry 0 a layout of 55 clips, entry 2 another,
//                  a texture sub-archive at every language's rows (with the
//                  options' cockpit image: pictures and that texture)
//   CPIT_RESULT*, D_MULTIPLAY*  the act-clear result screen's archives
//                  (tests/support/writers/stages/resultArchiveWriter.h)
//   CPIT_MAINADD.KYB  second cockpit: entry 0 a layout of 13 clips, entry 1
//                  a texture sub-archive
//   GM_SETTING_LIGHT.KYB  light settings: one entry per stage of the options'
//                  light entries (native words, stored big-endian)
//   MAPFAR_HEATHAZE.KYB  the background effect's archive: entries 0 and 1
//                  model files, the first naming two textures, HAZE_A.DDS
//                  and HAZE_B.DDS (4 x 4), which follow as entries 2 and 3
//   GM_SETTING_MAPFAR.KYB  far-map settings: 36 members of 13 big-endian
//                  words from the options' rows
//   .../MAPFAR/... far scenery (one layout for every zone kind): entry 0 a
//                  model archive of 9 models, 1 a texture archive, 2 and 3
//                  motion and material archives, 3 nine model files that
//                  each also hold a material motion (zone kind 6 takes
//                  them as its screen-copy set, the others as material
//                  animations)
//   .../DECO/...   decorations: entries 0 models (4), 1 textures, 2 motions,
//                  3 material animations, 4 screen-copy models (2), 5 their
//                  textures
//   KV1_GMK_WATER_SF_MDL.KYB  the campaign's water archive (waterArchiveWriter.h)
//   .../MAP/..._MAP.KYB and .../MAP/..._ATTR.KYB  with a course in the
//                  options, the map's layout archive (the draw grids,
//                  empty unless the course names or draws its pieces, the
//                  collision layers, the object layer with a player start,
//                  a goal panel and the course's further objects) and its
//                  collision archive, and for a drawn course the piece
//                  models (.../MAP/..._M.KYB);
//                  without one a layout archive holding only a player
//                  start (stageStartOnlyLayoutArchive) and empty others:
//                  an empty map the players start on
//   result screens the archives of tests/support/writers/stages/resultFixtureWriter.h
//   ...STARTDEMO...  start demos: layouts of 20 clips, each followed by a
//                  "#KYB" archive holding its ".TXB" bundle
//   GXSYS_FAKE_BLUR_TEX  the distortion map: entry 0 a "TXB" bundle naming
//                  one texture, entry 1 its 4 x 4 DDS image
//   anything else  an empty "#KYB" archive
//
// One file can be left out (omit) or written corrupt (corrupt): an archive
// whose entry table lies outside the file, or an environment file cut short;
// any path can be given bytes of its own (files).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/stages/mapFarWriter.h"

inline constexpr uint32_t kStageEnvRecordBytes = 544;
inline constexpr uint32_t kStageEnvHeaderBytes = 64;

struct StageEnvDesc {
  // Record words (136 each); four zero records by default.
  std::vector<std::array<uint32_t, kStageEnvRecordBytes / 4>> records =
      std::vector<std::array<uint32_t, kStageEnvRecordBytes / 4>>(4);
  uint32_t offset = kStageEnvHeaderBytes;  // header word 10
  uint32_t recordSize = kStageEnvRecordBytes;  // header word 11
};
std::vector<uint8_t> stageEnvWrite(const StageEnvDesc& desc);
// Puts a float into a record word by byte offset.
void stageEnvSetFloat(StageEnvDesc& desc, int record, uint32_t offset, float value);
void stageEnvSetWord(StageEnvDesc& desc, int record, uint32_t offset, uint32_t value);

// A stage's course as its map archives lay it out: W x H blocks of 64
// units, solid from floorTop down across the whole width, a player start
// (type 80, active) standing on the floor at startX and a goal panel (type
// 97) on the floor at goalX. Below stage 28 the map's bounds keep 8 blocks
// clear on every side (a player below the bottom one is lost), so the
// course is played from x 512 to W x 64 - 512 and above H x 64 - 512.
// A pit (pitW blocks from block pitX, none by default) leaves the floor out
// down to the map's bottom, so a player who runs into it falls out of the
// map and is lost.
// The main draw grid holds mainRefs when given. Otherwise, with `drawn`,
// every solid block shows: the grid holds pieces 1 and 2 in a checker, and
// the piece-model archive ("..._M.KYB") makes each a box filling its block
// (kStageCoursePieceColours); without either the draw grids are empty and
// the map shows nothing. With `backWall` the back grid shows the wall piece
// (3, a thin slab 160 units behind its block, in kStageCourseWallArgb) in
// every cell.
// Rings (none by default) are entries of the ring layer at map points x, y
// (an x of 255 within its 256-unit block reads as a ring already taken); a
// course with rings also gets the ring model of tests/support/writers/graphics/ringModel.h.
struct StageCourseDesc {
  uint16_t w = 64, h = 32;
  int32_t floorTop = 1024;
  int32_t startX = 768;
  int32_t goalX = 2560;
  int32_t pitX = 0, pitW = 0;
  std::vector<std::array<int32_t, 2>> rings{};
  // The main draw grid's block references, row by row (piece id in bits 0 to
  // 11); none by default.
  std::vector<uint16_t> mainRefs{};
  bool drawn = false;
  // The back grid holds the wall piece (3) in every cell: a wall well
  // behind the playfield that fills the view. None by default.
  bool backWall = false;
  // Further entries of the object layer at map points (none by default).
  struct Object {
    int32_t x, y;
    uint16_t type;
    uint16_t flags = 0;
    std::vector<uint8_t> param = {0, 0, 0, 0};
  };
  std::vector<Object> objects{};
  // Object layer 1 (the player start's) is cut short inside its block table.
  bool objectLayerCut = false;
  // The player start is left out of object layer 1.
  bool noStart = false;
  // The layout archive ends before its placement layers (6 members).
  bool noPlacementLayers = false;
};
inline constexpr float kStageCoursePieceColours[2][3] = {{0.6f, 0.45f, 0.25f}, {0.3f, 0.65f, 0.25f}};
inline constexpr float kStageCourseWallColour[3] = {0.2f, 0.3f, 0.7f};
// The wall's vertex colour (shaders that take it show it, others a tan).
inline constexpr uint32_t kStageCourseWallArgb = 0xFF3050B0u;
// The layout archive ("..._MAP.KYB"), the collision archive
// ("..._ATTR.KYB") and the piece-model archive ("..._M.KYB": entry 0 no
// piece, then the two pieces and the wall piece) of the course.
std::vector<uint8_t> stageCourseLayoutArchive(const StageCourseDesc& course);
std::vector<uint8_t> stageCourseAttrArchive(const StageCourseDesc& course);
// The layout archive of a stage without a course: no grid, no collision,
// object layer 1 one block holding only an active player start at (0, 31).
std::vector<uint8_t> stageStartOnlyLayoutArchive();
std::vector<uint8_t> stageCoursePieceArchive();

struct StageFixtureOptions {
  std::string omit{};     // a path written nowhere
  std::string corrupt{};  // a path written corrupt
  std::map<std::string, std::vector<uint8_t>> files{};  // paths written with these bytes
  // A cockpit or start-demo path whose texture bundles have one wrong byte.
  std::string brokenBundle{};
  // Entry flag words of the models of every model archive (one model each).
  std::vector<uint16_t> modelFlags = {0};
  StageEnvDesc env{};
  // Frames of every clip of the start-demo archives.
  uint32_t demoClipFrames = 100;
  // Frames of every clip of the pause menus' files.
  uint32_t menuClipFrames = 4;
  // Frames of every clip of the result screens' archives.
  uint32_t resultClipFrames = 30;
  // Light settings entries by stage, in native words (148 each for a whole
  // entry; shorter ones are written short).
  std::vector<std::vector<uint32_t>> lights{};
  // Far-map settings rows by stage (the rest whole and zero).
  std::vector<MapFarSettingRow> mapFar{};
  // The course every map and collision archive of the paths gets (none: the
  // stages have no map).
  std::optional<StageCourseDesc> course{};
  // The characters' models are boxes (plyCharStageFile) rather than flat
  // quads.
  bool characterBoxes = false;
  // A DDS image: the cockpit's clips become pictures textured with it, laid
  // out in rows at the screen's top left (stageCockpitPictures); the ring
  // counter's, which blink while no ring is held, are clear. Empty: plain
  // clips and empty texture bundles.
  std::vector<uint8_t> cockpitImage{};
};

// A layout of n clips (one short track each).
std::vector<uint8_t> stageLayoutClips(int clips);
// The cockpit archive: the layout at entry 0 and 2, a texture sub-archive
// (one "TXB" member) at each row of rows, other entries plain bytes. With
// an image the layout's clips are pictures (stageCockpitPictures) and each
// bundle names the image, which its sub-archive holds.
std::vector<uint8_t> stageCockpitArchive(const std::vector<int>& rows, bool brokenBundle = false,
                                         const std::vector<uint8_t>& image = {});
// The cockpit's 55 clips as pictures: clip n a 32 x 24 picture (in the
// layout's 1280 x 720 space) in row n / 16 and column n % 16 from the top
// left, 40 apart, textured whole; clips 0 to 3 (the ring counter) clear.
std::vector<ClipPicture> stageCockpitPictures();
// Every language's rows (1, 3, 5 .. 27).
std::vector<int> stageCockpitRows();
std::vector<uint8_t> stageCockpitAddArchive(bool brokenBundle = false);

inline constexpr int kStageLightWords = 148;
// A whole light entry: ambient colour and per slot kind, colour, intensity
// and the vector words given (other words 0). Slots: {kind, words 1..17}.
std::vector<uint32_t> stageLightEntry(const float ambient[3]);
void stageLightSetFloat(std::vector<uint32_t>& entry, int word, float value);
void stageLightSetSlot(std::vector<uint32_t>& entry, int slot, int word, uint32_t value);
void stageLightSetSlotFloat(std::vector<uint32_t>& entry, int slot, int word, float value);
// The light settings archive of the entries (each word stored big-endian).
std::vector<uint8_t> stageLightArchive(const std::vector<std::vector<uint32_t>>& entries);

// An effect bank of n effects with the shared bundle at entry n, then for
// each of `models` rows with a model of their own a model file and a bundle.
// Each effect is a bare particle group (nothing to play), or with `emitting`
// an endless emitter of particles that live `emitting` frames.
std::vector<uint8_t> stageEffectBank(int32_t effects, int32_t models = 0, int32_t emitting = 0);
// The effects a bank's path gets.
int32_t stageEffectCount(const std::string& path);
// A model archive of one model per flag word; tag: the eighth header word of
// each model's first material (the tagged-node mark).
std::vector<uint8_t> stageModelArchive(const std::vector<uint16_t>& flags, uint32_t tag = 0);

// The distortion map's archive.
std::vector<uint8_t> stageDistortArchive();

// The background effect's archive (slot 2284).
std::vector<uint8_t> stageHeatHazeArchive();
// The far-scenery and the decoration archives.
std::vector<uint8_t> stageMapFarArchive();
std::vector<uint8_t> stageDecoArchive();

// The file a path gets.
std::vector<uint8_t> stageFixtureFile(const std::string& path, const StageFixtureOptions& options);
// Writes every path (duplicates once) under root, making the folders.
void stageFixtureWrite(const std::filesystem::path& root, const std::vector<std::string>& paths,
                       const StageFixtureOptions& options = {});
