/*
 * Loads the name plates' textures, runs their fade and draws both plates with the names on them.
 * Build and release each run as a one-step task on the single object, and the matching query polls
 * for the end. A show call fills the hold, a fade call per frame turns the hold into alpha, and
 * the draw call turns alpha and names into layout nodes that live for that one draw. The draw
 * borrows the layout code's shared globals and puts them back afterwards.
 */
#include "special_stage/online/ssOnlineName.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyRender.h"
#include "framework/kyScreen.h"
#include "special_stage/base/ssFileSet.h"
#include "ui/dmLayout.h"

ss::COnlineName* ssOnlineNameInst = nullptr;

namespace {

// Looked up from the file slot on every call rather than kept, so with an empty slot this gives
// null and nothing is drawn.
const DM_LAYOUT_FILE* plateLayout() {
  const void* file = ssFileSlot[kSsOnlineNameFile];
  return file ? static_cast<const DM_LAYOUT_FILE*>(kyArchiveEntry(static_cast<const KY_ARCHIVE*>(file), 0, nullptr))
              : nullptr;
}

// The largest number of nodes one draw makes: two plates and their glyphs.
constexpr int32_t kPlateNodes = 2 + 2 * kSsOnlineNameChars;

}  // namespace

namespace ss {

// Clearing the global here lets ssOnlineNameDelete be a bare delete: a second delete gets null,
// and the next ssOnlineNameGet makes a new object.
COnlineName::~COnlineName() {
  if (ssOnlineNameInst == this) ssOnlineNameInst = nullptr;
}

void COnlineName::StepLoad() {
  if (FramesBefore() == 0) {
    const void* file = ssFileSlot[kSsOnlineNameFile];
    aoTexListInit(&loader,
                  file ? static_cast<const KY_ARCHIVE*>(kyArchiveEntry(static_cast<const KY_ARCHIVE*>(file), 1, nullptr))
                       : nullptr);
    aoTexListLoad(&loader);
  }
  // Settled is a wider test than loaded, so the draw asks aoTexListIsLoaded itself before it uses
  // the textures.
  if (aoTexListIsSettled(&loader)) SetStep(nullptr);
}

void COnlineName::StepRelease() {
  if (FramesBefore() == 0) aoTexListRelease(&loader);
  if (aoTexListIsReleased(&loader)) SetStep(nullptr);
}

}  // namespace ss

ss::COnlineName* ssOnlineNameGet() {
  if (!ssOnlineNameInst) ssOnlineNameInst = new (std::nothrow) ss::COnlineName;
  return ssOnlineNameInst;
}

void ssOnlineNameCreate() { ssOnlineNameGet(); }

void ssOnlineNameDelete() { delete ssOnlineNameInst; }

void ssOnlineNameStartBuild() {
  ss::COnlineName* o = ssOnlineNameGet();
  if (!o) return;
  o->built = 1;
  o->Run(&ss::COnlineName::StepLoad, "ssOnlineNameBuild");
}

// built is already 1 when the load starts, so the Running test is what holds this at 0 until the
// load ends. No object counts as built, so a waiting caller is not held up.
int ssOnlineNameIsBuilt() {
  const ss::COnlineName* o = ssOnlineNameInst;
  return !o || (!o->Running() && o->built) ? 1 : 0;
}

void ssOnlineNameStartRelease() {
  ss::COnlineName* o = ssOnlineNameInst;
  if (!o) return;
  o->built = 0;
  o->Run(&ss::COnlineName::StepRelease, "ssOnlineNameRelease");
}

int ssOnlineNameIsReleased() {
  const ss::COnlineName* o = ssOnlineNameInst;
  return !o || (!o->Running() && !o->built) ? 1 : 0;
}

void ssOnlineNameShow(ss::COnlineName* o) {
  if (o) o->hold = kSsOnlineNameHold;
}

void ssOnlineNameFade(ss::COnlineName* o) {
  if (!o) return;
  // From alpha 0 the rise takes 26 frames (25 steps to 250, then capped at 255), the hold 180 and
  // the fall 26 (25 steps to 5, then 0). A show during the fall climbs again from the current
  // alpha.
  if (o->hold > 0) {
    if (o->alpha > 254) {
      --o->hold;
    } else {
      o->alpha = o->alpha + kSsOnlineNameAlphaStep > 255 ? 255 : o->alpha + kSsOnlineNameAlphaStep;
    }
  } else {
    o->alpha = o->alpha > kSsOnlineNameAlphaStep ? o->alpha - kSsOnlineNameAlphaStep : 0;
  }
}

int32_t ssOnlineNameLength(const char* name) {
  int32_t n = 0;
  if (!name) return 0;
  while (n < kSsOnlineNameChars && name[n] != 0) ++n;
  return n;
}

int32_t ssOnlineNameCollect(const ss::COnlineName* o, const char* const names[2], DM_LAYOUT_NODE** nodes,
                            int32_t capacity) {
  const DM_LAYOUT_FILE* layout = plateLayout();
  if (!o || !layout) return 0;
  int32_t count = 0;
  DM_LAYOUT_NODE* plates[2] = {};
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  level->x -= (kyScreen.widescreen ? kSsOnlineNameShiftWide : kSsOnlineNameShift) * level->posScaleX;
  for (int32_t p = 0; p < 2 && count < capacity; ++p) {
    plates[p] = dmLayoutCreate(layout, kSsOnlineNamePlateTrack + p, 0.0f);
    if (!plates[p]) continue;
    dmLayoutAdvance(plates[p], 0.0f);
    dmLayoutCollect(plates[p]);
    nodes[count++] = plates[p];
  }
  dmLayoutPopMatrix();
  for (int32_t p = 0; p < 2; ++p) {
    const DM_LAYOUT_ITEM* item = plates[p] ? plates[p]->item : nullptr;
    if (!item) continue;
    // 144 is half of 16 steps of 18, so a field of 16 glyphs is centred on the plate. Shorter
    // names start at its left end: glyph 0 at originX, glyph 15 at originX + 270.
    const float originX = (item->left + item->right) / 2.0f - 144.0f + item->x;
    const float originY = (item->top + item->bottom) / 2.0f - 12.0f + item->y;
    const char* name = names[p];
    const int32_t length = ssOnlineNameLength(name);
    for (int32_t k = 0; k < length && count < capacity; ++k) {
      DM_LAYOUT_LEVEL* g = dmLayoutPushMatrix();
      g->x += (kSsOnlineNameGlyphStep * static_cast<float>(k) + originX) * g->posScaleX;
      g->y += originY * g->posScaleY;
      DM_LAYOUT_NODE* glyph =
          dmLayoutCreate(layout, kSsOnlineNameGlyphTrack, static_cast<float>(static_cast<int8_t>(name[k])));
      if (glyph) {
        dmLayoutAdvance(glyph, 0.0f);
        dmLayoutCollect(glyph);
        nodes[count++] = glyph;
      }
      dmLayoutPopMatrix();
    }
  }
  return count;
}

void ssOnlineNameDraw(ss::COnlineName* o, uint32_t key, const char* name0, const char* name1) {
  if (!o || !plateLayout()) return;
  const int32_t mode = dmLayoutCommandMode;
  const uint32_t keyBefore = dmLayoutCommandKey;
  QX_TEXLIST* const texList = dmLayoutTexList;
  DM_LAYOUT_LEVEL* base = dmLayoutCurrentLevel();
  const DM_LAYOUT_LEVEL baseBefore = *base;
  *base = DM_LAYOUT_LEVEL{0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0u, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
  dmLayoutTexList = o->loader.texList && aoTexListIsLoaded(&o->loader) ? o->loader.texList : nullptr;
  dmLayoutPushMatrix();
  dmLayoutDrawCount = 0;
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = key;
  kyDrawPushCall(key, dmLayoutSetOrthoCb, nullptr, 0);
  dmLayoutMulColour(0xFFFFFF00u | (o->alpha & 0xFFu));
  const char* const names[2] = {name0, name1};
  DM_LAYOUT_NODE* nodes[kPlateNodes] = {};
  const int32_t count = ssOnlineNameCollect(o, names, nodes, kPlateNodes);
  dmLayoutSubmit();
  dmLayoutPopMatrix();
  // The nodes belong to this draw and go only after the submit, which still needs what was
  // collected from them.
  for (int32_t i = 0; i < count; ++i) dmLayoutDestroy(nodes[i]);
  dmLayoutDrawCount = 0;
  dmLayoutCommandMode = mode;
  dmLayoutCommandKey = keyBefore;
  dmLayoutTexList = texList;
  *base = baseBefore;
}
