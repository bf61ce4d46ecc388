/*
 * Keeps one box in a file-local pointer and hands the module calls on to it; without a box, both
 * queries answer 1.
 */
#include "special_stage/screens/ssMsgBox.h"

#include <new>

#include "ui/dmMsgBox.h"

namespace {

dmMsgBox* gBox = nullptr;

}  // namespace

void ssMsgBoxCreate() {
  if (!gBox) gBox = new (std::nothrow) dmMsgBox();
}

void ssMsgBoxDelete() {
  delete gBox;
  gBox = nullptr;
}

dmMsgBox* ssMsgBoxGet() {
  return gBox;
}

void ssMsgBoxBuild() {
  if (gBox) gBox->Build();
}

int ssMsgBoxIsBuilt() {
  return !gBox || gBox->IsBuilt() ? 1 : 0;
}

void ssMsgBoxRelease() {
  if (gBox) gBox->Release();
}

int ssMsgBoxIsReleased() {
  return !gBox || gBox->IsReleased() ? 1 : 0;
}

void ssMsgBoxClose() {
  if (!gBox || !gBox->BoxTask()) return;
  if (gBox->IsShowing() || gBox->InReleaseState()) return;
  gBox->Close();
}

int ssMsgBoxCloseWait() {
  if (!gBox || !gBox->BoxTask() || gBox->InReleaseState()) return 0;
  // Repeated on each call, so the wait ends once the box's task is gone or its release has begun.
  gBox->Close();
  return 1;
}
