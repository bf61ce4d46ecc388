// Writes the seed corpora of the fuzzing harnesses with the tests' fixture
// writers: ky_fuzz_seeds <folder> makes <folder>/<harness>/ with a few sound
// files each, so every harness starts from inputs its reader accepts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/qxMaterialMotion.h"
#include "graphics/qxMotion.h"
#include "graphics/qxMotionKey.h"
#include "fuzz/onlineFrames.h"
#include "platform/online/plOnlineClaims.h"
#include "platform/online/plOnlineIdentity.h"
#include "platform/online/plOnlineMemHub.h"
#include "platform/online/plOnlineSecret.h"
#include "platform/online/plOnlineSignIn.h"
#include "platform/online/plOnlineStore.h"
#include "platform/online/plOnlineWire.h"
#include "platform/plShader.h"
#include "tests/support/writers/stages/mapFarWriter.h"
#include "platform/plShaderBytecode.h"
#include "tests/support/writers/media/adxWriter.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/writers/stages/aykScripts.h"
#include "tests/support/writers/stages/bossZone4Writer.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/media/gbixWriter.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"
#include "tests/support/writers/system/keyboardConfigWriter.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"
#include "tests/support/writers/graphics/motionKeyWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/stages/stageMapWriter.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/writers/media/tgaWriter.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/platform/online/plOnlineTestSupport.h"
#include "tests/support/writers/common/utfWriter.h"
#include "tests/support/writers/media/ysdWriter.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Set once by main before the first writer runs. put builds its paths from it, so calling a writer
// earlier would put the folders under the current directory.
fs::path gRoot;
// Once set it stays set. A file that can't be written or a shader that isn't made does not stop
// the run: the remaining seeds are still written, and main turns the flag into exit code 1 at the
// end.
bool gFailed = false;

// Writes one seed as <root>/<harness>/<name>. An existing file of that name is truncated and
// replaced, so running the tool again refreshes a corpus in place, and two calls with the same
// harness and name would leave only the second one's bytes.
void put(const std::string& harness, const std::string& name, const Bytes& bytes) {
  const fs::path dir = gRoot / harness;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // An open that failed leaves the stream in a failed state that the write does not clear, so this
  // one test catches a file that couldn't be opened as well as a write that failed.
  if (!out) {
    std::fprintf(stderr, "ky_fuzz_seeds: cannot write %s\n", (dir / name).c_str());
    gFailed = true;
  }
}
// The file holds just the characters of the text. No terminating zero is written, so a reader must
// go by the file's size.
void putText(const std::string& harness, const std::string& name, const std::string& text) {
  put(harness, name, Bytes(text.begin(), text.end()));
}

// --- layouts ----------------------------------------------------------------------

KyaChannel chan(uint32_t length, std::vector<KyaKey> keys) { return KyaChannel{length, std::move(keys)}; }

// Builds a track with a 20 by 20 rectangle around the origin, a scale channel and a position
// channel. The second scale key sits at length / 2 in whole numbers: a length of 60 gives 30, but
// lengths 1 and 0 give 0, so both scale keys then share one time. layouts uses both of those
// lengths.
KyaSegment quad(float x, float y, float z, uint32_t length) {
  KyaSegment s;
  s.length = length;
  s.left = -10, s.top = -10, s.right = 10, s.bottom = 10;
  // The first member of KyaBlock is not the number of channels: it is 3 here with two channels,
  // while layoutFull has 1 with two channels and 0 with one. Adding a channel therefore doesn't by
  // itself tell what this number has to be.
  s.transform = KyaBlock{0x3, {chan(length, {{0, 1, kyaScale(1, 1, 0)}, {length / 2, 2, kyaScale(2, 0.5f, 90)}}),
                               chan(length, {{0, 1, kyaPos(x, y, z)}, {length, 1, kyaPos(x + 50, y, z)}})}};
  return s;
}

// A layout with the optional tables on and each kind of block filled on its first track. Both
// layouts and the nested archive in archives use it, so a change here alters the seeds of two
// harnesses.
KyaFile layoutFull() {
  KyaFile f;
  f.optionalTables = true;
  KyaSegment s = quad(1, 2, 3, 60);
  s.anchor = 1;
  s.appearance = KyaBlock{0x1, {chan(60, {{0, 0, kyaTex(0, 3, 0, 0, 1, 1)}, {30, 0, kyaTex(1, 0, 0, 0, 0.5f, 0.5f)}}),
                                chan(60, {{0, 1, kyaColour(0xFF0000FF, 0x10, 2)}, {59, 1, kyaColour(0xFFFFFFFF)}})}};
  s.childTransform = KyaBlock{0x7, {chan(60, {{0, 2, kyaChildScale(1, 1, 1, 1, 0)}, {40, 2, kyaChildScale(2, 2, 2, 2, 45)}}),
                                    chan(60, {{0, 1, kyaPos(0, 0, 0)}, {20, 1, kyaPos(5, 5, 0)}}),
                                    chan(60, {{0, 1, kyaColour(0xFFFFFFFF, 0x01010101)}})}};
  s.extraA = KyaBlock{0, {chan(60, {{0, 0, kyaExtra(1, 2)}})}};
  s.extraB = KyaBlock{0, {chan(60, {{0, 0, kyaExtra(0, 0)}})}};
  // The link to track 1 must be set before the next line, which copies s into the track list. A
  // later change to s would not reach the file.
  s.next = 1;
  f.tracks = {s, quad(4, 5, 6, 30), quad(7, 8, 9, 10)};
  // Child, sibling and track are indexes, with -1 for none. Object 0 leads to its child 1, and
  // object 1 to its sibling 2, so the walk from object 0 reaches the three tracks. The last object
  // leaves child and sibling at the fixture's defaults.
  f.objects = {{.child = 1, .sibling = -1, .track = 0}, {.child = -1, .sibling = 2, .track = 1}, {.track = 2}};
  return f;
}

void layouts() {
  put("layout", "full", kyaWrite(layoutFull()));
  // With length 1 the two scale keys both fall on time 0, which leaves no span between them to
  // interpolate over.
  put("layout", "one-quad", kyaWrite({.tracks = {quad(0, 0, 0, 1)}}));
  KyaFile chain;
  // Tracks 0, 1 and 2 are linked through next, and the last has length 0, so the keys of both its
  // channels all sit at time 0. A reader that divides by a length or a key distance meets zero
  // here.
  chain.tracks = {quad(0, 0, 1, 5), quad(1, 1, 2, 5), quad(2, 2, 3, 0)};
  chain.tracks[0].next = 1;
  chain.tracks[1].next = 2;
  // The second object has track -1, so the file also holds an object with nothing to draw that is
  // still linked as a sibling.
  chain.objects = {{.child = -1, .sibling = 1, .track = 0}, {.child = -1, .sibling = -1, .track = -1}};
  put("layout", "chain", kyaWrite(chain));
}

// --- effects ----------------------------------------------------------------------

void effects() {
  // Four emitter numbers times eight particle numbers give 32 files, named after the pair, such as
  // emitter3-kind7.
  for (int emitter = 0; emitter < 4; ++emitter) {
    for (int particle = 0; particle < 8; ++particle) {
      KyeNode group = kyeGroup(particle, 224).f(72, 30).f(76, 0);
      // Modifiers run from 0 to 5 only, so particle numbers 6 and 7 take modifiers 0 and 1 again.
      // The modifier has to be added before the group is moved into the emitter below, since the
      // group must not be used after that.
      group.child(kyeModifier(particle % 6, {.vector = {0, -1, 0, 0}, .strength = 0.5f, .exponent = 1}));
      KyeNode e = kyeEmitter(emitter, {.life = 40, .distRange = 2, .speedMin = 1, .speedRange = 1, .limit = 50,
                                       .rate = 2, .a = 30, .aSpeed = 1, .b = 4});
      e.child(std::move(group));
      put("effect", "emitter" + std::to_string(emitter) + "-kind" + std::to_string(particle), kyeWrite({e}));
    }
  }
  // The first root node is an emitter that owns a billboard group. The second is a group standing
  // at the root with no emitter above it, and it is given -1 where the first is given 20.
  put("effect", "billboards", kyeWrite({kyeEmitter(0, {.rate = 1}).child(kyeBillboardGroup(20)), kyeBillboardGroup(-1)}));
}

// --- archives -------------------------------------------------------------------

void archives() {
  const Bytes inner = kybWrite({.members = {{.name = "IN\\X.BIN", .data = {1, 2, 3}}, {.name = "Y.DDS", .data = {4}}}});
  // Next to an ordinary member this has one with a name but no data, and one whose name carries a
  // folder with a backslash. An entry in the table therefore doesn't imply that there are bytes
  // behind it.
  put("archive", "flat", kybWrite({.members = {{.name = "a.bin", .data = {1, 2, 3}, .attr = 7, .width = 64, .height = 32},
                                               {.name = "none", .noData = true},
                                               {.name = "TEX\\B.DDS", .data = ddsWrite({})}}}));
  // The members are complete files made by the other writers: an archive, a layout, an effect and
  // a texture list. Mutations of this seed can thus damage an inner file while the outer archive
  // stays readable.
  put("archive", "nested", kybWrite({.members = {{.name = "INNER.KYB", .data = inner},
                                                 {.name = "L.KYA", .data = kyaWrite(layoutFull())},
                                                 {.name = "E.KYE", .data = kyeWrite({kyeBillboardGroup(5)})},
                                                 {.name = "T.TXB", .data = txbWrite({.textures = {{.name = "a.dds"}}})}}}));
  // Without the name table the single member can be reached by its index only, so lookups by name
  // have nothing to search.
  put("archive", "no-names", kybWrite({.members = {{.data = {9}}}, .nameTable = false}));
  // The screens' layout archives, textures in entry 1 and beside the layout.
  const std::vector<ClipTexture> pictures = {{.name = "A.DDS", .image = ddsWrite({})}};
  put("archive", "layout-textures-in-entry-1", clipArchiveWrite({.objects = 2, .textures = pictures}));
  put("archive", "layout-textures-beside", clipArchiveWrite({.objects = 2, .bundleAtTop = true, .textures = pictures}));
}

// --- models, motions, textures --------------------------------------------------

MotionTrackDesc track(uint32_t target, int32_t index, KeyArray keys) {
  // Gives the tracks a fixed play range of 0 to 100 with clamped, linear keys. The range is
  // independent of the motion that holds the track: the material motion below ends at 10.
  return {.target = target, .kind = QX_PLAY_CLAMP | kQxKeyLinear, .index = index, .play = {0, 100}, .keys = std::move(keys)};
}

void models() {
  put("model", "sample", modelWrite(modelSampleDesc()));
  // A second description is made rather than the first one reused, so the added motion chunk stays
  // out of the plain sample. The chunk goes behind the model's own chunks in the same file.
  ModelFileDesc withMotion = modelSampleDesc();
  withMotion.chunks.push_back(motionChunk(motionSampleDesc(3, 20)));
  put("model", "sample-with-motion", modelWrite(withMotion));

  put("motion", "sample", modelWrite({.chunks = {motionChunk(motionSampleDesc(3, 30))}}));
  // Differs from the plain sample by its chunk tag and by an end of 7.5, which is not a whole
  // frame.
  put("motion", "sample-looped", modelWrite({.chunks = {motionChunk(motionSampleDesc(5, 7.5f), "QZMC")}}));
  MotionDesc fade{.flags = QX_MOTION_MATERIAL | QX_PLAY_CLAMP, .start = 0, .end = 10};
  // The first track falls from 1 to 0 between its keys at 0 and 10, so halfway, at 5, linear keys
  // give 0.5. The second track has a single key, so it has no following key to blend with.
  fade.tracks = {track(0x200, 0, writeKeys<FloatKey>({{0, 1}, {10, 0}})),
                 track(QX_MTARGET_TEXOFFSET, 1, writeKeys<PairKey>({{0, 0.5f, 0.25f}}))};
  put("motion", "material", modelWrite({.chunks = {motionChunk(fade, "QZMA")}}));
}

void textures() {
  put("texBundle", "two", txbWrite({.textures = {{.name = "a.dds", .filterKind = 15, .magKind = 3},
                                                 {.name = "B.GBX", .flags = 0x600, .create1 = 2}}}));
  // One entry names a texture that no seed here provides, and the other has no name at all, so a
  // lookup by name must cope with both a miss and a missing string.
  put("texBundle", "missing", txbWrite({.textures = {{.name = "NOT_THERE.DDS"}, {.noName = true}}}));

  struct G {
    uint8_t format, layout;
    uint16_t w, h, levels;
  };
  // The last column is the level count as it is stored in the file. Zero is stored as zero, yet
  // the loop below still makes texels for one level, so a reader has to treat 0 and 1 alike when
  // it sizes the data.
  const G gbix[] = {{5, 0x72, 4, 4, 0}, {6, 0x70, 8, 8, 0}, {6, 0x71, 8, 8, 4}, {5, 0x71, 16, 4, 3},
                    {1, 0x72, 8, 2, 0}, {6, 0x73, 8, 8, 0}, {6, 0x74, 8, 8, 4}, {6, 0x7C, 16, 16, 5}};
  int i = 0;
  for (const G& g : gbix) {
    // A format for which gbixBytesPerTexel returns 0 is given 2 bytes per texel, so that the row
    // generator never gets a size of zero.
    const int bpp = gbixBytesPerTexel(g.format) ? gbixBytesPerTexel(g.format) : 2;
    const int levels = g.levels ? g.levels : 1;
    Bytes texels = gbixCountingRows(g.w, g.h, bpp, levels);
    // Layouts 0x70 and 0x71 store the texels in twiddled order, so the plain rows are reordered
    // first. Layout 0x72 matches neither this test nor the next one and keeps its rows as they
    // were generated.
    if (g.layout == 0x70 || g.layout == 0x71) texels = gbixTwiddle(texels, g.w, g.h, bpp, levels);
    // From 0x73 on the counting rows are replaced by filler bytes, one for each texel of the top
    // level times the number of levels. The 16 by 16 entry with five levels gets 16 * 16 * 5 =
    // 1280 bytes. The content has no meaning as a picture; only the amount matters.
    if (g.layout >= 0x73) texels.assign(size_t(g.w) * g.h * levels, 0x5A);
    // Counted up before use, so the files are named gbix1 to gbix8, and the data word alternates,
    // starting with 1 for gbix1. Inserting a row in the table renames the files after it and flips
    // their data word.
    ++i;
    put("libraryTexture", "gbix" + std::to_string(i),
        gbixWrite({.pixelFormat = g.format, .layout = g.layout, .width = g.w, .height = g.h, .levelWord = g.levels,
                   .dataWord = uint32_t(i % 2)},
                  texels));
  }

  // The three levels are 8 by 4, 4 by 2 and 2 by 1, so the last one already has a side that can't
  // be halved any further.
  put("image", "dds-plain", ddsWrite({.width = 8, .height = 4, .levels = 3}));
  put("image", "dds-dxt1", ddsWrite({.width = 8, .height = 8, .levels = 2, .format = PL_FMT_DXT1}));
  put("image", "dds-dxt5", ddsWrite({.width = 4, .height = 4, .format = PL_FMT_DXT5}));
  put("image", "dds-volume", ddsWrite({.width = 4, .height = 4, .depth = 2, .volume = true}));
  put("image", "dds-cube", ddsWrite({.width = 4, .height = 4, .levels = 2, .cube = true}));
  put("image", "tga", tgaWrite({.width = 3, .height = 2, .pixels = {1, 2, 3, 4, 5, 6}}));
  // The rows are 7 7 7 1 and 2 3 3 3, so the data mixes repeated pixels with single ones, and a
  // run ends inside the first row.
  put("image", "tga-rle", tgaWrite({.width = 4, .height = 2, .pixels = {7, 7, 7, 1, 2, 3, 3, 3}, .rle = true}));
  // The ID field of three bytes lies between the header and what follows it. A reader that takes
  // the data straight after the fixed header would be three bytes off.
  put("image", "tga-top-down", tgaWrite({.width = 2, .height = 2, .pixels = {1, 2, 3, 4}, .topDown = true,
                                         .alphaBits = 0, .idLength = 3}));
}

// --- shaders ---------------------------------------------------------------------

void shaderFromBuffer(const std::string& name, PlBuffer* code) {
  // Takes over the buffer: it is released here once its bytes are written, so a caller must not
  // use or release it afterwards. A null buffer is how both shader paths report failure, and it
  // marks the run as failed without stopping it.
  if (!code) {
    std::fprintf(stderr, "ky_fuzz_seeds: shader %s was not made\n", name.c_str());
    gFailed = true;
    return;
  }
  const auto* p = static_cast<const uint8_t*>(plBufferPointer(code));
  // The bytes are copied into a vector while the buffer is still alive, because p points into the
  // buffer's own storage and is no longer valid after the release below.
  put("shader", name, Bytes(p, p + plBufferSize(code)));
  plBufferRelease(code);
}

// The assembler's return value is not looked at. Whether it worked is judged by the buffer alone,
// which is why code starts as null.
void assembled(const std::string& name, const char* source, const PlAsmConstant* constants, uint32_t count) {
  PlBuffer* code = nullptr;
  plShaderAssemble(source, std::strlen(source), constants, count, &code, nullptr);
  shaderFromBuffer(name, code);
}

void shaders() {
  // Vertex shader model 3 with an array indexed relatively and a bool.
  const char vs[] =
      "vs_3_0\n"
      "dcl_position v0\n"
      "dcl_position o0\n"
      "dcl_color o1\n"
      "defi i0, 2, 0, 1, 0\n"
      "m4x4 o0, v0, c0\n"
      "mova a0.x, c8.x\n"
      "mov o1, c4[a0.x]\n";
  // The register numbers must agree with the assembly above: u_World covers c0 to c3 for m4x4,
  // u_Palette covers c4 to c7 for the relative read c4[a0.x], and u_Pick is the c8 that mova
  // loads. The entry count is passed by hand below and has to follow the table.
  const PlAsmConstant vsConstants[] = {
      {"u_World", PL_RS_SET_FLOAT4, 0, 4, PL_PC_MATRIX_ROWS, PL_PT_FLOAT, 4, 4, 1},
      {"u_Palette", PL_RS_SET_FLOAT4, 4, 4, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 4},
      {"u_Pick", PL_RS_SET_FLOAT4, 8, 1, PL_PC_SCALAR, PL_PT_FLOAT, 1, 1, 1},
      {"u_Lit", PL_RS_SET_BOOL, 0, 1, PL_PC_SCALAR, PL_PT_BOOL, 1, 1, 1},
  };
  assembled("vs_3_0", vs, vsConstants, 4);

  const char ps[] =
      "ps_2_0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "mul r0, r0, c0\n"
      "mov oC0, r0\n";
  // The member list of the struct constant u_Tint. The table below refers to this array, so it
  // must stay alive until the assembler has returned.
  const PlAsmConstant members[] = {
      {"scale", PL_RS_SET_FLOAT4, 0, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
  };
  const PlAsmConstant psConstants[] = {
      {"u_Tint", PL_RS_SET_FLOAT4, 0, 1, PL_PC_STRUCT, PL_PT_VOID, 1, 4, 1, members, 1},
      {"s_Texture", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1},
  };
  assembled("ps_2_0", ps, psConstants, 2);

  const char source[] =
      "uniform float4x4 u_World;\n"
      "uniform float4 u_Lights[4];\n"
      "struct S { float4 a; float b; };\n"
      "uniform S u_S;\n"
      "uniform bool u_On;\n"
      "float4 main(float4 p : POSITION) : POSITION { return mul(p, u_World) + u_Lights[1] + u_S.a; }\n";
  PlBuffer* code = nullptr;
  // sizeof counts the terminating zero of the array, so one is taken off to pass the text alone.
  // The source declares u_On without using it and reads a single element of u_Lights, so what is
  // declared and what main needs are not the same set.
  plShaderCompile(source, sizeof source - 1, nullptr, nullptr, "main", "vs_3_0", 0, &code, nullptr, nullptr);
  shaderFromBuffer("compiled_vs_3_0", code);
}

// --- configuration, save, staff list -----------------------------------------------

void configs() {
  putText("keyboardConfig", "rows32", keyboardConfigXml(keyboardConfigRows(32)));
  // A separate fixture is edited, so the changes for the two players do not leak into the plain
  // file of 32 rows. The file of 31 rows below is one row short of that.
  KeyboardConfigFixture keyboard = keyboardConfigRows(32);
  keyboard.players[0].inputWay = "0";
  keyboard.players[0].vibrate = "1";
  keyboard.players[1].keys[3] = "112";
  putText("keyboardConfig", "keyboard-player", keyboardConfigXml(keyboard));
  putText("keyboardConfig", "rows31", keyboardConfigXml(keyboardConfigRows(31)));
  // Covers several forms of line: a comment, a range with both ends such as 0-600, one written as
  // 0+, two buttons joined by a plus, and number pairs with and without a negative value.
  putText("inputScript", "title-to-stage",
          "# the title, the menu, a stage\nscene 3\n0-600 0 start pulse\nscene 4\n30-33 0 a pulse\nstage\n"
          "0+ 0 right 32767 0\n40-48 1 a+down -100 200 pulse\n");

  putText("userConfig", "full", userConfigXml({.fullScreen = "1", .res = "2", .width = "1024", .height = "768",
                                               .refreshRate = "75", .display = "1", .language = "5"}));
  putText("userConfig", "partial", userConfigXml({.width = "-5", .language = "9"}));

  SaveFileFixture save;
  save.state = 0x2 | (7u << 11);
  // Several small fields are packed into one word, so their shifts must not overlap. This value
  // comes to 0x400A94: 4 and 0x10, then 2 << 6 = 0x80, 5 << 9 = 0xA00 and bit 22. The save harness
  // goes no further with a record whose values are not possible ones, so a careless change here
  // would make the seed useless.
  save.progress = 4 | 0x10 | (2u << 6) | (0x5u << 9) | (1u << 22);
  save.settings = 0xAA;
  save.eventFlags = 0x0F0F;
  // The time word holds the number 1234 (0x4D2) in its low half and two flag bits above it,
  // 0x304D2 in total. A larger number must stay below 0x10000 or it would run into those bits.
  save.stage[0][1].result[0] = {.score = 5000, .time = 0x10000 | 0x20000 | 1234, .flags = 3};
  save.stage[1][5].flags = 0x22;
  put("save", "progress", saveFileWrite(save));
  put("save", "empty", saveFileWrite({}));

  put("staffList", "three", ysdWrite({.lines = {{.word = 0x12345678}, {.word = 1}, {.word = 0xFFFFFFFF}}}));
  // The header claims 1000 lines while the file holds one, so a reader that trusts the count alone
  // would run past the end.
  put("staffList", "count-lies", ysdWrite({.lines = {{.word = 5}}, .count = 1000}));
  put("staffList", "pages",
      ysdWrite({.lines = {{.word = 300, .position = 0x01E00168, .items = {{0, "ABC"}, {2}, {4}, {6}, {1, "x.y"}}},
                          {.word = 40, .items = {{9}}}}}));

  putText("panelName", "plain", "Somebody");
  putText("panelName", "long", std::string(40, 'x'));
  // Holds bytes above 0x7F as well as a line feed and a control character. Where char is signed
  // the high ones become negative numbers, so an index into a glyph table must be formed from the
  // unsigned byte.
  put("panelName", "high-bytes", Bytes{'A', 0xE9, 0x80, 0xFF, '\n', 0x01, 'z'});
}

// --- block map ------------------------------------------------------------------------

// The block map's input: a stage byte, then each part as a 32-bit length and
// its bytes (layer 0, layer 1, attributes, heights, angles, grid, anchors).
Bytes mapCollInput(uint8_t stage, const std::vector<Bytes>& parts) {
  // The count of parts is not stored, so a reader has to know the fixed order. An empty part still
  // writes its length, as four zero bytes, which keeps the later parts in their places.
  Bytes out{stage};
  for (const Bytes& p : parts) {
    const uint32_t n = uint32_t(p.size());
    // The length goes out low byte first whatever the host's byte order: 300, or 0x12C, becomes 2C
    // 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

void blockMap() {
  collfix::Map m(12, 10);
  collfix::Block slope;
  for (int i = 0; i < 64; ++i) {
    // i / 8 is the row and i % 8 the column, and a cell is full where the two add up to more than
    // 7. Column 0 gets none, column 7 gets rows 1 to 7, and 28 of the 64 cells are full in total,
    // which makes a diagonal slope.
    if (i / 8 > 7 - i % 8) slope.cells[i] = collfix::cellFull();
    slope.angle[i] = 0xE0;
    slope.attr[i] = i % 5 == 0 ? 0x05 : 0;
  }
  const uint16_t full = m.add(collfix::blockFull(0x02));
  const uint16_t turned = m.add(slope);
  m.fill(0, 0, 7, 11, 9, collfix::blockRef(full));
  // The slope is stored once, and both layers refer to it with different orientation arguments, so
  // the turning and mirroring are done by the reader of the reference and not by extra blocks.
  m.set(0, 3, 6, collfix::blockRef(turned, 1, true));
  m.set(1, 5, 6, collfix::blockRef(turned, 2, false, true));
  m.set(0, 6, 6, uint16_t(40));  // an id beyond the tables
  // The grid is 6 wide and 4 high, stored row by row, so index 5 is column 5 of row 0 and index 7
  // is column 1 of row 1. The second reference carries further bits above its number 4.
  std::vector<uint16_t> refs(6 * 4, 0);
  refs[5] = 3;
  refs[7] = uint16_t(4 | 0x5000);
  // An anchor byte holds two signed four-bit steps, x in the low half and y in the high half.
  // Index 6 is cell (0, 1), and 0xFF leads from it to (-1, 0), off the grid. Index 11 is cell (5,
  // 1), and 0xF0 leads to (5, 0), which is index 5 with its piece.
  std::vector<uint8_t> anchors(6 * 4, 0);
  anchors[6] = 0xFF;   // (-1, -1): outside the grid
  anchors[11] = 0xF0;  // (0, -1): covered by the piece of cell 5
  // The order must match the one mapCollInput describes. The variants below also rely on it: they
  // change part 0 as layer 0 and part 3 as the heights.
  const std::vector<Bytes> parts = {m.layerFile(0), m.layerFile(1), m.attrFile(), m.heightFile(),
                                    m.angleFile(), collfix::gridFile(6, 4, refs), collfix::anchorFile(6, 4, anchors)};
  put("mapColl", "stage30", mapCollInput(30, parts));
  put("mapColl", "stage4", mapCollInput(4, parts));
  std::vector<Bytes> shortHeights = parts;
  // Only the table is shortened. mapCollInput computes the stored length from the cut part, so the
  // input as a whole is still framed correctly and the parts after it are found.
  shortHeights[3].resize(shortHeights[3].size() - 2);
  put("mapColl", "short-heights", mapCollInput(30, shortHeights));
  std::vector<Bytes> emptyLayer0 = parts;
  // Layer 0 becomes the file of a map of size 0 by 0, while layer 1 and the tables still belong to
  // the map of 12 by 10, so the two layers disagree about the size.
  emptyLayer0[0] = collfix::Map(0, 0).layerFile(0);
  put("mapColl", "empty-layer0", mapCollInput(30, emptyLayer0));
  std::vector<Bytes> noHeightIds = parts;
  noHeightIds[3][0] = noHeightIds[3][1] = 0;  // word 0: no block id indexed
  put("mapColl", "no-height-ids", mapCollInput(30, noHeightIds));
}

void stageSettings() {
  MapFarSettingRow wrap;
  wrap.xWrap[0] = -7;
  wrap.xWrap[1] = 640;
  wrap.xWrap[2] = 3;
  wrap.fogOn = 1;
  wrap.fogEnd = 900.0f;
  // Copied after the fields of wrap are set, so the two rows differ in their byte count alone. In
  // the short-member file the cut row follows a whole one.
  MapFarSettingRow cut = wrap;
  cut.bytes = 30;
  put("mapFarSettings", "stages", mapFarSettingsWrite({wrap, wrap, wrap}));
  put("mapFarSettings", "short-member", mapFarSettingsWrite({wrap, cut}));
  // These are the bytes of a single row with no archive around them, unlike the two files above.
  put("mapFarSettings", "one-member", mapFarSettingBytes(wrap));
  put("bonusTable", "rows", resultBonusEntry(ResultArchiveDesc::resultDefaultBonus()));
  put("bonusTable", "rows-past-the-end", resultBonusEntry(std::vector<ResultBonusRow>(32, {7, -3, 9}), 52));
}

// --- the special stage's course --------------------------------------------------------

void specialStageCourse() {
  put("ssCourse", "kinds", ssCourseWrite(ssCourseFromKinds({{0, 1, 2, 3, 4, 5, 6, 0}, {3, 3, 3}, {2}})));
  SsCourseDesc bends;
  bends.sections = {{.kind = 0}, {.kind = 1, .bendDir = 0x1000, .bend = 0x2000, .twist = 0x400, .rollStep = 300},
                    {.kind = 2, .bendDir = -0x3000, .bend = -0x1800, .twist = -0x200, .rollStep = -100}};
  SsCoursePath path;
  // The twelve entries go through the three sections in turn, four times each. The 3 has to follow
  // the number of sections, or an entry would name one that doesn't exist. The only object sits on
  // entry 4, which uses section 1.
  for (int i = 0; i < 12; ++i) path.entries.push_back({.section = uint16_t(i % 3)});
  path.entries[4].objects = {{.type = 4, .angle = -300, .distance = 250, .height = 5, .param1 = 1}};
  bends.paths = {path};
  put("ssCourse", "bends-and-objects", ssCourseWrite(bends));
}

// --- the continue vote's values --------------------------------------------------------

void voteValues() {
  put("ssNetInput", "held-and-sticks", Bytes{0x10, 0x0A, 0x01, 0x80, 0x11, 0x02, 0xFF, 0x7F, 0x12, 0x00, 0x00, 0x00});
  put("ssNetInput", "odd-length", Bytes{0x00, 0xFF, 0x00, 0x80, 0x01, 0x08});
  // Two votes of eight bytes, each a declined word and a stage word, low byte first. The harness
  // takes the first as the peer's (stage 7) and the second as its own (stage 12), then merges the
  // two.
  put("resultVote", "continue-stage-7", Bytes{0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0});
  // With only eight bytes the harness has no second vote to read and decodes its own from a null
  // pointer of size 0. Stage 36 is the value the harness accepts besides 0 to 24.
  put("resultVote", "declined-none", Bytes{1, 0, 0, 0, 36, 0, 0, 0});
  // F6 FF FF FF is -10 as a signed 32-bit number, so the decoder must turn it into an allowed
  // stage before the harness checks it.
  put("resultVote", "negative-stage", Bytes{0, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF});
  // Five bytes are fewer than the eight a vote needs. The harness expects the decoder to refuse
  // exactly these short inputs.
  put("resultVote", "short", Bytes{0, 0, 0, 0, 7});
  // After the first byte come strings separated by zeros. The last one has no zero of its own and
  // ends with the input.
  put("lobbyData", "listed", Bytes{2, 'A', 0, '0', 0, '1', 0, '0', 0, '1', '2', 0, '2', 0, '1', 0, '0'});
  put("lobbyData", "negative", Bytes{0, 'A', 0, '-', '1', 0, '1', 0, '0', 0, '1', 0, '0', 0, '0', 0, '0'});
  put("p2pPacket", "unreliable", Bytes{5, 'a', 'b', 'c', 0, 0});
  put("p2pPacket", "short", Bytes{0, 1, 0});
  // Sync payloads: {pick, size} then the header {flags, phase, step, kind, counter}.
  put("syncPacket", "state-turn", Bytes{1, 4, 0, 5, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 'b', 'c', 'd'});
  put("syncPacket", "state-pass", Bytes{0, 4, 0, 5, 2, 0, 2, 0, 0, 0, 2, 0, 0, 0});
  put("syncPacket", "message", Bytes{3, 4, 1, 5, 0, 2, 7, 0, 0, 0, 9, 9, 9, 9});
  put("syncPacket", "side", Bytes{5, 4, 0, 5, 0, 2, 8, 0, 0, 0, 's', 'd'});
  put("syncInput", "regular", Bytes{1, 10, 0, 6, 0, 1, 3, 0, 0, 0, 29, 0, 0, 0, 4, 0, 0, 0,  //
                                    1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  put("syncInput", "resend", Bytes{1, 10, 0, 6, 0, 1, 4, 0, 0, 0, 27, 0, 0, 0, 0, 1, 0, 0});
  put("syncInput", "side", Bytes{3, 10, 0, 6, 0, 1, 5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // Lockstep elements: {reader} then the peer's bytes.
  put("ssNetLockstep", "start", Bytes{0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x39, 0x30, 0, 0});
  put("ssNetLockstep", "values", Bytes{1, 1, 0, 0, 0, 101, 0, 0, 0, 0x1D, 0x0C, 0, 0});
  put("ssNetLockstep", "choice", Bytes{2, 1, 0, 0, 0, 1, 0, 0, 0, 36, 0, 0, 0});
  put("lockstepElements", "echo", Bytes{0, 6, 0, 0, 0, 0, 0, 0, 0});
  put("lockstepElements", "announce", Bytes{1, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});
  put("lockstepElements", "start", Bytes{2, 1, 0, 0, 0, 4, 1, 0, 1, 0x22, 0x48, 0, 0});
  put("lockstepElements", "values", Bytes{3, 5, 0, 0, 0, 100, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0});
  put("lockstepElements", "progress", Bytes{4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 36, 36, 36, 36, 36, 36, 36, 0,
                                            0, 0, 0, 0});
  // Matches the harness's fixed head of 28 bytes: eight for the user, then rank 3, score 100,
  // detail count 2 and the details 2 and 1. The name starts at byte 28 and needs no terminator,
  // since the harness makes a string of the rest.
  put("rankEntries", "row", Bytes{5, 0, 0, 0, 1, 0, 0x10, 1, 3, 0, 0, 0, 100, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                                  'B', 'o', 'b'});
}

// --- stage files -------------------------------------------------------------------

void stageFiles() {
  StageEnvDesc env;
  for (int r = 0; r < 4; ++r) {
    stageEnvSetWord(env, r, 0, 1);
    // This value goes from 0.5 to 3.5 over the four records, so they are not copies of one another
    // and reading the wrong record gives a different number.
    stageEnvSetFloat(env, r, 4, 0.5f + float(r));
    stageEnvSetFloat(env, r, 76, 2.0f);
    stageEnvSetFloat(env, r, 124, 0.25f);
    stageEnvSetFloat(env, r, 148 + 20 * 16, 3.0f);
  }
  put("stageEnv", "four-records", stageEnvWrite(env));
  StageEnvDesc wide;
  wide.offset = 100;
  wide.recordSize = 600;
  put("stageEnv", "wide-records", stageEnvWrite(wide));
  StageEnvDesc water;
  // A comparison with a NaN is false whichever way round it is written, so a range test that looks
  // for values that are too small or too large lets it pass. Infinity is caught by such a test.
  stageEnvSetFloat(water, 0, 508, std::numeric_limits<float>::quiet_NaN());
  stageEnvSetFloat(water, 0, 524, std::numeric_limits<float>::infinity());
  put("stageEnv", "water-not-finite", stageEnvWrite(water));

  EvtLayerDesc layer;
  layer.w = 4;
  layer.h = 3;
  layer.blocks[0] = {evtObjEntry(10, 20, 100, 0x8000), evtObjEntry(200, 30, 5, 0x2000, {1, 2, 3, 4})};
  layer.blocks[5] = {evtObjEntry(88, 100, 606), evtObjEntry(255, 1, 7)};
  // Blocks are counted from 0, so 11 is the last one of the 4 by 3 layer. A bigger index needs a
  // bigger w or h.
  layer.blocks[11] = {evtObjEntry(254, 254, 802, 0x0800)};
  put("evtLayer", "objects", evtLayerWrite(layer));
  EvtLayerDesc decos{.w = 2, .h = 2};
  decos.blocks[1] = {evtDecoEntry(1, 2, 3), evtDecoEntry(100, 100, 279), evtDecoEntry(5, 5, 280)};
  put("evtLayer", "decorations", evtLayerWrite(decos));
  EvtLayerDesc rings{.w = 3, .h = 1};
  rings.blocks[2] = {evtRingEntry(0, 0), evtRingEntry(128, 64), evtRingEntry(255, 3)};
  put("evtLayer", "rings", evtLayerWrite(rings));

  const float ambient[3] = {0.5f, 0.25f, 1.0f};
  std::vector<uint32_t> entry = stageLightEntry(ambient);
  // The first four are single bits, and the others repeat some of them, add a slot of kind 0 and,
  // with 3, set two bits at once.
  const uint32_t kinds[8] = {1, 2, 4, 8, 1, 0, 2, 3};
  for (int slot = 0; slot < 8; ++slot) {
    stageLightSetSlot(entry, slot, 0, kinds[slot]);
    for (int w = 2; w < 6; ++w) stageLightSetSlotFloat(entry, slot, w, 0.75f);
    stageLightSetSlotFloat(entry, slot, 6, 1.5f);
    stageLightSetSlotFloat(entry, slot, 7, -1.0f);
    stageLightSetSlotFloat(entry, slot, 9, 0.5f);
    stageLightSetSlot(entry, slot, 13, 0x2000);
    stageLightSetSlotFloat(entry, slot, 16, 4.0f);
  }
  put("stageLight", "two-stages", stageLightArchive({entry, entry}));
  // The second entry keeps its first 100 words only, so reading its later slots would pass its
  // end. The iterator arithmetic needs a full entry of at least 100 words.
  put("stageLight", "short-entry", stageLightArchive({entry, std::vector<uint32_t>(entry.begin(), entry.begin() + 100)}));
}

}  // namespace

// The sound banks: @UTF tables of every type (one masked), cue sheets with
// in-memory and streamed elements, packages of each table form with a
// compressed entry, and ADX (with and without loops) and AHX files.
void soundBanks() {
  UtfFixture table{.name = "T", .rows = 2};
  // A column stored per row needs one value for each of the two rows, a constant column has one
  // value in total, and a column without storage has none. The second blob is itself a complete
  // table, so nested reading is covered too.
  table.columns = {{"u8", PlUtfType::U8, UtfStorage::PerRow, {utfInt(1), utfInt(2)}},
                   {"s64", PlUtfType::S64, UtfStorage::Constant, {utfInt(-3)}},
                   {"f32", PlUtfType::F32, UtfStorage::PerRow, {utfReal(0.5), utfReal(2)}},
                   {"str", PlUtfType::String, UtfStorage::PerRow, {utfStr("a"), utfStr("b")}},
                   {"blob", PlUtfType::Data, UtfStorage::PerRow, {utfData({1, 2}), utfData(utfWrite({.name = "In", .rows = 1, .columns = {{"v", PlUtfType::U16, UtfStorage::PerRow, {utfInt(7)}}}}))}},
                   {"none", PlUtfType::U32, UtfStorage::None}};
  put("utfTable", "every-type", utfWrite(table));
  put("utfTable", "masked", utfMask(utfWrite(table)));

  const Bytes adx = adxWrite({.channels = 2, .frames = adxRandomFrames(6, 2, 1)});
  const Bytes looped = adxWrite({.version = 3, .loop = true, .loopStart = 40, .loopEnd = 150, .frames = adxRandomFrames(5, 1, 2)});
  // 2304 samples are two frames of 1152, the frame size of the MPEG Layer II audio that AHX
  // carries.
  const Bytes ahx = ahxWrite(std::vector<int16_t>(2304, 1000));
  put("wave", "adx-stereo", adx);
  put("wave", "adx-loop-v3", looped);
  put("wave", "ahx", ahx);

  CsbFixture sheet;
  sheet.elements.push_back({.name = "a", .rows = {{adx, false}, {looped, true}}});
  sheet.elements.push_back({.name = "h", .fmt = 2, .rows = {{ahx, false}}});
  // The streamed element has no wave rows here, in contrast to the two in-memory ones, so its
  // sound data cannot be found in the sheet.
  sheet.elements.push_back({.name = "s", .streamed = true});
  csbAddCue(sheet, "A", 1, "a");
  csbAddCue(sheet, "H", 2, "h");
  csbAddCue(sheet, "S", 3, "s");
  // A synth that refers to others instead of to a wave. Its links lead to the A and H added above,
  // so renaming those cues means changing the links too.
  sheet.synths.push_back({.name = "any", .type = 1, .choice = 1, .links = {"Synth/A", "Synth/H"}});
  sheet.cues.push_back({"Any", 4, "any"});
  put("cueSheet", "three-elements", csbWrite(sheet));
  put("cueSheet", "tones", csbToneSheet({"x", "y"}, false));

  const Bytes entry = csbWaveTable(0, {{adx, false}, {looped, true}});
  Bytes repeated(600, 0);
  // The values 0 to 36 repeat about sixteen times over the 600 bytes, which gives the compressor
  // earlier data to refer back to.
  for (size_t i = 0; i < repeated.size(); ++i) repeated[i] = static_cast<uint8_t>(i % 37);
  const std::vector<CpkFileFixture> files = {{.dir = "bgm", .name = "s", .id = 1, .bytes = entry},
                                             {.name = "r", .id = 2, .bytes = repeated, .compress = true}};
  put("package", "toc", cpkWrite({.files = files, .align = 32}));
  put("package", "toc-masked-extend", cpkWrite({.files = files, .itoc = CpkItoc::ExtendId, .align = 16, .mask = true}));
  put("package", "ids-only", cpkWrite({.files = files, .itoc = CpkItoc::IdOnly, .align = 8}));
}

// Cut-scene scripts: the owner's handshake, threads that make, kill and
// keep each other, every addressing mode, and every native command.
void scripts() {
  using namespace ayk;
  put("scriptImage", "handshake", handshakeScript());
  put("scriptManager", "handshake", handshakeScript());
  {
    // Scripts that would keep a stage waiting: a first instruction that
    // faults, no start word, no stop word, and a thread that multiplies.
    Asm fault;
    fault.L("main").raw(0x0F);
    put("scriptManager", "fault", fault.image({.entry = "main"}));
    Asm silent;
    // Loops without writing M(1), the word the other scripts set to 1 as their answer to the
    // start, so the owner's wait for it can only end by its time-out.
    silent.L("main").WAIT(I(1)).JMP("main");
    put("scriptManager", "no-start", silent.image({.entry = "main"}));
    Asm stuck;
    // M(0) holds the owner's event word, and 0x10000002 means stop. It is tested only at the
    // entry: the run loop never looks again, so the stop branch is reached when main is entered
    // anew. That branch just waits and never writes M(2), the stop answer that the camera script
    // below gives.
    stuck.L("main").CMP(M(0), I(0x10000002)).JZ("stop").MOV(M(1), I(1)).L("run").WAIT(I(1)).JMP("run");
    stuck.L("stop").WAIT(I(1)).JMP("stop");
    put("scriptManager", "no-stop", stuck.image({.entry = "main"}));
    Asm spawn;
    // A new thread starts at main too and does the same, with no WAIT in the loop, so the number
    // of threads multiplies until one of the machine's limits holds it back.
    spawn.L("main").THREAD("main", I(0)).JMP("main");
    put("scriptManager", "spawn", spawn.image({.entry = "main"}));
    // Camera commands given a value that is no number (0 / 0) each frame.
    Asm nan;
    nan.L("main").CMP(M(0), I(0x10000002)).JZ("stop").THREAD("camera", I(0)).MOV(M(1), I(1)).END();
    // 0 divided by 0 leaves a NaN in R(0), and the loop below pushes it as the argument words of
    // the camera commands.
    nan.L("camera").MOV(R(0), F(0.0f)).FDIV(R(0), F(0.0f));
    for (uint32_t command : {0x011u, 0x013u, 0x01Cu, 0x01Eu, 0x020u}) {
      for (uint32_t w = 0; w < 4; ++w) nan.PUSH(R(0));
      // R(14) is the stack pointer, and pushed words stay on the stack after a native call. Adding
      // 4 drops the four pushed above. The two numbers must stay equal in these scripts, or the
      // stack would drift with each turn of the loop.
      nan.NATIVE(I(0xEF000000 | command)).ADD(R(14), I(4));
    }
    nan.WAIT(I(1)).JMP("camera");
    nan.L("stop").SOLO().MOV(M(2), I(1)).END();
    put("scriptManager", "camera-nan", nan.image({.entry = "main"}));
  }
  {
    Asm a;
    // R(13) is stored in M(20) right after the first THREAD, before the second one is made, so
    // that the KILL below hits the child. The child loops for ever and does not end by itself.
    a.L("main").THREAD("child", I(0)).MOV(M(20), R(13)).PUSH2(I(1), I(2)).THREAD("args", I(2)).WAIT(I(2));
    a.KILL(M(20)).SOLO().CALL("f").END();
    a.L("f").PUSH(I(5)).RET(I(1));
    a.L("child").INC(M(21)).WAIT(I(1)).JMP("child");
    a.L("args").MOV(M(22), Idx(14, I(1))).RET(I(0));
    put("scriptImage", "threads", a.image({.entry = "main", .G = 64, .Z = 256}));
  }
  {
    Asm a;
    const uint32_t text = a.str("CUTSCENE");
    const uint32_t table = a.word(40);
    a.L("main").MOV(M(30), I(table)).MOV(R(2), I(3)).MOV(Idx(2, M(30)), F(2.5f)).MOV(Loc(4), Ind(M(30)));
    // Edge cases of the arithmetic: a float division by zero, a shift by 33 on a 32-bit word and,
    // on the next line, an addition whose destination is a constant.
    a.DIV(R(0), R(13)).FDIV(Loc(4), F(0.0f)).SAR(R(1), I(33)).ROL(R(1), I(7)).LAND(R(1), Ind(I(text)));
    a.ITOF(R(3), I(-9)).FTOI(R(4), R(3)).FEQ(R(3), R(3)).JFZ("main").ADD(I(7), I(1)).END();
    put("scriptImage", "operands", a.image({.entry = "main", .G = 40, .Z = 1000}));
  }
  {
    Asm a;
    a.L("main");
    for (uint32_t command = 0; command < 32; ++command) {
      for (uint32_t w = 0; w < 9; ++w) a.PUSH(F(0.5f * static_cast<float>(w)));
      a.NATIVE(I(0xFF080000 | command)).ADD(R(14), I(9));
    }
    a.END();
    put("scriptImage", "natives", a.image({.entry = "main", .G = 36, .Z = 0}));
  }
  {
    // The file, texture and action services: an open, an entry by index
    // and by name, a texture list and a layout, then every layout command.
    Asm a;
    const uint32_t path = a.str("ARC.KYB");
    const uint32_t name = a.str("LAYOUT.KYA");
    // The handles are passed from step to step: the open gives M(20), the entry by index M(21),
    // the entry by name M(22), the texture list M(23) and the layout M(24). No file loader runs in
    // this harness, so the later steps work with what a failed open returned.
    a.L("main").PUSH2(I(path), I(0)).NATIVE(I(0xFF020000)).POP2(M(20), R(1));
    a.PUSH(I(0)).PUSH2(M(20), I(0)).NATIVE(I(0xFF020003)).POP2(M(21), R(1)).POP(R(1));
    a.PUSH(I(name)).PUSH2(M(20), I(0)).NATIVE(I(0xFF020004)).POP2(M(22), R(1)).POP(R(1));
    a.PUSH2(M(20), I(0)).NATIVE(I(0xFF030000)).POP2(M(23), R(1));
    a.PUSH(I(1)).PUSH(I(0)).PUSH2(M(23), M(21)).PUSH(I(0)).NATIVE(I(0xFF040000)).POP2(M(24), R(1));
    a.ADD(R(14), I(3));
    // Commands 3 to 13 get four words of 255 with the layout's handle on top, five words together,
    // which is what the addition to R(14) takes off again.
    for (uint32_t command = 3; command < 14; ++command) {
      for (uint32_t w = 0; w < 4; ++w) a.PUSH(I(255));
      a.PUSH(M(24)).NATIVE(I(0xFF040000 | command)).ADD(R(14), I(5));
    }
    // Command 1 goes to the layout, the texture list and the file, in reverse order of their
    // making. Command 2 of the three services then runs with those handles still on the stack, and
    // the final 3 drops them.
    a.PUSH(M(24)).NATIVE(I(0xFF040001)).PUSH(M(23)).NATIVE(I(0xFF030001)).PUSH(M(20)).NATIVE(I(0xFF020001));
    a.NATIVE(I(0xFF040002)).NATIVE(I(0xFF030002)).NATIVE(I(0xFF020002)).ADD(R(14), I(3)).END();
    put("scriptImage", "services", a.image({.entry = "main", .G = 36, .Z = 4060}));
  }
  {
    // The model and effect services: every command with a handle and small
    // words, a node name among them.
    Asm a;
    const uint32_t node = a.str("camera_pos");
    a.L("main");
    for (uint32_t service : {0xFF050000u, 0xFF060000u}) {
      for (uint32_t command = 0; command < 24; ++command) {
        // Pushes the words 0, 1, 2, the node name's address, 4, 5 and 6, so the last one, 6, is on
        // top. The same seven words go to all 24 commands of both services, whatever number a
        // command really reads.
        for (uint32_t w = 0; w < 7; ++w) a.PUSH(I(w == 3 ? node : w));
        a.NATIVE(I(service | command)).ADD(R(14), I(7));
      }
    }
    a.END();
    put("scriptImage", "models", a.image({.entry = "main", .G = 36, .Z = 4060}));
  }
}

// Collision-profile archives of the gimmicks: the rail blocks' six pairs,
// one of them a word short, and the balance land's pair.
void gimmickProfiles() {
  std::vector<gmktest::ProfilePair> rail = {{256, 256}, {256, 128}, {256, 192}, {256, 128}, {256, 192}, {256, 192}};
  put("gmkProfiles", "rail", gmktest::profileArchive(rail));
  // Changed only after the intact archive is written. The fourth pair loses two bytes and the
  // other five stay as they were.
  rail[3].cut = 2;
  put("gmkProfiles", "rail-short", gmktest::profileArchive(rail));
  put("gmkProfiles", "balance", gmktest::profileArchive({{72, 32}}));
}

// --- online messages ----------------------------------------------------------------

// A signed-in client's stream that uses every request once, and a Hello on
// a connection of its own.
Bytes onlineClientStream() {
  Bytes out;
  auto add = [&](int channel, PlWireWriter& w) { onlineFrameAppend(&out, channel, w.bytes()); };
  PL_SIGNIN_EXCHANGE nonce;
  // The key exchange can fail. The stream then simply starts with the join request, and as
  // onlineMessages skips unsealed frames, the replay there does not depend on the Hello.
  if (plSignInExchange(&nonce)) {
    onlineFrameAppend(&out, kOnlineFrameUnsealed, plSignInHello(3, "Fresh", nonce.pub));
  }
  PlWireWriter join(kPlMsgJoinLobby);
  // Lobby numbers follow the order of creation. This join expects lobby 1 to have been made by
  // someone else, and the create request further down then makes lobby 2, which the data, invite
  // and leave requests name.
  add(0, join.u64(0x1000).u64(plOnlineLobbyId(1)));
  PlWireWriter reliable(kPlMsgSendP2P);
  // The u16 is the length of the payload and must equal the number of bytes written after it, here
  // three. Reliable packets go on channel 1 and unreliable ones on channel 2.
  add(1, reliable.u32(1).u8(0).u8(kPlP2PReliable).u16(3).u8(1).u8(2).u8(3));
  PlWireWriter unreliable(kPlMsgSendP2P);
  add(2, unreliable.u32(1).u8(0).u8(kPlP2PUnreliable).u16(1).u8(9));
  PlWireWriter create(kPlMsgCreateLobby);
  add(0, create.u64(0x1001).u8(kPlLobbyPrivate).u8(2));
  PlWireWriter data(kPlMsgSetLobbyData);
  add(0, data.u64(plOnlineLobbyId(2)).text("act").text("12"));
  PlWireWriter invite(kPlMsgInvite);
  add(0, invite.u64(plOnlineLobbyId(2)).u32(1));
  PlWireWriter list(kPlMsgRequestList);
  // The 2 announces two filters: mode equal to 1 and player not equal to 0. Such counts are
  // written by hand, here as in the upload's details and the achievement names, and have to follow
  // the items.
  add(0, list.u64(0x1002).u8(2).text("mode").i32(1).u8(kPlLobbyCmpEqual).text("player").i32(0)
             .u8(kPlLobbyCmpNotEqual).u8(1));
  PlWireWriter board(kPlMsgFindBoard);
  add(0, board.u64(0x1003).text("3").u8(kPlSortDescending).u8(kPlDisplayNumeric));
  PlWireWriter upload(kPlMsgUploadScore);
  add(0, upload.u64(0x1004).u64(1).u8(kPlUploadKeepBest).i32(500).u8(2).i32(2).i32(1));
  PlWireWriter download(kPlMsgDownload);
  add(0, download.u64(0x1005).u64(1).u8(kPlEntriesAroundUser).i32(-4).i32(4));
  PlWireWriter ach(kPlMsgStoreAch);
  add(0, ach.u8(2).text("Achievements01").text("Achievements12"));
  PlWireWriter leave(kPlMsgLeaveLobby);
  add(0, leave.u64(plOnlineLobbyId(2)));
  return out;
}

void onlineMessages() {
  const Bytes stream = onlineClientStream();
  put("onlineService", "every-request", stream);
  // What the service answers to that stream, opened, as the client
  // harness's stream (its open calls have the same handles); a second user
  // makes a lobby and invites the first, so states, member changes and
  // invitations come too.
  PlOnlineMemHub hub;
  auto other = onlineRaw(hub.connect());
  auto seen = onlineRaw(hub.connect());
  if (!onlineRawSignIn(*other, 2, "Other") || !onlineRawSignIn(*seen, 1, "Seen")) return;
  // The welcomes.
  {
    int channel = 0;
    Bytes bytes;
    // Drains both clients until neither has anything left, so the welcomes don't end up among the
    // recorded answers.
    while (other->poll(&channel, &bytes) || seen->poll(&channel, &bytes)) {
    }
  }
  // Must come before the replay below: it makes lobby 1, which the stream's first request joins.
  PlWireWriter create(kPlMsgCreateLobby);
  other->send(0, create.u64(0x99).u8(kPlLobbyPublic).u8(2).bytes());
  hub.service().injectInvite(2, 1);
  size_t at = 0;
  for (const OnlineFrame& f : onlineFrames(stream.data(), stream.size())) {
    // The Hello is left out because seen has signed in already. It is not counted either, so at
    // numbers the sealed requests only.
    if (f.unsealed) continue;
    // Request 1 is the join, so just before request 2 both users are in the lobby and packets
    // between them can be delivered.
    if (++at == 2) {  // both in lobby 1: the other sends a packet each way
      PlWireWriter reliable(kPlMsgSendP2P);
      other->send(1, reliable.u32(1).u8(0).u8(kPlP2PReliable).u16(2).u8(7).u8(7).bytes());
      PlWireWriter unreliable(kPlMsgSendP2P);
      other->send(2, unreliable.u32(1).u8(1).u8(kPlP2PUnreliable).u16(1).u8(8).bytes());
    }
    Bytes bytes = f.bytes;
    // The stream addresses its packets to user 1, but seen is user 1 itself. The four bytes after
    // the message kind are therefore overwritten with 2, low byte first: 02 00 00 00.
    if (bytes[0] == kPlMsgSendP2P) {
      for (int i = 0; i < 4; ++i) bytes[size_t(1 + i)] = uint8_t(2 >> (8 * i));
    }
    seen->send(f.channel, bytes);
  }
  Bytes answers;
  int channel = 0;
  Bytes bytes;
  while (seen->poll(&channel, &bytes)) onlineFrameAppend(&answers, channel, bytes);
  put("onlineClient", "service-answers", answers);
}

// The player's online account file: one of this version, and one of another.
void onlineAccountFiles() {
  PL_ONLINE_SECRET secret{};
  // A fixed pattern instead of random bytes, so the file comes out the same on each run.
  for (size_t i = 0; i < sizeof secret.bytes; ++i) secret.bytes[i] = uint8_t(i * 7 + 1);
  Bytes file = plOnlineAccountFile(0x12345678u, secret);
  put("onlineAccount", "account", file);
  // Byte 4 holds the version, and it alone is changed. Should the current version ever become 2,
  // this seed would be the same as the one above.
  file[4] = 2;
  put("onlineAccount", "other-version", file);
}

// The services where the account signed in: one under two names, one of a
// file of version 1, and one line cut short; and a file of version 1.
void onlineClaimsFiles() {
  PL_ONLINE_CLAIM a;
  a.account = 7;
  a.known = true;
  for (size_t i = 0; i < sizeof a.identity; ++i) a.identity[i] = uint8_t(i * 5 + 3);
  a.service = "192.0.2.4:27015";
  // Copied once a is complete, so both claims share the account and the identity and differ in the
  // service only. c below is left without a known identity.
  PL_ONLINE_CLAIM b = a;
  b.service = "lobby.example:27015";
  PL_ONLINE_CLAIM c;
  c.account = 8;
  c.service = "store /games/ky_game_online.db";
  Bytes file = plOnlineClaimsFile({a, b, c});
  put("onlineClaims", "three-claims", file);
  // Dropping the last byte damages only the end of the last line; the claims before it remain
  // whole.
  file.pop_back();
  put("onlineClaims", "cut-short", file);
  const std::string one = "KYOC 1\n7 192.0.2.4:27015\n7 store /games/ky_game_online.db\n";
  put("onlineClaims", "version-1", Bytes(one.begin(), one.end()));
}

// The service's identity file: one of this version, and one of another.
void onlineIdentityFiles() {
  uint8_t seed[kPlIdentitySeedSize];
  for (size_t i = 0; i < sizeof seed; ++i) seed[i] = uint8_t(i * 11 + 2);
  Bytes file = plOnlineIdentityFile(seed);
  put("onlineIdentity", "identity", file);
  file[4] = 2;
  put("onlineIdentity", "other-version", file);
}

// The store's log after three commits, and with a byte of its first frame's
// page changed (the two commits after it would be lost).
void onlineStoreLogs() {
  char folder[] = "/tmp/ky_seeds_store_XXXXXX";
  if (!mkdtemp(folder)) return;
  const std::string store = std::string(folder) + "/store.db";
  Bytes log;
  {
    PlOnlineStore s;
    s.open(store);
    // The flush inside the loop makes each account a commit of its own. A single flush after the
    // loop would not give the three commits the seed is meant to hold.
    for (uint32_t account = 1; account <= 3; ++account) {
      s.putSigner(account, Bytes(32, uint8_t(account)));
      s.flush();
    }
    // Read while the store is still open, inside its block: SQLite normally folds the write-ahead
    // log into the database and deletes it when the last connection closes.
    std::ifstream in(store + "-wal", std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(folder);
  put("onlineStoreLog", "three-commits", log);
  // The log begins with a header of 32 bytes, and each frame has one of 24, so this is byte 100 of
  // the first page. SQLite's frame checksums build on one another, so the damage also invalidates
  // the frames that follow.
  if (log.size() > 32 + 24 + 100) log[32 + 24 + 100] ^= 0x55;
  put("onlineStoreLog", "damaged-frame", log);
}

// --- the zone 4 boss's data tables ---------------------------------------------

void bossZone4Tables() {
  bosstest::Z4Data d;
  // At each of the four positions the weights of the two patterns add up to 100, 30 and 70, and
  // the single B pattern has 100 by itself. The second pattern has no lasers, which covers an
  // empty list.
  d.patternsA = {{.weights = {30, 30, 30, 30}, .speed = 1.0f, .lasers = {{1, 0, 10, 20}, {2, 5, 11, 21}}},
                 {.weights = {70, 70, 70, 70}, .lasers = {}}};
  d.patternsB = {{.weights = {100, 100, 100}, .lasers = {{3, 1, 4, 5}}, .mines = {{2, 1, 1.5f}}}};
  d.volleys = {Bytes(24, 1), Bytes(24, 2)};
  d.settings.drifterSpeed = 6.0f;
  const bosstest::Z4Entries e = bosstest::zone4Entries(d);
  put("bossZone4Data", "patterns-lasers", e.e4);
  put("bossZone4Data", "patterns-mixed", e.e5);
  put("bossZone4Data", "volleys", e.e6);
  put("bossZone4Data", "settings", e.e7);
}

int main(int argc, char** argv) {
  // A wrong number of arguments returns 2 before anything is written, which keeps it apart from
  // the 1 of a run in which a seed failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: ky_fuzz_seeds <folder>\n");
    return 2;
  }
  // Has to be set before the first writer is called. The writers share nothing but this path and
  // the failure flag, so their order among themselves is free.
  gRoot = argv[1];
  layouts();
  effects();
  archives();
  models();
  textures();
  shaders();
  configs();
  blockMap();
  stageSettings();
  specialStageCourse();
  voteValues();
  stageFiles();
  gimmickProfiles();
  soundBanks();
  scripts();
  onlineMessages();
  onlineAccountFiles();
  onlineClaimsFiles();
  onlineIdentityFiles();
  onlineStoreLogs();
  bossZone4Tables();
  return gFailed ? 1 : 0;
}
