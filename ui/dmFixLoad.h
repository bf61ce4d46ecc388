// The fixed loading screen: entering a special stage shows a fixed picture
// that fades in from white, stays until the special stage reports that its
// resources are built, fades out to white, and then the sequence switches to
// the special stage (entry 15). The picture is object 0 of
// "DEMO/FIXLOAD/D_FIXLOAD.KYB", loaded once at start-up and kept for the run.
//
// System initialisation makes the resource and steps its load each frame
// until it has settled. An archive that is missing or unusable settles the
// load without the picture (the boot never waits for it); the screen then
// runs its fades and its wait with nothing drawn below them.
#pragma once
#include <cstdint>

inline constexpr const char* kDmFixLoadArchivePath = "DEMO/FIXLOAD/D_FIXLOAD.KYB";
constexpr uint16_t kDmFixLoadTaskPriority = 4096;
constexpr float kDmFixLoadFadeFrames = 32.0f;

class dmClipHolder;
class dmFixLoadProgram;

// The resource: a clip holder of one clip on the archive.
using DM_FIXLOAD_RES = dmClipHolder;

// Allocates, constructs and keeps the resource once; later calls return the
// same one. Null when the heap has no room.
DM_FIXLOAD_RES* dmFixLoadCreate();
// The resource global (null before dmFixLoadResInit).
DM_FIXLOAD_RES* dmFixLoadResource();
// One load step of the resource global.
void dmFixLoadLoadStep();
// 1 when the archive is present, its texture list loaded and the clip bound.
int dmFixLoadIsReady(const DM_FIXLOAD_RES* res);
// 1 when the load has ended: ready, or given up because the archive is
// missing or unusable. What system initialisation waits for.
int dmFixLoadIsSettled(const DM_FIXLOAD_RES* res);
// Destroys and frees the resource global (shut-down and tests). Its texture
// list must have been released, or never loaded.
void dmFixLoadFree();
// The program's shut-down: the resource is destroyed and freed (its texture
// list's release queued) and a running screen forgotten (its task goes with
// the task pool), so a later start-up makes both anew.
void dmFixLoadShutdown();

// Starts the screen: sets the special stage's start parameters, starts its
// build, enables the picture and fades in from white over 32 frames. Returns
// the program (kept in a global until it ends), or null when it cannot be
// made. Ending: entry 15 is made pending and the sequencer's switch armed.
dmFixLoadProgram* dmFixLoadStart();
// The running program, null when none.
dmFixLoadProgram* dmFixLoadProgramGet();
