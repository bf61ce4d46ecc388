// Music the way the game plays it: the music sheet and its package loaded
// into slot 2, a song started on a bank slot, streamed from the package by
// the frame step and mixed by the output as the clock passes, looping; the
// slot released in the middle of the song.
#include <array>
#include <string>
#include <vector>

#include "tests/framework/kySoundTestSupport.h"
#include "tests/support/writers/media/adxWriter.h"

namespace {

constexpr const char* kSheet = "SOUND/VIVAZIV_SNG01.CSB";
constexpr const char* kPackage = "SOUND/VIVAZIV_SNG01.CPK";
constexpr const char* kSong = "vi2_sng_z1a1";

TEST_F(SoundTest, MusicStreamsFromItsPackageOnABankSlotAndLoops) {
  // A quarter second of intro, then half a second of loop body.
  const auto frames = adxRandomFrames(1125, 2, 5);
  const AdxFixture intro{.channels = 2, .frames = {frames.begin(), frames.begin() + 375}};
  const AdxFixture body{.channels = 2, .frames = {frames.begin() + 375, frames.end()}};
  CsbFixture sheet;
  sheet.elements.push_back({.name = "bgm/z1a1", .streamed = true});
  csbAddCue(sheet, kSong, 0, "bgm/z1a1");
  writeBytes(kSheet, csbWrite(sheet));
  writeBytes(kPackage, cpkWrite({.files = {{.dir = "bgm", .name = "z1a1",
                                            .bytes = csbWaveTable(0, {{adxWrite(intro), false}, {adxWrite(body), true}})}}}));
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < 1125; ++i) order.push_back(i);
  for (int pass = 0; pass < 6; ++pass)
    for (uint32_t i = 375; i < 1125; ++i) order.push_back(i);
  const std::vector<int16_t> song = adxReference({.channels = 2, .frames = frames}, order);

  loadMusic(kSheet, kPackage);
  for (int i = 0; i < 10 && kySoundMusicStatus() != kPlLoadComplete; ++i) frame();
  ASSERT_EQ(kySoundMusicStatus(), kPlLoadComplete);
  PlAudioRenderer* renderer = kySoundSystem()->renderer;
  GS_SND_BANK* bank = gsSndBankAlloc();
  ASSERT_NE(bank, nullptr);
  const uint64_t start = plAudioRendererFramesMixed(renderer);
  gsSndBankPlay(bank, kSong, 0);
  PlPlayer* player = kySoundSystem()->players[bank->playerIndex];
  EXPECT_EQ(plPlayerStatus(player), kPlPlayerPreparing);

  // Two seconds of frames: the intro and three passes of the loop.
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      plClockAdvance(plClockFrequency() / 60);
      frame();
    }
  };
  run(120);
  EXPECT_EQ(plPlayerStatus(player), kPlPlayerPlaying);
  const uint64_t played = plAudioRendererFramesMixed(renderer) - start;
  ASSERT_GT(played, 12000u + 3 * 24000u);
  const std::vector<float> last = plAudioRendererLastMixed(renderer, 4800);
  ASSERT_EQ(last.size(), 4800u * 2);
  for (size_t i = 0; i < last.size(); ++i) {
    const size_t at = (played - 4800) * 2 + i;
    ASSERT_NEAR(last[i], song[at] / 32768.0f, 1e-6f) << "sample " << at;
  }

  // The slot emptied mid-song: its players go, the mix falls silent.
  kySoundCueSheetRelease(kKySoundMusicSlot);
  EXPECT_EQ(kySoundSystem()->players[bank->playerIndex], nullptr);
  run(30);
  for (float s : plAudioRendererLastMixed(renderer, 4800)) ASSERT_EQ(s, 0.0f);
  gsSndBankFree(bank);
}

}  // namespace
