// What the result screens' tests share beyond their archives: the message
// files the online vote opens, and the end of a test that ran a screen.
#pragma once
#include <cstdio>
#include <string>

#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "ui/dmFade.h"
#include "ui/dmScreenCapture.h"

namespace uitest {

// The vote's messages (its questions and notes, and the 25 stage names) in
// English under the data root.
inline void resultVoteMessagesStore(const std::string& root) {
  auto store = [&](const char* kind) {
    msgFixtureStore(root, {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 200, .height = 40})});
  };
  for (const char* kind : {"ONLINE010", "ONLINE011", "ONLINE012", "ONLINE018", "GUEST01", "GUEST02", "GUEST03"})
    store(kind);
  for (int n = 1; n <= 25; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "O_STGID%03d", n);
    store(name);
  }
}

// The held normal screen cancelled and run (frames given by `until`) until
// it is released; then the holder and the screens destroyed, the fade task
// ended, one more frame (`frame`) and the screen capture destroyed. True
// when the screen was released (or none was held).
template <class Until, class Frame>
bool resultScreenShutDown(Until until, Frame frame) {
  bool released = true;
  if (gmClearDemoHolderFind()) {
    gm::CDemoScreen* d = gmClearDemoNormalGet();
    d->Cancel();
    until([d] { return d->IsReleased(); }, 400);
    released = d->IsReleased();
  }
  gmClearDemoDestroy();
  if (GS_TASK_HEAD* fade = dmFadeTask()) kyTaskEnd(fade->task);
  dmFadeEnd();
  frame();
  dmScreenCaptureDestroy();
  return released;
}

}  // namespace uitest
