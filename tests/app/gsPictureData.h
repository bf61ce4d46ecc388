// The data tree the program's picture test plays on, written by the fixture
// writers: the title's and the main menu's layouts (every object a
// textured picture on a grid, the language layouts' pictures a text texture
// in a small block font), the menu kit, the message box, the title's
// backdrop, stage 0 on a course with the stage's own files, drawn as a
// player sees it (box characters, a floor of block pieces, a wall behind
// the playfield that fills the rest of the view, a row of rings, a cockpit
// of textured pictures, bloom on), and the pause menu's archives made as the
// title's.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/kyShaderCache.h"
#include "frontend/boot/dmMainMenu.h"
#include "frontend/boot/dmTitle.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "graphics/qxShaderKey.h"
#include "shell/gsSysInit.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/graphics/ringModel.h"
#include "tests/support/writers/graphics/shaderArchiveWriter.h"
#include "ui/dmMenuCommon.h"

// A 32 x 32 texture of four quarters in the given colour and three others
// (0xAARRGGBB each).
inline std::vector<uint8_t> pictureQuarters(uint32_t colour) {
  const uint32_t quarters[4] = {colour, 0xFFFFFFFFu, 0xFF202020u, colour ^ 0x00FFFFFFu};
  DdsFixture f{.width = 32, .height = 32};
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const uint32_t c = quarters[(y / 16) * 2 + x / 16];
      for (int b = 0; b < 4; ++b) f.data.push_back(uint8_t(c >> (8 * b)));
    }
  }
  return ddsWrite(f);
}

// "TEXT" in a 3 x 5 block font, white on clear, 16 x 8 texels.
inline std::vector<uint8_t> pictureText() {
  static const char* const kRows[5] = {"###.###.#.#.###", ".#..#...#.#..#.", ".#..##...#...#.",
                                       ".#..#...#.#..#.", ".#..###.#.#..#."};
  DdsFixture f{.width = 16, .height = 8};
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool on = y >= 1 && y <= 5 && x < 15 && kRows[y - 1][x] == '#';
      for (int b = 0; b < 4; ++b) f.data.push_back(on ? 0xFF : 0x00);
    }
  }
  return ddsWrite(f);
}

// A layout archive of `objects` objects, object n a picture on a grid of
// 16 columns, in `colour`, textured with the quarters or (text) the text;
// objects from `clearFrom` on are clear (the title's two twinkles, which
// play at random).
inline std::vector<uint8_t> pictureLayoutArchive(int objects, uint32_t colour, bool text, const std::string& name,
                                                 int clearFrom = 1 << 30) {
  ClipArchiveDesc d{.objects = objects, .length = 60, .name = name};
  d.textures = {{.name = name + ".DDS", .image = text ? pictureText() : pictureQuarters(0xFF000000u | (colour >> 8))}};
  for (int n = 0; n < objects; ++n) {
    const float x = 48.0f + float(n % 16) * 78.0f, y = 40.0f + float(n / 16) * 58.0f;
    d.pictures.push_back({.x = x, .y = y, .left = -32, .top = -24, .right = 32, .bottom = 24,
                          .colour = n >= clearFrom ? 0u : text ? 0xFFFFFFFFu : colour, .texture = 0});
  }
  return clipArchiveWrite(d);
}

inline void pictureFileWrite(const std::string& dir, const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path file = std::filesystem::path(dir) / path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The 26-digit member name of a permutation.
inline std::string pictureShaderName(const QX_SHADER_STATE& state) {
  ShaderKey key;
  qxShaderKeyPack(&key, &state);
  uint8_t bytes[kKyShaderKeyBytes];
  static_assert(sizeof key == sizeof bytes);
  std::memcpy(bytes, &key, sizeof bytes);
  char name[kKyShaderKeyNameDigits + 1];
  kyShaderKeyName(bytes, name);
  return name;
}

// The permutation a member name stands for (the name read back into its
// key: 26 base-32 digits, most significant first).
inline QX_SHADER_STATE pictureShaderState(const std::string& name) {
  unsigned __int128 v = 0;
  for (char c : name) v = (v << 5) | unsigned(c <= '9' ? c - '0' : c - 'A' + 10);
  uint8_t bytes[kKyShaderKeyBytes];
  for (int i = 0; i < kKyShaderKeyBytes; ++i) bytes[i] = uint8_t(v >> (8 * i));
  ShaderKey key;
  std::memcpy(&key, bytes, sizeof key);
  QX_SHADER_STATE s;
  qxShaderKeyUnpack(&s, key);
  return s;
}

// The permutations stage 0's models ask for (the names the program prints
// for those an archive lacks). A change to the key's layout or to the
// fixture's models changes them: the program then prints the new names.
inline const char* const kPictureModelShaders[] = {
    "0000000000000RDMRC000001C4", "0000000000000RDMRC000001E4", "0000000000000RDMRC000002C4",
    "0000000000000RDMRC000002E4", "0000000000006RDMRC00002HC4", "0000000000006RDMRC00002IC4",
    "0000000000080RDMRC000002C4", "0000000000080RDMRC000002E4", "0000000000086RDMRC00002IC4",
    "00000000000C0RDMRC000001C4", "00000000000C0RDMRC000001E4", "00000000000C0RDMRC000002C4",
    "00000000000C0RDMRC000002E4", "00000000000C6RDMRC00002HC4", "00000000000C6RDMRC00002IC4",
    "00000000000K0RDMRC00000084", "00000000000K0RDMRC000000A4", "00000000000K6RDMRC00000084",
    "00000000000O0RDMRC000002C4", "00000000000O0RDMRC000002E4", "00000000000O6RDMRC00002IC4",
    "00000000000S0RDMRC000002C4", "00000000000S0RDMRC000002E4", "00000000000S6RDMRC00002IC4",
    "0000000000140RDMRC40000204", "0000000000140RDMRC40000224", "0000000000146RDMRC40002I04",
    kRingModelShaders[0],         kRingModelShaders[1],
    // the boxes of the characters and the course, and what models built
    // with the stage's build flags are drawn with
    "0000000000000RDMRC00000244", "0000000000080RDMRC00000244", "00000000000C0RDMRC00000144",
    "00000000000C0RDMRC00000244", "00000000000K0RDMRC00000004", "0000000000006RDMRC00002JC4",
    "0000000000000RDMRC000003E4", "0000000000000RDMRC000003C4", "0000000000000RDMRC00000144",
    "0000000000146RDMRC40002H04", "0000000000140RDMRC40000124", "0000000000140RDMRC40000104",
    "00000000000O6RDMRC00002HC4", "00000000000O0RDMRC000001E4", "00000000000O0RDMRC000001C4",
    "00000000000S6RDMRC00002HC4", "00000000000S0RDMRC000001E4", "00000000000S0RDMRC000001C4",
    // the back wall's vertex-coloured pieces
    "0000000000000RDMRC00000245", "0000000000000RDMRC00000145",
};

// The shader archive: the library's standard permutations (the primitive
// drawer's among them) and those stage 0's models ask for.
inline std::vector<uint8_t> pictureShaderArchive() {
  std::vector<ShaderArchivePair> pairs;
  for (int i = 0; i < kQxShaderStandardCount; ++i) {
    QX_SHADER_STATE s;
    qxShaderStandardState(i, &s);
    pairs.push_back({pictureShaderName(s), s.VTX_COLOR != 0, s.TEX_BASE != 0});
  }
  for (const char* name : kPictureModelShaders) {
    const QX_SHADER_STATE s = pictureShaderState(name);
    pairs.push_back({name, s.VTX_COLOR != 0, s.TEX_BASE != 0});
  }
  return shaderArchiveWrite(pairs);
}

inline void pictureDataWrite(const std::string& dir) {
  pictureFileWrite(dir, kGsShaderArchivePath, pictureShaderArchive());
  playWriteTitle(dir);
  playWriteMessageBox(dir);
  StageFixtureOptions stage;
  stage.characterBoxes = true;
  stage.cockpitImage = pictureQuarters(0xFFE0C020u);
  // Bloom on, as a real stage has it, so that the post effects' composite
  // carries the stage's picture to the screen; its threshold lets nothing
  // bloom.
  for (int r = 0; r < 4; ++r) {
    stageEnvSetWord(stage.env, r, 0, 1);
    stageEnvSetFloat(stage.env, r, 4, 1.0f);
    stageEnvSetFloat(stage.env, r, 8, 0.0f);
  }
  playWriteStage(dir, 0,
                 StageCourseDesc{.rings = {{832, 984}, {896, 984}, {960, 984}, {1024, 984}, {1088, 984}},
                                 .drawn = true,
                                 .backWall = true},
                 stage);
  // The pause menu's two archives, textured as the title's.
  pictureFileWrite(dir, gmPauseMenuObjPath(0), pictureLayoutArchive(52, 0xC03060FFu, false, "G_PAUSE"));
  pictureFileWrite(dir, "G_COM/MENU/G_PAUSE_US.KYB", pictureLayoutArchive(52, 0, true, "G_PAUSE_US"));
  const ClipArchiveDesc kit{.objects = kDmMenuKitClips, .length = 10};
  pictureFileWrite(dir, kDmMenuKitArchive, clipArchiveWrite(kit));
  pictureFileWrite(dir, dmMenuKitTextArchive(1), clipArchiveWrite(kit));
  pictureFileWrite(dir, kDmTitleCommonArchive, pictureLayoutArchive(kDmTitleCommonClips, 0x3060C0FFu, false, "D_TITLE_CMN",
                                                                    kDmTitleTwinkleSlot0));
  pictureFileWrite(dir, dmTitleLanguageArchive(1), pictureLayoutArchive(kDmTitleLanguageClips, 0, true, "D_TITLE_US"));
  pictureFileWrite(dir, kDmMainMenuCommonArchive,
                   pictureLayoutArchive(kDmMainMenuCommonClips, 0x40A040FFu, false, "D_MAINMENU"));
  pictureFileWrite(dir, kDmMainMenuPictureArchive,
                   pictureLayoutArchive(kDmMainMenuPictureClips, 0xC06020FFu, false, "D_MAINMENU_PICTURE"));
  pictureFileWrite(dir, "DEMO/MAINMENU/D_MAINMENU_US.KYB",
                   pictureLayoutArchive(kDmMainMenuLanguageClips, 0, true, "D_MAINMENU_US"));
}
