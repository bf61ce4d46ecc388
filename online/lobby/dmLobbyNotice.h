// The lobby's notice box: a message box that takes a new request while it
// is still busy with the previous one. At most one request waits (a later
// one replaces it); the box is closed first and the waiting request opens
// when the lobby next polls and finds the box closed. A request made while
// the box is idle opens at once.
//
// A close from the lobby drops the waiting request. A close asked while the
// box is still opening is kept and carried out once it shows, so that a
// "wait closed" cannot wait for ever; and a box whose open failed (its
// message file is missing) counts as shown once it has closed again, so a
// "wait shown" goes on without the text. Game thread only.
#pragma once
#include <cstdint>

#include "ui/dmMsgBox.h"

struct QX_TEXLIST;
struct DM_LAYOUT_FILE;

inline constexpr int32_t kDmLobbyPictureKind = 149;

// The message kind of a kind name (dmMsgKindNames), -1 when unknown.
int32_t dmLobbyMsgKind(const char* name);

struct DM_LOBBY_NOTICE_REQUEST {
  int32_t kind1 = -1;
  int32_t kind2 = -1;
  const char* file1 = nullptr;
  const char* file2 = nullptr;
  int32_t style = 0;
  int32_t selection = 0;
  int32_t mode = 2;
  int32_t altMode = -1;
  const DM_LAYOUT_FILE* picture = nullptr;
  int32_t pictureKind = 0;
  QX_TEXLIST* pictureValue = nullptr;
  float x = 0, y = 0, z = 0;
};

class dmLobbyNotice {
 public:
  dmMsgBox box;
  DM_LOBBY_NOTICE_REQUEST pending;

  // Busy: the box has a task and is not resting in its release state.
  bool Busy() const { return !box.IsClosed(); }
  bool HasPending() const { return pending.kind1 != -1 || pending.file1 != nullptr; }
  // The box shows its text.
  bool BoxShown() const { return box.IsShowing() && box.WindowFullyOpen(); }

  // Busy: the request waits and the box closes; otherwise it opens at once.
  void Show(int32_t kind, int32_t style);
  // Busy: the picture waits with the request; otherwise the box takes it.
  void SetPicture(const DM_LAYOUT_FILE* layout, QX_TEXLIST* value, float x, float y, float z);
  // See the file comment.
  bool IsShown();
  bool IsClosed();
  // Opens the waiting request and clears it.
  void Flush();
  // The lobby's close: the waiting request is dropped and the box closed
  // (once it shows, when it is still opening).
  void Close();
  // Once a frame: carries out a kept close.
  void Step();

 private:
  void CloseWhenShown();

  bool closeAsked_ = false;
  bool opened_ = false;
};
