#include "ui/dmMsgBox.h"

#include <algorithm>
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyTrace.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"

namespace {

// Layout-space geometry of the window (the 960 x 720 picture).
constexpr float kCentreX = 480.0f;
constexpr float kCentreY = 360.0f;
constexpr float kTextMarginW = 40.0f;
constexpr float kTextMarginH = 60.0f;
constexpr float kRowSpace = 80.0f;      // added by a selection and by a picture
constexpr float kTextYWithSelect = 316.0f;
constexpr float kPictureLift = 40.0f;   // the text moves up for a picture
constexpr float kMinWidth = 480.0f;
constexpr float kPictureGap = 64.0f;    // from the text's bottom to the picture base

// Priority of the acknowledgement's DRAW task.
constexpr uint16_t kAckPriority = 4096;

// Draw data of one acknowledgement task.
struct AckData {
  uint32_t pending;  // 1 until the task has run once (a list drawn again runs it again)
  dmMsgBox* box;
};

// Sub-states of StateOpen.
enum : int32_t {
  kOpenAck,    // the last message may still be drawn: wait for the render thread
  kOpenDrain,  // the message part lets go of the last message
  kOpenLoad,   // start the load
  kOpenWait,   // wait for the pictures
};

}  // namespace

dmMsgBox::dmMsgBox() = default;

dmMsgBox::~dmMsgBox() {
  Unbind();
  ClearPicture();
}

void dmMsgBox::Build() {
  window.StartBuild();
  select.StartBuild();
  icon.StartBuild();
}

bool dmMsgBox::IsBuilt() const {
  return window.IsBuilt() && select.IsBuilt() && icon.IsBuilt();
}

bool dmMsgBox::OpenKinds(int32_t kind1, int32_t kind2, bool two, int32_t type, int32_t cursor, int32_t mode,
                         int32_t pad) {
  char name1[kDmMsgNameMax + 1], name2[kDmMsgNameMax + 1];
  if (!dmMsgFileName(kind1, gsLanguage, name1) || (two && !dmMsgFileName(kind2, gsLanguage, name2))) {
    select.result = kDmMsgResultClosed;
    openFailed_ = true;
    return false;
  }
  messageKind = two ? -1 : kind1;
  Open(name1, two ? name2 : nullptr, type, cursor, mode, pad);
  return true;
}

bool dmMsgBox::OpenKind(int32_t kind, int32_t type, int32_t cursor, int32_t mode) {
  return OpenKinds(kind, 0, false, type, cursor, mode, 4);
}

bool dmMsgBox::OpenKindAlt(int32_t kind, int32_t type, int32_t cursor, int32_t pad) {
  return OpenKinds(kind, 0, false, type, cursor, 2, pad);
}

bool dmMsgBox::OpenKind2(int32_t kind1, int32_t kind2, int32_t type, int32_t cursor, int32_t mode) {
  return OpenKinds(kind1, kind2, true, type, cursor, mode, 4);
}

bool dmMsgBox::OpenKind2Alt(int32_t kind1, int32_t kind2, int32_t type, int32_t cursor, int32_t pad) {
  return OpenKinds(kind1, kind2, true, type, cursor, 2, pad);
}

void dmMsgBox::OpenFile(const char* name, int32_t type, int32_t cursor, int32_t mode) {
  Open(name, nullptr, type, cursor, mode, 4);
}

void dmMsgBox::OpenFile2(const char* name1, const char* name2, int32_t type, int32_t cursor, int32_t mode) {
  Open(name1, name2, type, cursor, mode, 4);
}

void dmMsgBox::Open(const char* name1, const char* name2, int32_t type, int32_t cursor, int32_t mode, int32_t pad) {
  selectType = type;
  shownFrames = 0;
  openFailed_ = false;
  std::strncpy(openName1_, name1 ? name1 : "", kDmMsgNameMax);
  openName1_[kDmMsgNameMax] = '\0';
  std::strncpy(openName2_, name2 ? name2 : "", kDmMsgNameMax);
  openName2_[kDmMsgNameMax] = '\0';
  select.Configure(type, cursor, mode, pad);
  SetState(&dmMsgBox::StateOpen);
  Bind("MsgBox", 0);
}

void dmMsgBox::SetPicture(const DM_LAYOUT_FILE* layout, int32_t track, QX_TEXLIST* texList, float x, float y,
                          float z) {
  ClearPicture();
  pictureLayout = layout;
  pictureTrack = track;
  pictureTexList = texList;
  pictureX = x;
  pictureY = y;
  pictureZ = z;
}

void dmMsgBox::ClearPicture() {
  if (pictureNode) dmLayoutDestroy(pictureNode);
  pictureNode = nullptr;
  pictureLayout = nullptr;
  pictureTrack = 0;
  pictureTexList = nullptr;
  pictureX = pictureY = pictureZ = 0;
}

void dmMsgBox::Close() {
  if (select.IsBuilt()) select.CloseByProgram();
}

void dmMsgBox::Accept() {
  select.Accept();
}

bool dmMsgBox::IsClosing() const {
  return InState(&dmMsgBox::StateClose) && Task() != nullptr;
}

bool dmMsgBox::IsClosed() const {
  return Task() == nullptr || InState(&dmMsgBox::StateRelease);
}

void dmMsgBox::Release() {
  SetState(&dmMsgBox::StateRelease);
  {
    aoCriticalSectionLock lock(cs_);
    releaseAcknowledged_ = 0;
  }
  Bind("MsgBoxRelease", 0);
}

bool dmMsgBox::IsReleased() const {
  return window.IsReleased() && select.IsReleased() && icon.IsReleased() && message.IsIdle();
}

bool dmMsgBox::Acknowledged() {
  {
    aoCriticalSectionLock lock(cs_);
    if (releaseAcknowledged_) return true;
  }
  // One more task every frame until the flag is seen: the first list drawn
  // after this frame's proves that every earlier list has been drawn.
  auto* ack = static_cast<AckData*>(kyDrawAlloc(sizeof(AckData)));
  if (ack) {
    ack->pending = 1;
    ack->box = this;
    kyDrawTaskPush(&dmMsgBox::ReleaseAckTask, kAckPriority, reinterpret_cast<uintptr_t>(ack));
  }
  return false;
}

int dmMsgBox::ReleaseAckTask(KY_TCB* task) {
  auto* ack = reinterpret_cast<AckData*>(kyDrawTaskUser(task)[0]);
  if (ack && ack->pending) {
    dmMsgBox* box = ack->box;
    aoCriticalSectionLock lock(box->cs_);
    box->releaseAcknowledged_ = 1;
    ack->pending = 0;
  }
  return 0;
}

void dmMsgBox::FailOpen() {
  select.CloseByProgram();
  openFailed_ = true;
  // Nothing was shown: the close state finds the window shrunk already.
  window.opening = 0;
  window.length = window.count = 12;
  SetState(&dmMsgBox::StateClose);
}

void dmMsgBox::StateOpen() {
  if (FramesBefore() == 0) {
    // Opened again while an earlier message is still held (shown, loading or
    // closing): its textures go only once the render thread has drawn the
    // lists that may show them.
    if (message.IsIdle()) {
      SetSubState(kOpenLoad);
    } else {
      aoCriticalSectionLock lock(cs_);
      releaseAcknowledged_ = 0;
      SetSubState(kOpenAck);
    }
  }
  if (SubState() == kOpenAck) {
    if (!Acknowledged()) return;
    message.RequestRelease();
    SetSubState(kOpenDrain);
  }
  if (SubState() == kOpenDrain) {
    if (!message.IsIdle()) return;
    SetSubState(kOpenLoad);
  }
  if (SubState() == kOpenLoad) {
    if (select.loadFailed && dmMsgBoxSelect::ShowsLayout(selectType)) {
      FailOpen();
      return;
    }
    message.SetNames(openName1_, openName2_[0] ? openName2_ : nullptr);
    message.StartLoad();
    SetSubState(kOpenWait);
    return;
  }
  if (message.IsLoaded()) {
    textWidth = static_cast<float>(std::max(message.width1, message.width2));
    textHeight = static_cast<float>(message.height1 + message.height2);
    SetState(&dmMsgBox::StateWindowOpen);
  } else if (message.IsIdle() && message.loadFailed) {
    FailOpen();
  }
}

void dmMsgBox::StateWindowOpen() {
  if (FramesBefore() == 0) {
    textX = kCentreX;
    textY = kCentreY;
    float w = textWidth + kTextMarginW;
    float h = textHeight + kTextMarginH;
    if (selectType != kDmMsgSelectNone) {
      h += kRowSpace;
      textY = kTextYWithSelect;
    }
    if (pictureLayout) {
      h += kRowSpace;
      textY -= kPictureLift;
    }
    w = std::max(w, kMinWidth);
    pictureBaseX = kCentreX;
    pictureBaseY = textY + textHeight * 0.5f + kPictureGap;
    selectX = kCentreX;
    selectY = pictureBaseY + (pictureLayout ? kRowSpace : 0.0f);
    window.SetRect(kCentreX, kCentreY, w, h);
    gsSndPlayCue(nullptr, "Window", 0);
    window.Animate(1);
  }
  window.Step();
  window.Draw(static_cast<uint32_t>(drawKey));
  if (window.IsFullyOpen()) SetState(&dmMsgBox::StateShow);
}

void dmMsgBox::StateShow() {
  const auto key = static_cast<uint32_t>(drawKey);
  if (FramesBefore() == 0) {
    kyTrace("message box %d shown", int{messageKind});
    if (pictureNode) dmLayoutDestroy(pictureNode);
    pictureNode = nullptr;
    if (pictureLayout) {
      dmLayoutTexList = pictureTexList;
      pictureNode = dmLayoutCreate(pictureLayout, pictureTrack, 0.0f);
    }
  }
  window.Draw(key);
  message.Draw(key, textX, textY);
  ++shownFrames;
  icon.DrawKind(messageKind, key, textX, textY);

  if (pictureNode) {
    dmLayoutTexList = pictureTexList;
    DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
    level->x += (pictureBaseX + pictureX) * level->posScaleX;
    level->y += (pictureBaseY + pictureY) * level->posScaleY;
    level->z += pictureZ;
    dmLayoutAdvance(pictureNode, 1.0f);
    const int32_t mode0 = dmLayoutCommandMode;
    const uint32_t key0 = dmLayoutCommandKey;
    dmLayoutCommandMode = 1;
    dmLayoutCommandKey = key;
    dmLayoutDrawTree(pictureNode, 0);
    dmLayoutCommandMode = mode0;
    dmLayoutCommandKey = key0;
    dmLayoutPopMatrix();
  }

  select.Step(selectX, selectY);
  kyDrawPushCall(key, dmLayoutSetOrthoCb, nullptr, 0);
  select.Draw(key);
  if (!select.HasState()) SetState(&dmMsgBox::StateClose);
}

void dmMsgBox::StateClose() {
  if (FramesBefore() == 0) {
    // A box whose window never opened (an open that failed) has nothing to
    // shrink.
    if (window.opening) window.Animate(0);
    message.RequestRelease();
  }
  window.Step();
  window.Draw(static_cast<uint32_t>(drawKey));
  if (window.count >= window.length && message.IsIdle()) {
    ClearPicture();
    messageKind = -1;
    ClearState();
  }
}

void dmMsgBox::StateRelease() {
  if (!Acknowledged()) return;
  // A box released before it closed still holds its message.
  if (!message.IsIdle()) message.RequestRelease();
  window.StartRelease();
  select.StartRelease();
  icon.StartRelease();
  ClearState();
}
