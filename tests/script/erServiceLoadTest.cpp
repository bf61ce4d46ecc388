// A cut-scene script read from the data folder shows a caption the way the
// scenes do: it opens a texture archive and a layout archive, builds the
// texture list, plays the layout to its end, gives everything back and ends.
#include <gtest/gtest.h>

#include "tests/script/erServiceFixture.h"
#include "ui/erFileObject.h"

namespace {

using namespace svctest;

constexpr const char* kCaptionScriptPath = "CUTSCENE/SCENE01/SCRIPT.AYK";

ayk::Asm captionScript() {
  ayk::Asm a;
  const uint32_t tex = a.str("TEX.KYB");
  const uint32_t layout = a.str("LAYOUT.KYB");
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop").MOV(M(1), I(1));
  // Files: globals 20 (textures) and 21 (layouts), 22 the layout entry.
  a.PUSH2(I(tex), I(0)).NATIVE(I(0xFF020000)).POP2(M(20), R(1));
  a.PUSH2(I(layout), I(0)).NATIVE(I(0xFF020000)).POP2(M(21), R(1));
  a.PUSH(I(0)).PUSH2(M(21), I(0)).NATIVE(I(0xFF020003)).POP2(M(22), R(1)).POP(R(1));
  // The texture list (23) and the layout (24): object clip 0.
  a.PUSH2(M(20), I(0)).NATIVE(I(0xFF030000)).POP2(M(23), R(1));
  a.PUSH(I(1)).PUSH(I(0)).PUSH2(M(23), M(22)).PUSH(I(0)).NATIVE(I(0xFF040000));
  a.POP2(M(24), R(1)).POP2(R(1), R(1));
  // Until the clip is done (frames counted in 25).
  a.L("wait").PUSH2(I(0), M(24)).NATIVE(I(0xFF04000D)).POP2(R(1), R(2));
  a.CMP(R(2), I(0)).JZ("again").JMP("done");
  a.L("again").INC(M(25)).WAIT(I(1)).JMP("wait");
  // Everything back, in the order it was made.
  a.L("done").PUSH(M(24)).NATIVE(I(0xFF040001)).POP(R(1));
  a.PUSH(M(23)).NATIVE(I(0xFF030001)).POP(R(1));
  a.PUSH(M(22)).NATIVE(I(0xFF020001)).POP(R(1));
  a.PUSH(M(21)).NATIVE(I(0xFF020001)).POP(R(1));
  a.PUSH(M(20)).NATIVE(I(0xFF020001)).POP(R(1));
  a.MOV(M(26), I(1)).END();
  a.L("stop").SOLO().MOV(M(2), I(1)).END();
  return a;
}

class ServiceLoadTest : public ServiceTest {};

TEST_F(ServiceLoadTest, AScriptFromTheDataFolderShowsACaptionAndGivesItAllBack) {
  write(kCaptionScriptPath, captionScript().image({.entry = "main", .G = 36, .Z = 4060}));
  write("TEX.KYB", textureArchive());
  write("LAYOUT.KYB", layoutArchive());
  er::script::CFileObject file;
  ASSERT_TRUE(file.Open(kCaptionScriptPath, 0));
  ASSERT_GT(framesUntil([&] { return file.IsReady(); }), 0);
  ASSERT_NO_FATAL_FAILURE(Bind(static_cast<ER_AYK_HEADER*>(file.Data()), file.Size()));
  player->StartEvent(er::script::kScriptEventStart);
  EXPECT_EQ(G(1), 1u);

  size_t drawn = 0;
  int frames = 0;
  while ((player->Flags() & er::script::kPlayerBusy) && frames < 60) {
    plDeviceRecordClear(device);
    Frame();
    drawn = std::max(drawn, rec().draws.size());
    ++frames;
  }
  EXPECT_EQ(G(26), 1u) << ayk::disassemble(captionScript().image());
  EXPECT_GE(G(25), 9u) << "the clip is 10 frames long";
  EXPECT_EQ(drawn, 2u) << "both quads of the caption";
  EXPECT_EQ(files.EntryCount(), 0u);
  EXPECT_EQ(actions.EntryCount(), 0u);
  ASSERT_GT(FramesUntil([&] { return textures.EntryCount() == 0; }), 0);
  EXPECT_EQ(textures.EntryCount(), 0u);
  ReleaseAll();
  file.Release();
  expectNothingLeft();
}

}  // namespace
