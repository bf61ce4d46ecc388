/*
 * Picks one pad's reading for a menu, and binds, plays and rewinds layout clips in threes.
 * Progress lives in the clips, which a set only points to, so sets sharing a clip share its time
 * and instance.
 */
#include "ui/dmMenuInput.h"

#include "shell/aoPad.h"
#include "ui/dmLayoutClip.h"

namespace {

// The main player's reading when it has something, else the sub player's.
uint16_t choose(const DM_MENU_INPUT* input, uint32_t (*mainRead)(), uint32_t (*subRead)()) {
  if (!input || !input->active) return 0;
  // The readings are not merged: with 0x10 on the main pad and 0x20 on the sub pad the result is
  // 0x10.
  if (const uint32_t main = mainRead()) return static_cast<uint16_t>(main);
  return static_cast<uint16_t>(subRead());
}

}  // namespace

uint16_t dmMenuPadPressed(const DM_MENU_INPUT* input) {
  return choose(input, aoPadMainPressed, aoPadSubPressed);
}

uint16_t dmMenuPadRepeat(const DM_MENU_INPUT* input) {
  return choose(input, aoPadMainRepeat, aoPadSubRepeat);
}

void dmClipSetInit(DM_CLIP_SET* set) {
  for (DM_LAYOUT_CLIP*& c : set->clip) c = nullptr;
}

void dmClipSetBind(DM_CLIP_SET* set, DM_LAYOUT_CLIP* a, DM_LAYOUT_CLIP* b, DM_LAYOUT_CLIP* c, int releaseWhenDone) {
  set->clip[0] = a;
  set->clip[1] = b;
  set->clip[2] = c;
  for (DM_LAYOUT_CLIP* clip : set->clip)
    if (clip) clip->releaseWhenDone = releaseWhenDone;
}

void dmClipSetAdvance(DM_CLIP_SET* set, float dt) {
  for (DM_LAYOUT_CLIP* clip : set->clip)
    if (clip) dmClipAdvance(clip, dt);
}

void dmClipSetRelease(DM_CLIP_SET* set) {
  for (DM_LAYOUT_CLIP* clip : set->clip) {
    if (!clip) continue;
    clip->time = 0.0f;
    if (clip->instance) {
      dmLayoutDestroy(clip->instance);
      // Nulled so that a second release, or another set sharing the clip, does not destroy the
      // instance twice.
      clip->instance = nullptr;
    }
  }
}

void dmClipSetCollect(DM_CLIP_LIST* list, const DM_CLIP_SET* set) {
  for (DM_LAYOUT_CLIP* clip : set->clip) dmClipListAdd(list, clip);
}

int dmClipTrioDone(const DM_CLIP_SET* set) {
  for (const DM_LAYOUT_CLIP* clip : set->clip)
    if (clip && !dmLayoutTreeIsDone(clip->instance)) return 0;
  // Three null clips also end here, so an empty set is done at once.
  return 1;
}
