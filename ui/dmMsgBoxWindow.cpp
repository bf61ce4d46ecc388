// The window part: the tiled frame around the message, its 12-frame scale
// animation and the texture list of the frame archive.
#include <cmath>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "shell/gsSysInit.h"
#include "ui/dmFrame.h"
#include "ui/dmLayout.h"
#include "ui/dmMsgBox.h"

namespace {

constexpr uint32_t kAnimationFrames = 12;
constexpr float kSizeStep = 16.0f;

const KY_ARCHIVE* gFrameArchive = nullptr;

// The block the draw callback gets a copy of.
struct WindowDraw {
  QX_TEXLIST* texList;
  float x, y, w, h;
};

void drawWindow(void* arg, uint32_t, uint32_t) {
  const auto* d = static_cast<const WindowDraw*>(arg);
  dmLayoutSetOrtho();
  dmFrameDrawTiled(d->texList, 0, d->x, d->y, d->w, d->h);
}

// The frame archive the window part draws: the program's built-in archive
// (shell/gsSysInit.h gsBuiltinArchive) unless one was set. Null: the window
// is drawn without textures.
const KY_ARCHIVE* dmMsgBoxFrameArchive() {
  return gFrameArchive ? gFrameArchive : gsBuiltinArchive();
}
}  // namespace

void dmMsgBoxSetFrameArchive(const KY_ARCHIVE* archive) {
  gFrameArchive = archive;
}

dmMsgBoxWindow::dmMsgBoxWindow() {
  list.job = -1;
  aoTexListInit(&list, dmMsgBoxFrameArchive());
}

dmMsgBoxWindow::~dmMsgBoxWindow() {
  Unbind();
  dmMsgListDrop(&list, nullptr);
}

void dmMsgBoxWindow::StartBuild() {
  SetState(&dmMsgBoxWindow::StateBuild);
  Bind("MsgBox-WinBuild", 0);
}

void dmMsgBoxWindow::StartRelease() {
  SetState(&dmMsgBoxWindow::StateRelease);
  Bind("MsgBox-WinRelease", 0);
}

void dmMsgBoxWindow::StateBuild() {
  BuildList(&list, dmMsgBoxFrameArchive(), kDmMsgLimitWindowLoad);
}

void dmMsgBoxWindow::StateRelease() {
  ReleaseList(&list);
}

void dmMsgBoxWindow::SetRect(float cx, float cy, float w, float h) {
  x = cx;
  y = cy;
  width = std::ceil(std::ceil(w) / kSizeStep) * kSizeStep;
  height = std::ceil(std::ceil(h) / kSizeStep) * kSizeStep;
}

void dmMsgBoxWindow::Animate(int32_t open) {
  opening = open;
  length = kAnimationFrames;
  count = 0;
}

void dmMsgBoxWindow::Step() {
  if (count < length) ++count;
}

void dmMsgBoxWindow::Draw(uint32_t key) {
  const bool done = count >= length;
  float t = length ? static_cast<float>(count) / static_cast<float>(length) : 1.0f;
  if (opening) {
    if (done) t = 1.0f;
  } else {
    if (done) return;  // fully shrunk
    t = 1.0f - t;
  }
  const WindowDraw d{dmMsgLoadedList(&list), x, y, width * t, height * t};
  kyDrawPushCall(key, drawWindow, &d, sizeof d);
}
