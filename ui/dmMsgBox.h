// The message box: the one dialog of the program. Screens and the game embed
// one by value and show through it a message chosen by kind (a row of
// dmMsgKindNames) or by file name: a tiled window frame that opens and
// closes with a 12-frame scale animation, one or two text pictures, button
// icons over the text, an optional layout picture, and a selection (none,
// OK, or two rows) read from the decide, cancel, up and down buttons.
//
// Protocol (game thread): construct; Build and wait for IsBuilt; set
// drawKey; optionally SetPicture; open; each frame make drawKey's commands
// run (a DRAW task of the owner that executes the key, say); once IsClosing
// the result is final; once Task() is null the box is closed and may be
// opened again; finally Release, wait for IsReleased, destroy.
//
// Textures are released only once the render thread has drawn every list
// recorded before the release began: Release (and an open of a box that
// still shows a message) waits for an acknowledgement that a DRAW task sets
// on the render thread under the box's own critical section.
#pragma once
#include <cstdint>

#include "shell/aoCriticalSection.h"
#include "ui/dmMsgBoxParts.h"

struct KY_TCB;

class dmMsgBox : public dmMsgBoxStep {
 public:
  // Idle, message kind -1, parts constructed (the message part's task starts
  // at once, idle).
  dmMsgBox();
  // Clears the picture, destroys the parts (ending their tasks) and ends the
  // box's task.
  ~dmMsgBox() override;

  // Starts the builds of the window, selection and icon parts.
  void Build();
  bool IsBuilt() const;

  // Opens with a message kind (0-102, a row with a name). A kind outside the
  // table or without a name is refused: nothing opens, the result becomes 3
  // and false is returned. mode is the player mode of the pad tests.
  bool OpenKind(int32_t kind, int32_t type, int32_t cursor, int32_t mode);
  // The same with player mode 2 and the given pad.
  bool OpenKindAlt(int32_t kind, int32_t type, int32_t cursor, int32_t pad);
  // Two kinds, text 1 above text 2 (message kind -1: no icons).
  bool OpenKind2(int32_t kind1, int32_t kind2, int32_t type, int32_t cursor, int32_t mode);
  bool OpenKind2Alt(int32_t kind1, int32_t kind2, int32_t type, int32_t cursor, int32_t pad);
  // Opens with message file names (at most 256 characters each).
  void OpenFile(const char* name, int32_t type, int32_t cursor, int32_t mode);
  void OpenFile2(const char* name1, const char* name2, int32_t type, int32_t cursor, int32_t mode);

  // A layout picture shown below the text from the next StateShow on.
  void SetPicture(const DM_LAYOUT_FILE* layout, int32_t track, QX_TEXLIST* texList, float x, float y, float z);
  void ClearPicture();

  // Closes a shown box with result 3 (only while the selection is built and
  // has no task of its own).
  void Close();
  // Forces the selection's default choice.
  void Accept();
  bool IsClosing() const;
  bool IsClosed() const;

  // Releases the parts' textures and files once the render thread has
  // acknowledged (see above). "MsgBoxRelease".
  void Release();
  bool IsReleased() const;

  // What owners read.
  KY_TCB* BoxTask() const { return Task(); }
  int32_t Result() const { return select.result; }
  // The answer to a question: the result once the box was shown, else
  // `unshown` (the question's default action) when the box could not show
  // (its kind refused, its files or its message failed to load), so that a
  // question nobody saw never reads as a "no".
  int32_t Answer(int32_t unshown) const { return openFailed_ ? unshown : select.result; }
  bool OpenFailed() const { return openFailed_; }
  uint32_t ShownFrames() const { return shownFrames; }
  int32_t MessageKind() const { return messageKind; }
  bool IsShowing() const { return InState(&dmMsgBox::StateShow); }
  bool InCloseState() const { return InState(&dmMsgBox::StateClose); }
  bool InReleaseState() const { return InState(&dmMsgBox::StateRelease); }
  bool WindowFullyOpen() const { return window.IsFullyOpen(); }

  void StateOpen();
  void StateWindowOpen();
  void StateShow();
  void StateClose();
  void StateRelease();

  // The acknowledgement's DRAW task (render thread); its first user word
  // points at {pending, box} in draw data.
  static int ReleaseAckTask(KY_TCB* task);

  // Key of every draw command the box records; written by the owner.
  int32_t drawKey = 0;

  // The parts, for owners and tests that look inside.
  dmMsgBoxMessage message;
  dmMsgBoxWindow window;
  dmMsgBoxSelect select;
  dmMsgBoxIcon icon;

  int32_t selectType = 0;
  int32_t messageKind = -1;
  float textWidth = 0, textHeight = 0;
  float textX = 0, textY = 0;
  uint32_t shownFrames = 0;
  float pictureBaseX = 0, pictureBaseY = 0;
  float selectX = 0, selectY = 0;
  DM_LAYOUT_NODE* pictureNode = nullptr;
  const DM_LAYOUT_FILE* pictureLayout = nullptr;
  int32_t pictureTrack = 0;
  QX_TEXLIST* pictureTexList = nullptr;
  float pictureX = 0, pictureY = 0, pictureZ = 0;

 private:
  bool openFailed_ = false;  // the last open could not show
  void Open(const char* name1, const char* name2, int32_t type, int32_t cursor, int32_t mode, int32_t pad);
  // The kind openers' shared step: kind 2 only when `two` is set.
  bool OpenKinds(int32_t kind1, int32_t kind2, bool two, int32_t type, int32_t cursor, int32_t mode, int32_t pad);
  // Reads the flag under the section; when not set queues one more
  // acknowledgement task. true once set.
  bool Acknowledged();
  // Ends an open that cannot show: result 3, then the close state without
  // the shrinking window.
  void FailOpen();

  // The names of the open, handed to the message part when its load starts
  // (after it has let go of an earlier message).
  char openName1_[kDmMsgNameMax + 1] = {};
  char openName2_[kDmMsgNameMax + 1] = {};
  uint8_t releaseAcknowledged_ = 0;  // under cs_
  aoCriticalSection cs_;
};

// Tests and tools: use this archive instead (null: the built-in one again).
void dmMsgBoxSetFrameArchive(const KY_ARCHIVE* archive);
