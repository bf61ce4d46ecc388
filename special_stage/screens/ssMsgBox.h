// The special stage's message box module: one dmMsgBox kept in a global,
// made by the build list's shared step, built and released as a module and
// deleted by the release list's take-down. The loop opens it by message kind.
#pragma once

class dmMsgBox;

void ssMsgBoxCreate();
void ssMsgBoxDelete();
// The box, null when none.
dmMsgBox* ssMsgBoxGet();

// The module's operations: the box's build (window, selection and icon
// parts), built when all three are; its release, released when every part
// is. Without a box each is done at once.
void ssMsgBoxBuild();
int ssMsgBoxIsBuilt();
void ssMsgBoxRelease();
int ssMsgBoxIsReleased();

// Asks an open box to close unless it shows its message or is releasing.
void ssMsgBoxClose();
// The release list's wait: while the box has a live task and is not
// releasing, asks it to close (a box still opening closes once shown) and
// answers 1; else 0.
int ssMsgBoxCloseWait();
