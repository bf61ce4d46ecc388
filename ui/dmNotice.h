// Notice dialogs: a message box shown above everything else for six dialog
// kinds (lost connection, two online notices, an error, a disconnection and
// the saving notice). At most one notice is current; callers open it by
// dialog kind, poll it through the small interface below and read one global
// result. The current notice's box records its commands under draw key 71,
// which a late DRAW task (priority 0xF000) carries out on the render thread,
// so the notice covers the screen below it. The notice is also a kind of the
// resource preloader, through which a scene change dismisses and removes it.
#pragma once
#include <cstddef>
#include <cstdint>

struct DM_PRELOAD_KIND;

// Dialog kinds 1 to 6; any other kind opens as kDmNoticeError.
enum DM_NOTICE_DIALOG : int32_t {
  kDmNoticeLost = 1,        // two rows, the cursor on the second
  kDmNoticeOnline009 = 2,   // the empty notice when opened as the current one
  kDmNoticeOnline018 = 3,
  kDmNoticeError = 4,
  kDmNoticeDisconnect = 5,  // message only, with the ranking picture
  kDmNoticeSaving = 6,      // message only
};
constexpr int32_t kDmNoticeKindCount = 7;  // rows 0 (unused) to 6

// One row of the dialog-kind table.
struct DM_NOTICE_KIND {
  int32_t msgKind;    // row of the message kind names
  int32_t selType;    // the box's selection type: 0 message only, 1 OK, 2 two rows
  int32_t cursor;     // initial cursor
  int32_t picture;    // non-zero: the box shows the ranking picture
};
static_assert(sizeof(DM_NOTICE_KIND) == 16);

extern const DM_NOTICE_KIND dmNoticeKinds[kDmNoticeKindCount];

// The dialog kind a caller's kind stands for: 1 to 6 as they are, any other
// value kDmNoticeError (the tables have no other rows).
int32_t dmNoticeKindClamp(int32_t kind);

constexpr uint32_t kDmNoticeDrawKey = 71;
constexpr uint16_t kDmNoticeDrawPriority = 0xF000;
constexpr uint16_t kDmNoticeTaskPriority = 4096;
inline constexpr const char* kDmNoticePictureArchive = "DEMO/RANKMENU/D_RANK03.KYB";
constexpr int32_t kDmNoticePictureTrack = 84;

// Results: the first row or OK, the second row, closed by the program; -1
// while there is none.
enum : int32_t { kDmNoticeNoResult = -1, kDmNoticeFirst = 0, kDmNoticeSecond = 1, kDmNoticeClosed = 2 };

// What callers see of a notice (virtual slots in this order).
class dmNoticeIface {
 public:
  virtual ~dmNoticeIface();
  virtual int IsVisible() = 0;
  virtual int IsFinished() = 0;
  virtual void Close() = 0;
  virtual void Open() = 0;
  virtual int IsShown() = 0;
  virtual int IsBuilt() = 0;
  virtual void Dismiss() = 0;
  virtual int IsReleased() = 0;
  virtual uint32_t ShownFrames() = 0;
  virtual int32_t Result() = 0;

  // Notices come from the framework heap; null when it is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
};

// The current notice (null when none) and the notice result.
extern dmNoticeIface* dmNoticeCurrent;
extern int32_t dmNoticeResult;

// Creates the notice dialog of a kind (without touching the globals); null
// when it cannot be made.
dmNoticeIface* dmNoticeDialogOpen(int32_t kind);
// Nothing while a notice is current; else result -1, the notice of the kind
// (kind 2: the empty notice) becomes current and opens.
void dmNoticeOpenCurrent(int32_t kind);
// Opens a notice dialog of the kind as the current one, as the front end and
// the save-data program do: 0 (nothing done) while one is current.
int dmNoticeOpenDialogCurrent(int32_t kind);

// Preloader kind 5: create does nothing, is-ready is 1, release dismisses
// the current notice (result -1), is-released deletes a finished current
// notice and answers 1 once none is current.
void dmNoticeCancel();
int dmNoticePoll();
void dmNoticePreloadOps(DM_PRELOAD_KIND* kind);

// System initialisation forgets the current notice; the teardown deletes it.
void dmNoticeForget();
void dmNoticeDelete();
