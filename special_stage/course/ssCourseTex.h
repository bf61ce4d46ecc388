// The course texture record the stage loader fills for the game manager's
// in-game special stage: the loader hands both course files, relocated, to
// ssCourseTexTake (position 0 the course, 1 its textures); with the special
// stage's game flag set the textures' list is set up on the second file and
// its load started. The stage's build waits for it (ssCourseTexIsReady) and
// its teardown frees the record (ssCourseTexRelease).
//
// A second file without a texture bundle has no list and holds nothing up.
// The release gives the list's textures back before the file they were read
// from is freed: a release still running is finished by the next calls.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;
struct QX_TEXLIST;
struct KY_ARCHIVE;

// Takes the buffer of a course file (framework heap): position 0 or 1; any
// other is freed.
void ssCourseTexTake(int32_t position, void* data, uint32_t size);
// Frees both files and clears the record; a loaded list is released first.
void ssCourseTexRelease();
// 1 when no list is pending, or once the pending list has loaded.
int ssCourseTexIsReady();
// The loaded list, null while none is loaded.
QX_TEXLIST* ssCourseTexGet();
// The course file of position 0 or 1, null when none.
const KY_ARCHIVE* ssCourseTexArchive(int32_t position);
// 1 while no release of an earlier list is still running.
int ssCourseTexIsReleased();

// The stage loader's slots: ssMapTake, ssMapRelease, ssCourseReady.
void ssStageHooksFill(GM_STAGE_HOOKS* hooks);
