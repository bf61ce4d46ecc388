/*
 * Binds a picture's clip slots to its layout and textures, and rewinds, tests and evaluates single
 * clips through their instances.
 */
#include "frontend/dmPicture.h"

#include "ui/dmLayout.h"
#include "ui/dmLayoutClip.h"

void dmPicture::Bind() {
  const DM_LAYOUT_FILE* layout = Layout();
  QX_TEXLIST* texList = TexList();
  for (int k = 0; k < Count(); ++k) {
    DM_LAYOUT_CLIP* c = Clip(k);
    c->file = layout;
    c->index = k;
    c->texList = texList;
    c->object = objectTracks_;
  }
}

void dmClipRewind(DM_LAYOUT_CLIP* clip) {
  if (!clip) return;
  if (clip->instance) {
    dmLayoutDestroy(clip->instance);
    // Cleared so that a second rewind does not destroy the same instance again.
    clip->instance = nullptr;
  }
  clip->time = 0;
}

int dmClipFinished(const DM_LAYOUT_CLIP* clip) {
  return !clip->instance || dmLayoutIsDone(clip->instance) ? 1 : 0;
}

void dmPictureClearInstances(dmClipHolder* picture) {
  for (int k = 0; k < picture->Count(); ++k) dmClipRewind(picture->Clip(k));
}

void dmClipEvaluate(DM_LAYOUT_CLIP* clip) {
  if (!clip || !clip->instance) return;
  // The texture list reaches the evaluation through a global, so it must be set before each call.
  dmLayoutTexList = clip->texList;
  dmLayoutEval(clip->instance);
}
