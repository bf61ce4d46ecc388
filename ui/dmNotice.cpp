#include "ui/dmNotice.h"

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "ui/dmClipHolder.h"
#include "ui/dmMsgBox.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

const DM_NOTICE_KIND dmNoticeKinds[kDmNoticeKindCount] = {
    {0, 0, 0, 0},   // no dialog kind 0: callers' kinds outside 1-6 read row 4
    {82, 2, 1, 0},  // "LOST"
    {43, 1, 0, 0},  // "ONLINE009"
    {51, 1, 0, 0},  // "ONLINE018"
    {81, 1, 0, 0},  // "ERROR001"
    {88, 0, 0, 1},  // "DISCONNECT"
    {95, 0, 0, 0},  // "SAVING"
};

dmNoticeIface* dmNoticeCurrent = nullptr;
int32_t dmNoticeResult = kDmNoticeNoResult;

int32_t dmNoticeKindClamp(int32_t kind) {
  return (kind >= 1 && kind <= 6) ? kind : kDmNoticeError;
}

dmNoticeIface::~dmNoticeIface() = default;

void* dmNoticeIface::operator new(size_t size) noexcept {
  return kyNew(size);
}

void dmNoticeIface::operator delete(void* p) {
  kyDelete(p);
}

namespace {

constexpr int kPictureClips = 61;
constexpr float kPictureX = -480.0f;
constexpr float kPictureY = -452.0f;
constexpr int32_t kPlayerModeEither = 2;

// The box's selection result as a notice result: 0 first row or OK, 1 second
// row, 3 (closed by the program) 2; a pending one -1.
int32_t mapBoxResult(int32_t boxResult) {
  switch (boxResult) {
    case kDmMsgResultFirst: return kDmNoticeFirst;
    case kDmMsgResultSecond: return kDmNoticeSecond;
    case kDmMsgResultClosed: return kDmNoticeClosed;
    default: return kDmNoticeNoResult;
  }
}

// A notice that could not be shown answers with its first row: the way on
// the player already chose (a question nobody saw is never a "no" that
// holds the player where it was asked).
int32_t noticeAnswer(const dmMsgBox& box) { return box.Answer(kDmMsgResultFirst); }

// DRAW task: runs the notice's commands when its first user word says the
// notice was current and visible when the game thread queued it. The render
// thread reads nothing else of the notice, which the game thread may delete
// while this list is drawn.
int noticeDrawTask(KY_TCB* task) {
  if (kyDrawTaskUser(task)[0] == 0) return 0;
  kyDrawExecute(kDmNoticeDrawKey, 0, 0);
  kyDrawSortedFlush();
  return 0;
}

class dmNoticeDialog;

// The dialog program: the box, its picture and the states of one notice.
class dmNoticeProgram final : public dmStateProgram<dmNoticeProgram> {
 public:
  dmNoticeProgram(int32_t kind, dmNoticeDialog* owner) : kind(kind), owner(owner) {}

  void StateOpen();
  void StateShown();
  void StateDismiss();
  void StateRelease();
  void ReleaseStart();
  void QueueDraw();

  const DM_NOTICE_KIND& Row() const { return dmNoticeKinds[kind]; }

  int32_t visible = 0;
  dmMsgBox box;
  int32_t kind;
  dmClipHolderN<kPictureClips> picture;
  dmNoticeDialog* owner;
};

class dmNoticeDialog final : public dmNoticeIface {
 public:
  ~dmNoticeDialog() override { delete program; }
  int IsVisible() override { return program->visible; }
  int IsFinished() override { return !program->visible && !program->state.fn ? 1 : 0; }
  void Close() override {
    program->visible = 0;
    program->ReleaseStart();
  }
  void Open() override {
    program->box.Build();
    program->state.Set(&dmNoticeProgram::StateOpen);
  }
  int IsShown() override {
    return program->visible && program->box.WindowFullyOpen() && program->box.ShownFrames() >= 1 ? 1 : 0;
  }
  int IsBuilt() override {
    const dmMsgBox& b = program->box;
    return b.IsBuilt() && (!b.BoxTask() || b.InReleaseState()) ? 1 : 0;
  }
  void Dismiss() override;
  int IsReleased() override { return program->box.IsReleased() ? 1 : 0; }
  uint32_t ShownFrames() override { return program->visible ? program->box.ShownFrames() : 0; }
  int32_t Result() override { return mapBoxResult(noticeAnswer(program->box)); }

  dmNoticeProgram* program = nullptr;
};

// Kind 2 opened as the current notice: nothing to show, finished at once.
class dmNoticeEmpty final : public dmNoticeIface {
 public:
  int IsVisible() override { return 1; }
  int IsFinished() override { return 1; }
  void Close() override {}
  void Open() override { stateWord = 0; }
  int IsShown() override { return 1; }
  int IsBuilt() override {
    dmNoticeResult = Result();
    return 1;
  }
  void Dismiss() override {}
  int IsReleased() override { return 1; }
  uint32_t ShownFrames() override { return 0; }
  int32_t Result() override {
    switch (stateWord) {
      case 0:
      case 2: return kDmNoticeFirst;
      case 1:
      case 4: return kDmNoticeClosed;
      case 3: return kDmNoticeSecond;
      default: return kDmNoticeNoResult;
    }
  }

 private:
  int32_t stateWord = -1;
};

void dmNoticeProgram::QueueDraw() {
  const uintptr_t pair[2] = {dmNoticeCurrent == owner && visible ? uintptr_t{1} : uintptr_t{0}, 0};
  kyDrawTaskPush2(noticeDrawTask, kDmNoticeDrawPriority, pair);
}

void dmNoticeProgram::StateOpen() {
  const DM_NOTICE_KIND& row = Row();
  // A picture archive that is missing or refused leaves the notice without
  // its picture.
  if (row.picture && !picture.IsReady() && !picture.Failed()) {
    picture.LoadStep(kDmNoticePictureArchive);
    return;
  }
  if (!box.IsBuilt()) return;
  box.drawKey = kDmNoticeDrawKey;
  visible = 1;
  if (row.picture && picture.IsReady()) {
    box.SetPicture(picture.Layout(), kDmNoticePictureTrack, picture.TexList(), kPictureX, kPictureY, 0);
  } else {
    box.ClearPicture();
  }
  box.OpenKind(row.msgKind, row.selType, row.cursor, kPlayerModeEither);
  state.Set(&dmNoticeProgram::StateShown);
}

void dmNoticeProgram::StateShown() {
  if (box.BoxTask() && !box.InReleaseState()) {
    QueueDraw();
    return;
  }
  if (!box.BoxTask()) {
    visible = 0;
    ReleaseStart();
    QueueDraw();
  }
}

void dmNoticeProgram::StateDismiss() {
  QueueDraw();
  if (!box.BoxTask() || box.InReleaseState()) ReleaseStart();
}

void dmNoticeProgram::ReleaseStart() {
  dmNoticeResult = mapBoxResult(noticeAnswer(box));
  box.Release();
  state.Set(&dmNoticeProgram::StateRelease);
}

void dmNoticeProgram::StateRelease() {
  if (!picture.IsReleased()) {
    picture.ReleaseStep();
    return;
  }
  if (!box.IsReleased()) return;
  state.Set(nullptr);
  // The current notice ends itself here. A notice that is not the current
  // one is left for its owner, which deletes it once IsFinished.
  if (dmNoticeCurrent && dmNoticeCurrent == owner) {
    dmNoticeIface* self = dmNoticeCurrent;
    dmNoticeCurrent = nullptr;
    delete self;  // deletes this program too: nothing may follow
  }
}

void dmNoticeDialog::Dismiss() {
  if (!program->visible) {
    // Still opening (its picture archive may never load): nothing is shown
    // yet, so it is released at once rather than left waiting for ever.
    if (program->state.Is(&dmNoticeProgram::StateOpen)) program->ReleaseStart();
    return;
  }
  dmMsgBox& b = program->box;
  if (b.BoxTask() && !b.InReleaseState()) {
    b.Accept();
    program->state.Set(&dmNoticeProgram::StateDismiss);
  } else {
    program->visible = 0;
    program->ReleaseStart();
  }
}

}  // namespace

dmNoticeIface* dmNoticeDialogOpen(int32_t kind) {
  auto* dialog = new dmNoticeDialog;
  if (!dialog) return nullptr;
  dialog->program = new (kDmNoticeTaskPriority) dmNoticeProgram(dmNoticeKindClamp(kind), dialog);
  if (!dialog->program) {
    delete dialog;
    return nullptr;
  }
  return dialog;
}

void dmNoticeOpenCurrent(int32_t kind) {
  if (dmNoticeCurrent) return;
  dmNoticeResult = kDmNoticeNoResult;
  kind = dmNoticeKindClamp(kind);
  dmNoticeIface* notice = nullptr;
  if (kind == kDmNoticeOnline009) {
    notice = new dmNoticeEmpty;
  } else {
    notice = dmNoticeDialogOpen(kind);
  }
  if (!notice) return;
  dmNoticeCurrent = notice;
  notice->Open();
}

int dmNoticeOpenDialogCurrent(int32_t kind) {
  if (dmNoticeCurrent) return 0;
  dmNoticeResult = kDmNoticeNoResult;
  dmNoticeIface* notice = dmNoticeDialogOpen(kind);
  if (!notice) return 0;
  dmNoticeCurrent = notice;
  notice->Open();
  return 1;
}

void dmNoticeCancel() {
  dmNoticeResult = kDmNoticeNoResult;
  if (dmNoticeCurrent) dmNoticeCurrent->Dismiss();
}

int dmNoticePoll() {
  if (!dmNoticeCurrent) return 1;
  if (!dmNoticeCurrent->IsFinished()) return 0;
  dmNoticeIface* notice = dmNoticeCurrent;
  dmNoticeCurrent = nullptr;
  delete notice;
  return 1;
}

void dmNoticePreloadOps(DM_PRELOAD_KIND* kind) {
  *kind = DM_PRELOAD_KIND{gmNop, dmReturnTrue, dmNoticeCancel, dmNoticePoll};
}

void dmNoticeForget() {
  dmNoticeCurrent = nullptr;
}

void dmNoticeDelete() {
  if (!dmNoticeCurrent) return;
  dmNoticeIface* notice = dmNoticeCurrent;
  dmNoticeCurrent = nullptr;
  delete notice;
}
