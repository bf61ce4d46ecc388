/*
 * Keeps the two course files and the texture list read from the second. A new second file or a
 * release moves the old list into a small retiring table together with its file, because the file
 * must outlive the list's release. Nothing here finishes those releases by itself: taking a file,
 * releasing the record and both polling calls sweep the table and free the files whose release has
 * run.
 */
#include "special_stage/course/ssCourseTex.h"

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmStageHooks.h"
#include "shell/aoTexList.h"

namespace {

struct CourseTexRecord {
  void* archives[2] = {};
  int32_t pending = 0;
  AO_TEX_LIST loader{nullptr, nullptr, -1, nullptr, nullptr, 0};
};

CourseTexRecord gRecord;

// Lists whose release still runs, each with the file it was read from.
struct Retiring {
  AO_TEX_LIST loader{nullptr, nullptr, -1, nullptr, nullptr, 0};
  void* file = nullptr;
};
constexpr int32_t kRetiringMax = 4;
Retiring gRetiring[kRetiringMax];

// Finishes the releases that have run; 1 when none is left.
int retiringDone() {
  int done = 1;
  for (Retiring& r : gRetiring) {
    if (!r.file) continue;
    if (!aoTexListIsReleased(&r.loader)) {
      done = 0;
      continue;
    }
    kyHeapFree(r.file);
    r = Retiring{};
  }
  return done;
}

// Gives the record's list back; its file goes once the release has run.
void listRetire() {
  // Leaves the record's loader as it was; both callers reset it afterwards.
  AO_TEX_LIST& l = gRecord.loader;
  void*& file = gRecord.archives[1];
  if (l.buffer) {
    aoTexListRelease(&l);
    for (Retiring& r : gRetiring) {
      if (r.file) continue;
      // Copied after aoTexListRelease, so the copy carries the started release and the record is
      // free for a new list.
      r.loader = l;
      r.file = file;
      file = nullptr;
      break;
    }
    // With every place taken the file stays with the list it still feeds.
    if (file) kyDebugPrintf("ssCourseTexRelease: too many course texture releases running; one file is kept\n");
    file = nullptr;
  }
  kyHeapFree(file);
  file = nullptr;
  retiringDone();
}

}  // namespace

void ssCourseTexTake(int32_t position, void* data, uint32_t) {
  retiringDone();
  if (position != 0 && position != 1) {
    kyHeapFree(data);
    return;
  }
  if (position == 1) {
    listRetire();
    gRecord.loader = AO_TEX_LIST{nullptr, nullptr, -1, nullptr, nullptr, 0};
  } else if (gRecord.archives[0] != data) {
    // Being handed the buffer already held must not free it.
    kyHeapFree(gRecord.archives[0]);
  }
  gRecord.archives[position] = data;
  if (position != 1) return;
  gRecord.pending = 0;
  // Without the special stage's flag the file is only kept; pending stays 0, so nothing waits for
  // it.
  if (!(gmGameFlags & kGmGfSpecial) || !data) return;
  aoTexListInit(&gRecord.loader, static_cast<const KY_ARCHIVE*>(data));
  aoTexListLoad(&gRecord.loader);
  gRecord.pending = gRecord.loader.texList ? 1 : 0;
}

void ssCourseTexRelease() {
  listRetire();
  kyHeapFree(gRecord.archives[0]);
  gRecord = CourseTexRecord{};
}

int ssCourseTexIsReady() {
  retiringDone();
  if (!gRecord.pending) return 1;
  if (!aoTexListIsLoaded(&gRecord.loader)) return 0;
  // Dropped at the first loaded answer, so later calls no longer ask the list.
  gRecord.pending = 0;
  return 1;
}

QX_TEXLIST* ssCourseTexGet() {
  return gRecord.loader.texList && aoTexListIsLoaded(&gRecord.loader) ? gRecord.loader.texList : nullptr;
}

const KY_ARCHIVE* ssCourseTexArchive(int32_t position) {
  return position == 0 || position == 1 ? static_cast<const KY_ARCHIVE*>(gRecord.archives[position]) : nullptr;
}

int ssCourseTexIsReleased() {
  return retiringDone();
}

void ssStageHooksFill(GM_STAGE_HOOKS* h) {
  h->ssMapTake = ssCourseTexTake;
  h->ssMapRelease = ssCourseTexRelease;
  h->ssCourseReady = ssCourseTexIsReady;
}
