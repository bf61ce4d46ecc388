// What every part of the message box shares: the request limits, the loaded
// list to draw with and the polled whole-file load.
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "ui/dmMsgBoxParts.h"

bool dmMsgRequestsBelow(uint32_t limit) {
  return kyRenderRequestsPending() < limit;
}

QX_TEXLIST* dmMsgLoadedList(AO_TEX_LIST* loader) {
  return aoTexListIsLoaded(loader) ? loader->texList : nullptr;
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
