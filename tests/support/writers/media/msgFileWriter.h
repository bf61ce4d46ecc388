// Builds the files of the message box for tests: message files (an archive
// holding one ".DDS" picture and a "TXB" bundle naming it), the selection
// layout "DEMO/MSGBOX/D_MSG_BOX.KYA", its per-language texture archives and
// the two button archives (pad and keyboard).
//
//   for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(root, f);
//   msgFixtureStore(root, {msgFilePath("PAUSE001", 1), msgFileWrite({.width = 500, .height = 80})});
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MsgPictureDesc {
  std::string name = "TEXT";  // member base name: name + ".DDS", name + ".TXB"
  uint16_t width = 256;       // the picture size stored in the archive entry
  uint16_t height = 64;
  bool picture = true;        // false: no ".DDS" member (the bundle still names one)
};

// A message file.
std::vector<uint8_t> msgFileWrite(const MsgPictureDesc& desc);
// "MSG/ANC/MSG_ANC_" + kind name + the language's suffix (0 "_JA.KYB" ... 5 "_ES.KYB").
std::string msgFilePath(const std::string& kindName, int language);

// The selection layout: objects 0 to 8, object i showing one quad (texture
// 0 of the list the layout is drawn with) of
// (20 + 2i) x (20 + 2i) pixels centred on its origin (centre anchor) for 60
// frames, so a
// test can tell the objects apart by the size of what is drawn.
std::vector<uint8_t> msgBoxLayoutWrite();
inline float msgBoxObjectSide(int object) { return 20.0f + 2.0f * static_cast<float>(object); }
// A texture archive of the selection: "D_MSG_BOX.TXB" naming "BOX.DDS".
std::vector<uint8_t> msgBoxTexArchiveWrite();
// The button archive: a bundle naming the 14 icons, "BTN_00.DDS" ... (pads)
// or "KEY_00.DDS" ... (keyboard), and the 14 pictures.
std::vector<uint8_t> msgButtonArchiveWrite(bool keyboard);

struct MsgFixtureFile {
  std::string path;  // relative to the data root
  std::vector<uint8_t> bytes;
};
// The layout, the six texture archives and both button archives.
std::vector<MsgFixtureFile> msgBoxFixtureFiles();
// Writes the file below root, making its folders.
void msgFixtureStore(const std::string& root, const MsgFixtureFile& file);
