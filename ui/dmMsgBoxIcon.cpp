// The icon part: the button icons drawn over message texts, from the pad or
// the keyboard variant of the button archive.
#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "shell/gsSysSettings.h"
#include "ui/dmMsgBoxParts.h"

dmMsgBoxIcon::~dmMsgBoxIcon() {
  Unbind();
  dmMsgFileFree(&load);
  // As the message part: memory the render thread may still read is freed
  // once it no longer can.
  dmMsgListDrop(&list, archive);
}

void dmMsgBoxIcon::StartBuild() {
  SetState(&dmMsgBoxIcon::StateLoad);
  Bind("MsgBox-IconBuild", 0);
}

void dmMsgBoxIcon::StartRelease() {
  SetState(&dmMsgBoxIcon::StateRelease);
  Bind("MsgBox-IconRelease", 0);
}

void dmMsgBoxIcon::StateLoad() {
  if (FramesBefore() == 0) dmMsgFileStart(&load, dmMsgIconFile());
  const DM_MSG_LOAD_STATUS s = dmMsgFilePoll(&load);
  if (s == kDmMsgLoadWaiting) return;
  if (s == kDmMsgLoadDone && kyDataRelocate(load.data, load.size) == 1) {
    archive = static_cast<KY_ARCHIVE*>(load.data);
    load = DM_MSG_FILE_LOAD{};
  } else {
    // Without the button archive the messages show without icons.
    dmMsgFileFree(&load);
  }
  SetState(&dmMsgBoxIcon::StateRegister);
}

void dmMsgBoxIcon::StateRegister() {
  BuildList(&list, archive, kDmMsgLimitIconLoad);
}

void dmMsgBoxIcon::StateRelease() {
  if (!ReleaseList(&list)) return;
  if (archive) kyHeapFree(archive);
  archive = nullptr;
}

void dmMsgBoxIcon::Draw(int32_t number, uint32_t key, float x, float y) {
  if (number < 0 || number >= kDmMsgIconImages) return;
  const DM_MSG_ICON_SIZE& size = dmMsgIconSize[number];
  dmMsgDrawQuad(key, dmMsgLoadedList(&list), number, x, y, size.width, size.height);
}

void dmMsgBoxIcon::DrawKind(int32_t kind, uint32_t key, float x, float y) {
  int32_t count = 0;
  const DM_MSG_ICON_PLACE* places = dmMsgIcons(kind, gsLanguage, &count);
  for (int32_t i = 0; i < count; ++i) Draw(places[i].icon, key, x + places[i].x, y + places[i].y);
}
