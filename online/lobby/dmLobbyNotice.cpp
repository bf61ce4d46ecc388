/*
 * Runs one message box and one waiting request by polling. Show and SetPicture go straight to the
 * box when it is idle and into pending when it is not; IsShown and IsClosed do more than answer,
 * since they also close the old box and flush the waiting request. closeAsked_ carries a close
 * over to the frame in which the box shows, where Step or IsClosed performs it.
 */
#include "online/lobby/dmLobbyNotice.h"

#include <cstring>

#include "ui/dmMsgText.h"

int32_t dmLobbyMsgKind(const char* name) {
  // Null table entries are skipped and the first match wins; name itself must not be null.
  for (int32_t k = 0; k < kDmMsgKindCount; ++k)
    if (dmMsgKindNames[k] && std::strcmp(dmMsgKindNames[k], name) == 0) return k;
  return -1;
}

void dmLobbyNotice::Show(int32_t kind, int32_t style) {
  if (Busy()) {
    DM_LOBBY_NOTICE_REQUEST r;
    r.kind1 = kind;
    r.style = style;
    r.picture = pending.picture;  // a picture set for this request stays with it
    r.pictureKind = pending.pictureKind;
    r.pictureValue = pending.pictureValue;
    r.x = pending.x;
    r.y = pending.y;
    r.z = pending.z;
    // Replacing the whole struct puts file1, kind2 and altMode back to their defaults, so Flush
    // will take the plain OpenKind branch.
    pending = r;
    if (box.IsShowing()) box.Close();
    return;
  }
  closeAsked_ = false;
  opened_ = true;
  box.OpenKind(kind, style, 0, 2);
}

void dmLobbyNotice::SetPicture(const DM_LAYOUT_FILE* layout, QX_TEXLIST* value, float x, float y, float z) {
  if (Busy()) {
    pending.picture = layout;
    pending.pictureKind = kDmLobbyPictureKind;
    pending.pictureValue = value;
    pending.x = x;
    pending.y = y;
    pending.z = z;
    return;
  }
  box.SetPicture(layout, kDmLobbyPictureKind, value, x, y, z);
}

bool dmLobbyNotice::IsShown() {
  if (!HasPending()) {
    if (BoxShown()) return !closeAsked_;
    // An open that failed has come and gone: nothing more will show.
    return opened_ && !closeAsked_ && box.IsClosed();
  }
  if (BoxShown()) {
    box.Close();
  } else if (box.IsClosed()) {
    Flush();
  }
  return false;
}

bool dmLobbyNotice::IsClosed() {
  if (Busy()) {
    CloseWhenShown();
    return false;
  }
  if (!HasPending()) return true;
  Flush();
  return false;
}

void dmLobbyNotice::Flush() {
  if (!HasPending()) return;
  const DM_LOBBY_NOTICE_REQUEST r = pending;
  // Emptied before the open, so the next poll does not open the same request again.
  pending = DM_LOBBY_NOTICE_REQUEST{};
  if (r.picture || r.pictureValue) box.SetPicture(r.picture, kDmLobbyPictureKind, r.pictureValue, r.x, r.y, r.z);
  closeAsked_ = false;
  opened_ = true;
  // A file outranks the kinds, and an altMode other than -1 takes the place of mode.
  if (r.file1) {
    if (r.file2) {
      box.OpenFile2(r.file1, r.file2, r.style, r.selection, r.mode);
    } else {
      box.OpenFile(r.file1, r.style, r.selection, r.mode);
    }
  } else if (r.kind2 != -1) {
    if (r.altMode != -1) {
      box.OpenKind2Alt(r.kind1, r.kind2, r.style, r.selection, r.altMode);
    } else {
      box.OpenKind2(r.kind1, r.kind2, r.style, r.selection, r.mode);
    }
  } else if (r.altMode != -1) {
    box.OpenKindAlt(r.kind1, r.style, r.selection, r.altMode);
  } else {
    box.OpenKind(r.kind1, r.style, r.selection, r.mode);
  }
}

void dmLobbyNotice::Close() {
  // Dropped even when the box is idle, or the next poll would still open it.
  pending = DM_LOBBY_NOTICE_REQUEST{};
  if (!Busy()) return;
  closeAsked_ = true;
  CloseWhenShown();
}

void dmLobbyNotice::CloseWhenShown() {
  if (closeAsked_ && box.IsShowing()) {
    box.Close();
    closeAsked_ = false;
  }
}

void dmLobbyNotice::Step() {
  // While this stays set, IsShown answers false for a box that has already closed.
  if (!Busy()) closeAsked_ = false;
  CloseWhenShown();
}
