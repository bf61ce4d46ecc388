/*
 * Builds the archives and the layout a message box needs, and can store them below a root folder.
 * Each archive pairs a texture bundle with the pictures it names, so the member names and the
 * bundle's names must match. msgBoxFixtureFiles collects the box's own files with their relative
 * paths, while message files are made one at a time by msgFileWrite and placed by msgFilePath.
 * Only msgFixtureStore touches the disk.
 */
#include "tests/support/writers/media/msgFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace {

// Indexed by the language number without a check, so callers pass 0 to 5. msgBoxFixtureFiles lists
// its languages in the same order.
const char* const kSuffixes[6] = {"_JA.KYB", "_EN.KYB", "_FR.KYB", "_IT.KYB", "_DE.KYB", "_ES.KYB"};

// A small archive of pictures and the bundle naming them (bundle first).
std::vector<uint8_t> pictureArchive(const std::string& bundle, const std::vector<std::string>& pictures) {
  TxbDesc txb;
  KybArchive a;
  for (const std::string& p : pictures) txb.textures.push_back({.name = p});
  a.members.push_back({.name = bundle, .data = txbWrite(txb)});
  for (const std::string& p : pictures) a.members.push_back({.name = p, .data = ddsWrite({}), .width = 4, .height = 4});
  return kybWrite(a);
}

}  // namespace

std::vector<uint8_t> msgFileWrite(const MsgPictureDesc& d) {
  KybArchive a;
  const std::string picture = d.name + ".DDS";
  a.members.push_back({.name = d.name + ".TXB", .data = txbWrite({.textures = {{.name = picture}}})});
  // The size goes into the archive entry only; the picture data is the same for every width and
  // height.
  if (d.picture) a.members.push_back({.name = picture, .data = ddsWrite({}), .width = d.width, .height = d.height});
  return kybWrite(a);
}

std::string msgFilePath(const std::string& kindName, int language) {
  return "MSG/ANC/MSG_ANC_" + kindName + kSuffixes[language];
}

std::vector<uint8_t> msgBoxLayoutWrite() {
  KyaFile f;
  for (int i = 0; i < 9; ++i) {
    // Half the side on either side of the origin: object 3 is 26 wide, so its quad runs from -13
    // to 13.
    const float half = msgBoxObjectSide(i) / 2;
    KyaSegment s;
    s.anchor = 1;  // centred in the frame, like every dialog
    s.length = 60;
    s.left = -half, s.top = -half, s.right = half, s.bottom = half;
    s.transform = KyaBlock{0, {KyaChannel{0, {}}, KyaChannel{60, {{0, 0, kyaPos(0, 0, 1)}}}}};
    // Texture 0 of the selection's list, opaque white.
    s.appearance = KyaBlock{0, {KyaChannel{60, {{0, 0, kyaTex(0, 0, 0, 0, 1, 1)}}},
                                KyaChannel{60, {{0, 0, kyaColour(0xFFFFFFFFu)}}}}};
    // Track and object are added in step, which is why index i names the object's own track.
    f.tracks.push_back(s);
    f.objects.push_back(KyaObject{.track = i});
  }
  return kyaWrite(f);
}

std::vector<uint8_t> msgBoxTexArchiveWrite() {
  return pictureArchive("D_MSG_BOX.TXB", {"BOX.DDS"});
}

std::vector<uint8_t> msgButtonArchiveWrite(bool keyboard) {
  std::vector<std::string> names;
  for (int i = 0; i < 14; ++i) {
    char n[24];
    std::snprintf(n, sizeof n, "%s_%02d.DDS", keyboard ? "KEY" : "BTN", i);
    names.push_back(n);
  }
  return pictureArchive(keyboard ? "D_MSG_BTN_1.TXB" : "D_MSG_BTN.TXB", names);
}

std::vector<MsgFixtureFile> msgBoxFixtureFiles() {
  std::vector<MsgFixtureFile> files;
  files.push_back({"DEMO/MSGBOX/D_MSG_BOX.KYA", msgBoxLayoutWrite()});
  const char* const languages[6] = {"JA", "EN", "FR", "IT", "DE", "ES"};
  // The six archives have equal contents and differ only in their path.
  for (const char* l : languages)
    files.push_back({std::string("DEMO/MSGBOX/D_MSG_BOX_TEX_") + l + ".KYB", msgBoxTexArchiveWrite()});
  files.push_back({"DEMO/MSGBOX/D_MSG_BTN.KYB", msgButtonArchiveWrite(false)});
  files.push_back({"DEMO/MSGBOX/D_MSG_BTN_1.KYB", msgButtonArchiveWrite(true)});
  return files;
}

void msgFixtureStore(const std::string& root, const MsgFixtureFile& file) {
  const std::filesystem::path p = std::filesystem::path(root) / file.path;
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the file is flushed before the
  // function returns.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
}
