// The resource preloader: the front-end screens share their heavy resources
// (menu archives, title sounds, screen archives, the common effects, the
// staff list, the save data) through 19 resource kinds. Each kind is a small
// singleton with four plain functions: create (idempotent, one load step per
// call), is-ready, release and is-released.
//
// The preloader is one program that, for a numbered preload set, releases
// the kinds the set does not want, then loads the set's two lists of kinds in
// order, each kind through a small kind program that keeps calling create
// until the kind is ready. Screens ask whether their set is ready before they
// show themselves, and ask it to release everything when the front end is
// left. Kinds persist between sets: a kind stays loaded until a later set
// lists it for release or everything is released.
//
// Game thread only; the kinds' create functions start asynchronous loads
// that their is-ready functions poll.
#pragma once
#include <cstdint>

struct DM_CLIP_LIST;

inline constexpr int kDmPreloadKindCount = 19;
inline constexpr int kDmPreloadSetCount = 14;
inline constexpr int kDmPreloadListLength = 19;

// The kinds, by the resource each one keeps.
enum DM_PRELOAD_KIND_ID : int {
  kDmKindNone = 0,          // nothing: create and release do nothing, both tests hold
  kDmKindMenuCommon = 1,    // the common menu kit: menu archives and the menu-kit program
  kDmKindClipList = 2,      // the shared clip-list program (dmPreloadClipList)
  kDmKindTitleSound = 3,    // the title sound's cue sheets
  kDmKindSaveData = 4,      // the save-data holder over the save-data program
  kDmKindNotice = 5,        // the notice dialog: release dismisses the current notice
  kDmKindTitle = 6,         // the title screen
  kDmKindMainMenu = 7,      // the main menu screen
  kDmKindHelpOptions = 8,   // the help and options screen
  kDmKindManual = 9,        // the manual screen
  kDmKindSettings = 10,     // the settings screen
  kDmKindUnlock = 11,       // the unlock screen
  kDmKindControls = 12,     // the controls screen
  kDmKindStaffRoll = 13,    // the staff roll (its staff list and textures)
  kDmKindEffects = 14,      // the common effects archive and the effect server
  kDmKindProductLogo = 15,  // the product logo screen
  kDmKindBootNotice2 = 16,  // the second boot notice screen
  kDmKindBootNotice = 17,   // the first boot notice screen
  kDmKindLegal = 18,        // the legal warning screen
};

// One kind's four functions; the tests return non-zero for true.
struct DM_PRELOAD_KIND {
  void (*create)();
  int (*isReady)();
  void (*release)();
  int (*isReleased)();
};

// A kind's descriptor function: fills the record.
using DM_PRELOAD_DESCRIBE = void (*)(DM_PRELOAD_KIND* kind);

// The descriptor table, one function per kind. The kit fills kinds 0 (none),
// 1 (the menu common kit, dmMenuKitPreloadOps), 2 (the shared clip list), 3
// (the title sound, through the front end's hooks), 4 (the save-data holder,
// aoSaveDataPreloadOps) and 5 (the notice, dmNoticePreloadOps); every other
// kind asks the front end (its preloadDescribe hook). A kind without a
// descriptor is never loaded or released and counts as ready and released.
// Setting a descriptor replaces the kind's until the reset (the front end's
// kinds, tests' fakes).
void dmPreloadSetDescribe(int kind, DM_PRELOAD_DESCRIBE describe);
// Puts the table back to the kit's defaults (tests).
void dmPreloadResetDescribe();
// Fills *out for a kind; 0 (out zeroed) when the kind is outside 0 to 18 or
// has no descriptor.
int dmPreloadDescribe(int kind, DM_PRELOAD_KIND* out);

// A preload set: three lists of 19 kind numbers (0 = empty slot), in the
// order first load list, second load list (loaded after the first), release
// list (released before loading).
struct DM_PRELOAD_SET {
  int32_t first[kDmPreloadListLength];
  int32_t second[kDmPreloadListLength];
  int32_t release[kDmPreloadListLength];
};
static_assert(sizeof(DM_PRELOAD_SET) == 3 * 19 * 4);

// The two tables: the menus' one and the one used while the current scene of
// the sequence is the game (entry 6) or the cut-scene mode (entry 13).
extern const DM_PRELOAD_SET dmPreloadSetsMenu[kDmPreloadSetCount];
extern const DM_PRELOAD_SET dmPreloadSetsGame[kDmPreloadSetCount];
// The record of a set in the table the current scene chooses; null outside
// 0 to 13.
const DM_PRELOAD_SET* dmPreloadSetRecord(int set);

// The preloader's kind interface.
class dmPreloadIface {
 public:
  // Deleting destructor through the interface.
  virtual ~dmPreloadIface() = default;
  // Remembers the set, makes a release program for every kind of its
  // release list that has none pending and waits for the releases; then
  // loads the first list, then the second.
  virtual void StartSet(int set) = 0;
  // Unless already releasing: waits for pending loads, then releases every
  // kind 1 to 18 and destroys the preloader once all are released.
  virtual void ReleaseAll() = 0;
  // 1 when every kind of the set's first load list is ready and every kind
  // of its release list is released (the second list is not tested).
  virtual int IsSetReady(int set) = 0;
  // 0 while any kind 1 to 18 is not released or has a release program
  // pending; otherwise destroys the preloader and returns 1.
  virtual int Finish() = 0;
};

// The singleton, made on first use (a program of task priority 4096); null
// when it cannot be made.
dmPreloadIface* dmPreloaderGet();
// The singleton when it exists; never makes one.
dmPreloadIface* dmPreloaderFind();

// Task priorities of the kind programs.
inline constexpr uint16_t kDmPreloadLoadPriority = 8192;
inline constexpr uint16_t kDmPreloadReleasePriority = 4096;
inline constexpr uint16_t kDmPreloaderPriority = 4096;

// A kind program: calls test once; when true it has nothing to do, else
// every frame it calls test and, while test is false, action. Null when it
// cannot be made. The preloader destroys it once its test holds.
class dmPreloadKindProg;
dmPreloadKindProg* dmPreloadKindProgram(void (*action)(), int (*test)(), uint16_t priority);
// The program's test now.
int dmPreloadKindProgramTest(dmPreloadKindProg* program);
void dmPreloadKindProgramDelete(dmPreloadKindProg* program);

// --- kind 2: the shared clip list ---------------------------------------------

inline constexpr int kDmClipListCapacity = 255;
inline constexpr uint16_t kDmClipListPriority = 0xfffe;
inline constexpr uint16_t kDmClipListDrawPriority = 0x3000;
// The list menu parts add their clips to every frame (dmClipListAdd); the
// program draws it at layout draw priority 0x3000 and empties it each frame.
// Null while kind 2 is not loaded.
DM_CLIP_LIST* dmPreloadClipList();
// Drawing on (1, at creation) or off; the list is emptied either way.
void dmPreloadClipListEnable(int enabled);

// Returns 1: the always-ready test of kinds and of the empty notice.
int dmReturnTrue();
