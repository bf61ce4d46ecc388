/*
 * One heap record, shared through gRes, carries the load across calls: the first step files a
 * request, later steps poll it until it is loaded or failed. After that ready stays 1 and further
 * steps do nothing, so the archive pointer alone tells success from failure.
 */
#include "ui/dmFixLoadStandIn.h"

#include "framework/kyDebug.h"
#include "framework/kyFile.h"
#include "framework/kyMalloc.h"
#include "platform/plCallLog.h"

struct DM_FIXLOAD_RES {
  KY_FILE_REQUEST* request;  // null before the first step and after the load
  KY_ARCHIVE* archive;
  int32_t ready;
};

namespace {
DM_FIXLOAD_RES* gRes = nullptr;
}

DM_FIXLOAD_RES* dmFixLoadCreate() {
  if (gRes) return gRes;
  plCallLog("dmFixLoadCreate");
  gRes = static_cast<DM_FIXLOAD_RES*>(kyHeapAlloc(kyAlignUp(sizeof(DM_FIXLOAD_RES), 64), 0));
  if (gRes) *gRes = DM_FIXLOAD_RES{nullptr, nullptr, 0};
  return gRes;
}

DM_FIXLOAD_RES* dmFixLoadResource() {
  return gRes;
}

void dmFixLoadLoadStep(DM_FIXLOAD_RES* res) {
  if (!res || res->ready) return;
  if (!res->request) {
    plCallLog("dmFixLoadLoadStep: request");
    res->request = kyFileRequest(kDmFixLoadArchivePath, nullptr, nullptr);
    // A filed request is polled from the next call on; the no-request marker is swapped for null,
    // the field's value for nothing pending.
    if (res->request != kKyFileNoRequest) return;
    res->request = nullptr;
    kyDebugPrintf("%s could not be requested: the fixed loading screen goes on without it.\n",
                  kDmFixLoadArchivePath);
    res->ready = 1;
    return;
  }
  KY_FILE_REQUEST* req = res->request;
  if (req->state == kKyFileLoaded) {
    void* buffer = req->buffer;
    uint32_t size = req->fileSize;
    // The buffer is detached before the request is released, because from here on this code owns
    // it: it becomes the archive or is freed below.
    req->buffer = nullptr;
    kyFileRelease(req);
    if (kyDataRelocate(buffer, size) == 1) {
      res->archive = static_cast<KY_ARCHIVE*>(buffer);
    } else {
      kyDebugPrintf("%s is not a usable archive: the fixed loading screen goes on without it.\n",
                    kDmFixLoadArchivePath);
      kyHeapFree(buffer);
    }
  } else if (req->state == kKyFileFailed) {
    kyDebugPrintf("%s is missing: the fixed loading screen goes on without it.\n", kDmFixLoadArchivePath);
    kyFileRelease(req);
  } else {
    return;
  }
  res->request = nullptr;
  res->ready = 1;
  plCallLog("dmFixLoadLoadStep: ready");
}

int dmFixLoadIsReady(const DM_FIXLOAD_RES* res) {
  return res && res->ready ? 1 : 0;
}

KY_ARCHIVE* dmFixLoadArchive(const DM_FIXLOAD_RES* res) {
  return res ? res->archive : nullptr;
}

void dmFixLoadFree() {
  if (!gRes) return;
  kyFileRelease(gRes->request);
  kyHeapFree(gRes->archive);
  // The record goes last, since the two calls above read their pointers from it.
  kyHeapFree(gRes);
  gRes = nullptr;
}
