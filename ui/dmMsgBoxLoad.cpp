// What every part of the message box shares: the request limits, the loaded
// list to draw with, the list's load and release steps and the polled
// whole-file load.
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "ui/dmMsgBoxParts.h"

bool dmMsgRequestsBelow(uint32_t limit) {
  return kyRenderRequestsPending() < limit;
}

QX_TEXLIST* dmMsgLoadedList(AO_TEX_LIST* loader) {
  return aoTexListIsLoaded(loader) ? loader->texList : nullptr;
}

void dmMsgListDrop(AO_TEX_LIST* list, void* archive) {
  if (list->texList) aoTexListRelease(list);
  if (list->buffer) kyDrawDeferFree(list->buffer, kyHeapFree);
  if (archive) kyDrawDeferFree(archive, kyHeapFree);
}

void dmMsgBoxPart::BuildList(AO_TEX_LIST* list, const KY_ARCHIVE* archive, uint32_t limit) {
  if (FramesBefore() == 0) SetSubState(0);
  if (SubState() == 0) {
    if (!dmMsgRequestsBelow(limit)) return;
    // A release cleared the loader; it is set up again for every build.
    *list = AO_TEX_LIST{};
    list->job = -1;
    aoTexListInit(list, archive);
    aoTexListLoad(list);
    SetSubState(1);
  }
  if (list->job >= 0 && !kyRenderRequestDone(list->job)) return;
  list->job = -1;
  built = 1;
  ClearState();
}

bool dmMsgBoxPart::ReleaseList(AO_TEX_LIST* list) {
  if (FramesBefore() == 0) SetSubState(0);
  if (SubState() == 0) {
    if (!dmMsgRequestsBelow(kDmMsgLimitRelease)) return false;
    aoTexListRelease(list);
    SetSubState(1);
  }
  if (!aoTexListIsReleased(list)) return false;
  built = 0;
  ClearState();
  return true;
}

void dmMsgFileStart(DM_MSG_FILE_LOAD* load, const char* path) {
  load->request = kyFileRequest(path, nullptr, nullptr);
  load->data = nullptr;
  load->size = 0;
}

DM_MSG_LOAD_STATUS dmMsgFilePoll(DM_MSG_FILE_LOAD* load) {
  if (load->data) return kDmMsgLoadDone;
  KY_FILE_REQUEST* r = load->request;
  if (!r || r == kKyFileNoRequest) {
    load->request = nullptr;
    return kDmMsgLoadFailed;
  }
  if (r->state == kKyFileLoaded) {
    load->data = r->buffer;
    load->size = r->fileSize;
    r->buffer = nullptr;
    kyFileRelease(r);
    load->request = nullptr;
    // An empty file loads without a buffer: nothing to show.
    return load->data ? kDmMsgLoadDone : kDmMsgLoadFailed;
  }
  if (r->state == kKyFileFailed) {
    kyFileRelease(r);
    load->request = nullptr;
    return kDmMsgLoadFailed;
  }
  return kDmMsgLoadWaiting;
}

void dmMsgFileFree(DM_MSG_FILE_LOAD* load) {
  if (load->request && load->request != kKyFileNoRequest) kyFileRelease(load->request);
  load->request = nullptr;
  if (load->data) kyHeapFree(load->data);
  load->data = nullptr;
  load->size = 0;
}
