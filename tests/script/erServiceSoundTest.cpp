// The engine-side sound service over the headless audio engine: cues on
// players and bank slots by handle, the scene's cue sheets loaded and given
// back, and the sound front end's main task switched on and off.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/gsTask.h"
#include "framework/kySound.h"
#include "framework/kyTask.h"
#include "script/engine/erServiceNames.h"
#include "script/engine/erServiceSound.h"
#include "tests/script/erServiceFixture.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

using namespace svctest;
using er::script::CServiceSound;
using er::script::kServiceSoundNumber;

constexpr uint32_t kSndSvc = kServiceSoundNumber;

class SoundServiceTest : public ServiceTest {
 protected:
  // The base fixture comes up first, then the recording audio engine, and the files are written
  // before a test asks the service to load them.
  void SetUp() override {
    ServiceTest::SetUp();
    uitest::recordingAudioStart();
    write("SOUND/SCENE.CSB", csbWrite({}));
    write("SOUND/SONG.CSB", csbWrite({}));
    write("SOUND/SONG.CPK", cpkWrite({}));
    // Each a.str places a string in the image and gives the word a command later passes to name
    // it. The script is a bare END, because the tests call the service themselves.
    ayk::Asm a;
    jump = a.str("Jump");
    scene = a.str("SOUND/SCENE.CSB");
    missing = a.str("SOUND/NONE.CSB");
    song = a.str("SOUND/SONG.CSB");
    pack = a.str("SOUND/SONG.CPK");
    a.L("main").END();
    ASSERT_NO_FATAL_FAILURE(Play(a));
    ASSERT_TRUE(sound.Register(player.get()));
  }
  void TearDown() override {
    // The service lets go while the audio engine still runs. The release test has already called
    // Release by then, so a second call has to be harmless.
    sound.Release();
    uitest::recordingAudioStop();
    ServiceTest::TearDown();
  }
  // The mask keeps bits 2 to 5, the bound and scene cue sheet flags with their done flags; once
  // both loads are through it reads 0x3C.
  uint32_t Bits() const { return sound.Flags() & 0x3C; }

  CServiceSound sound;
  uint32_t jump = 0, scene = 0, missing = 0, song = 0, pack = 0;
};

TEST_F(SoundServiceTest, EveryPlayIsASoundOfItsOwnUntilStopped) {
  // Word 0 goes in as 0 and comes back as the new sound's handle; word 1 names the cue.
  std::vector<uint32_t> a{0, jump, 0}, b{0, jump, 10}, bank{0, jump, 0};
  EXPECT_EQ(Call(kSndSvc, 1, a), ER_VM_CONTINUE);
  EXPECT_EQ(Call(kSndSvc, 1, b), ER_VM_CONTINUE);
  EXPECT_EQ(Call(kSndSvc, 0, bank), ER_VM_CONTINUE);
  EXPECT_NE(a[0], b[0]);
  ASSERT_NE(sound.FindCue(a[0]), nullptr);
  ASSERT_NE(sound.FindCue(b[0]), nullptr);
  // The same name played twice must hold two cue players, or stopping one sound would cut off the
  // other.
  EXPECT_NE(sound.FindCue(a[0])->cue, sound.FindCue(b[0])->cue);
  ASSERT_NE(sound.FindBank(bank[0]), nullptr);
  EXPECT_NE(sound.FindBank(bank[0])->bank, nullptr);
  const std::vector<std::string> started = uitest::cuesStarted();
  // The cue players' starts (a bank slot plays once a music package is bound).
  EXPECT_EQ(std::count(started.begin(), started.end(), "Jump"), 2);

  // Comparing the bitmap before and after shows that the stop reached the cue player and did not
  // just drop the service's entry.
  const uint32_t cuesBefore = gsSndCueBitmap();
  std::vector<uint32_t> stop{a[0]};
  EXPECT_EQ(Call(kSndSvc, 2, stop), ER_VM_CONTINUE);
  EXPECT_EQ(sound.FindCue(a[0]), nullptr);
  EXPECT_NE(gsSndCueBitmap(), cuesBefore);
  // A handle that names no sound still continues, so a script may stop a sound that is already
  // gone.
  std::vector<uint32_t> unknown{4242};
  EXPECT_EQ(Call(kSndSvc, 2, unknown), ER_VM_CONTINUE);
  stop = {bank[0]};
  Call(kSndSvc, 2, stop);
  EXPECT_EQ(sound.FindBank(bank[0]), nullptr);
  EXPECT_EQ(gsSndBankBitmap(), 0u);
  // The second cue is still held here, which gives the command that stops everything something to
  // do.
  std::vector<uint32_t> none;
  EXPECT_EQ(Call(kSndSvc, 3, none), ER_VM_CONTINUE);
  EXPECT_EQ(sound.SoundCount(), 0u);
}

TEST_F(SoundServiceTest, SceneCueSheetLoadsIntoItsSlotAndFailedLoadsCountAsDone) {
  // Word 0 is the load's state, word 1 the slot and word 2 the path.
  std::vector<uint32_t> w{0, 1, scene};
  EXPECT_EQ(Call(kSndSvc, 6, w), ER_VM_RETRY);
  EXPECT_EQ(w[0], 1u);
  EXPECT_EQ(Bits(), er::script::kSoundSceneSheet);
  ER_VM_RESULT r = 0;
  // The same words go in again because w[0] now holds 1, the state that tells the command to wait
  // rather than start.
  EXPECT_GE(CallUntilDone(kSndSvc, 6, w, &r), 0);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(w[0], 0u);
  EXPECT_EQ(kySoundSystem()->loadStates[1], kPlLoadComplete);
  EXPECT_EQ(Bits(), er::script::kSoundSceneSheet | er::script::kSoundSceneSheetDone);
  // Called again with state 1 once loaded: at once, state back to 0.
  w[0] = 1;
  EXPECT_EQ(Call(kSndSvc, 6, w), ER_VM_CONTINUE);
  EXPECT_EQ(w[0], 0u);

  // Slot 3 is its own slot; a missing sheet ends the wait all the same.
  std::vector<uint32_t> other{0, 3, missing};
  EXPECT_GE(CallUntilDone(kSndSvc, 6, other, &r), 0);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(sound.SceneSheetSlot(), 3);
  // Loading into slot 3 leaves the sheet in slot 1 where it was.
  EXPECT_NE(kySoundSystem()->cueSheets[1], nullptr);
  // No such slot, no path, another state: 0 and nothing asked.
  for (std::vector<uint32_t> bad : {std::vector<uint32_t>{0, 4, scene}, {0, 0xFFFFFFFFu, scene}, {0, 1, 0}, {7, 1, scene}}) {
    // Word 0 is both input and output, so its value is kept to show that a refused call writes
    // nothing back. Slots 4 and 0xFFFFFFFF test both ends of the range.
    const uint32_t state = bad[0];
    EXPECT_EQ(Call(kSndSvc, 6, bad), 0);
    EXPECT_EQ(bad[0], state);
  }
  std::vector<uint32_t> none;
  EXPECT_EQ(Call(kSndSvc, 7, none), ER_VM_CONTINUE);
  EXPECT_EQ(Bits(), 0u);
}

TEST_F(SoundServiceTest, ReleaseGivesBackTheBoundAndTheSceneCueSheets) {
  std::vector<uint32_t> bound{0, song, pack};
  EXPECT_EQ(Call(kSndSvc, 4, bound), ER_VM_RETRY);
  EXPECT_EQ(Bits(), er::script::kSoundBoundSheet);
  ER_VM_RESULT r = 0;
  EXPECT_GE(CallUntilDone(kSndSvc, 4, bound, &r, 30), 0);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(kySoundMusicStatus(), kPlLoadComplete);
  std::vector<uint32_t> sheet{0, 1, scene};
  EXPECT_GE(CallUntilDone(kSndSvc, 6, sheet, &r), 0);
  EXPECT_EQ(Bits(), 0x3Cu);
  // Both slots must be filled before the release, or finding them null afterwards would prove
  // nothing.
  ASSERT_NE(kySoundSystem()->cueSheets[1], nullptr);
  ASSERT_NE(kySoundSystem()->cueSheets[2], nullptr);
  std::vector<uint32_t> cue{0, jump, 0};
  Call(kSndSvc, 1, cue);

  EXPECT_EQ(player->FindService(er::script::kServiceSoundName), &sound);
  // The release meets a playing cue as well as both sheets, so a count of 0 shows that it ends
  // sounds too.
  sound.Release();
  EXPECT_TRUE(sound.IsReleased());
  EXPECT_EQ(Bits(), 0u);
  EXPECT_EQ(sound.SoundCount(), 0u);
  EXPECT_EQ(kySoundSystem()->cueSheets[1], nullptr);
  EXPECT_EQ(kySoundSystem()->cueSheets[2], nullptr);
  EXPECT_EQ(player->FindService(er::script::kServiceSoundName), nullptr);
}

TEST_F(SoundServiceTest, SoundTaskSwitchesOnlyWhatIsNotAlreadySo) {
  // 0xFFFFFFFF is -1 when signed and still counts as on.
  std::vector<uint32_t> off{0}, on{1}, negative{0xFFFFFFFFu};
  gsSndTaskCreate(5, 9, 0x100);
  // The task's address is kept, since a task ended and made again would also be non-null.
  GS_TASK_HEAD* running = gsSndTask();
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(Call(kSndSvc, 8, on), ER_VM_CONTINUE);
  EXPECT_EQ(gsSndTask(), running) << "on while running: unchanged";
  EXPECT_EQ(Call(kSndSvc, 8, negative), ER_VM_CONTINUE);
  EXPECT_EQ(gsSndTask(), running);
  EXPECT_EQ(Call(kSndSvc, 8, off), ER_VM_CONTINUE);
  // A frame runs before the check, so the task need not be gone the moment the command returns.
  Frame();
  EXPECT_EQ(gsSndTask(), nullptr);
  EXPECT_EQ(Call(kSndSvc, 8, off), ER_VM_CONTINUE);
  EXPECT_EQ(gsSndTask(), nullptr) << "off while none runs: unchanged";
  EXPECT_EQ(Call(kSndSvc, 8, on), ER_VM_CONTINUE);
  GS_TASK_HEAD* made = gsSndTask();
  ASSERT_NE(made, nullptr);
  // The service gives the task its own settings, not the ones passed to gsSndTaskCreate above.
  EXPECT_EQ(made->pauseLevel, 3);
  EXPECT_EQ(made->task->priority, 0x7FFF);
  EXPECT_EQ(made->task->userA, 1u) << "group 0";
}

}  // namespace
