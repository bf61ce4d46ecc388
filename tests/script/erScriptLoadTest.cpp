// A script file read from the data folder by the file loader, as the
// cut-scene manager reads it, and played to its end; a damaged file is
// refused without running.
#include <gtest/gtest.h>

#include "platform/plDebug.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNative.h"
#include "tests/support/writers/stages/aykScripts.h"
#include "tests/support/harness/erResourceHarness.h"
#include "ui/erFileObject.h"

namespace {

using namespace er::script;

// Takes a script from written bytes to a finished run: CFileObject opens the path, frames pass
// until it is ready, and its data and size go to CScriptPlayer as the image. The path also serves
// as the name the player puts in its refusal message. The whole run releases the service first,
// then the player, then the file the image came from.
constexpr const char* kScriptPath = "CUTSCENE/SCENE01/SCRIPT.AYK";

class ScriptLoadTest : public uitest::ResourceHarness {};

TEST_F(ScriptLoadTest, ALoadedScriptRunsItsHandshakeToTheEnd) {
  write(kScriptPath, ayk::handshakeScript());
  CFileObject file;
  ASSERT_TRUE(file.Open(kScriptPath, 0));
  ASSERT_GT(framesUntil([&] { return file.IsReady(); }), 0);
  CScriptPlayer player;
  player.SetImage(static_cast<ER_AYK_HEADER*>(file.Data()), file.Size(), kScriptPath);
  ASSERT_TRUE(player.Setup());
  // Registered after Setup, since a player that is not ready refuses services.
  CServiceNative native;
  ASSERT_TRUE(native.Register(&player));
  player.StartEvent(kScriptEventStart);
  EXPECT_EQ(player.Machine().globals[1], 1u);
  int frames = 0;
  // The limit of 100 keeps a script that never clears busy from hanging the test.
  while ((player.Flags() & kPlayerBusy) && frames < 100) {
    fullFrame();
    player.PreUpdate();
    player.Update();
    player.PostUpdate();
    player.Draw();
    ++frames;
  }
  EXPECT_EQ(frames, 30) << "WAIT 30 at the start, END in the thirtieth pass after it";
  native.Release();
  player.Release();
  file.Release();
}

TEST_F(ScriptLoadTest, ADamagedFileIsRefusedWithOneLine) {
  std::vector<uint8_t> bytes = ayk::handshakeScript();
  bytes[12] = 200;  // the event entry past the code
  write(kScriptPath, bytes);
  CFileObject file;
  ASSERT_TRUE(file.Open(kScriptPath, 0));
  ASSERT_GT(framesUntil([&] { return file.IsReady(); }), 0);
  CScriptPlayer player;
  player.SetImage(static_cast<ER_AYK_HEADER*>(file.Data()), file.Size(), kScriptPath);
  // The capture spans Setup alone, so comparing the whole text also proves that nothing else was
  // printed.
  plDebugCaptureBegin();
  EXPECT_FALSE(player.Setup());
  EXPECT_EQ(plDebugCaptureEnd(), std::string("CScriptPlayer: ") + kScriptPath + ": event entry outside the code\n");
  player.StartEvent(kScriptEventStart);
  EXPECT_EQ(erVmThreadCount(&player.Machine()), 0u);
  file.Release();
}

}  // namespace
