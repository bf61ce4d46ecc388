/*
 * Loads the clips that menus share, one archive of pictures and one of texts per language, and
 * plays them through a set of widgets made on first request. Widgets keep clip numbers and look
 * the clips up at each use, so they may exist before the archives have loaded. Once both archives
 * have settled, a small program updates the widgets each frame and then collects their clips into
 * the preload clip list. Release runs the other way: program, widgets, then the archives step by
 * step.
 */
#include "ui/dmMenuCommon.h"

#include <cmath>
#include <new>
#include <utility>

#include "framework/kyInput.h"
#include "framework/kyMalloc.h"
#include "shell/gsSysSettings.h"
#include "ui/dmClipHolder.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

namespace {

// The float machine epsilon: clip times no further apart than this count as equal.
constexpr float kArrivedEpsilon = 1.1920929e-7f;
constexpr float kPanelShift = 20.0f;
// Added to a glyph's frame when the input is a keyboard, so frame 2 becomes frame 10.
constexpr int kKeyboardGlyphOffset = 8;

const char* const kTextArchives[6] = {
    "DEMO/MENU_CMN/D_MENU_CMN_JP.KYB", "DEMO/MENU_CMN/D_MENU_CMN_US.KYB", "DEMO/MENU_CMN/D_MENU_CMN_FR.KYB",
    "DEMO/MENU_CMN/D_MENU_CMN_IT.KYB", "DEMO/MENU_CMN/D_MENU_CMN_GE.KYB", "DEMO/MENU_CMN/D_MENU_CMN_SP.KYB",
};

// Widgets and the resource owner come from the framework heap.
template <class T, class... A>
T* heapNew(A&&... args) {
  // A failed allocation comes back as null without running the constructor, so whatever is built
  // on this can be null too.
  void* p = kyNew(sizeof(T));
  return p ? new (p) T(std::forward<A>(args)...) : nullptr;
}
template <class T>
void heapDelete(T*& p) {
  // The memory is from kyNew, so the destructor is called by hand before kyDelete. Clearing the
  // pointer makes a second call harmless and lets the getters build a new object later.
  if (!p) return;
  p->~T();
  kyDelete(p);
  p = nullptr;
}

// The resources point at the two holders inside the same object, so a KitOwner must stay where it
// was made: a copy's res would still name the first one's holders.
struct KitOwner {
  dmClipHolderN<kDmMenuKitClips> pictures;
  dmClipHolderN<kDmMenuKitClips> texts;
  dmMenuKitRes res{&pictures, &texts};
};

void dmMenuKitStep();

// The kit program: one state that updates and collects the widgets each frame.
class dmMenuKitProgram final : public dmStateProgram<dmMenuKitProgram> {
 public:
  dmMenuKitProgram() { state.Set(&dmMenuKitProgram::Step); }

 private:
  void Step() { dmMenuKitStep(); }
};

// Null means the kit holds no resources, which is what dmMenuKitIsReleased reports.
KitOwner* gOwner = nullptr;
dmMenuKitProgram* gMenuKitProgram = nullptr;

// The widgets, null until their getter is first called. The cursor and the pager keep plain
// pointers to some of the others, so all are deleted together in dmMenuKitWidgetsDelete.
dmMenuCursor* gCursor = nullptr;
dmMenuPanelStack* gPanels = nullptr;
dmMenuFrame* gFrame = nullptr;
dmMenuCounter* gCounter = nullptr;
dmMenuGlyph* gPrompt = nullptr;
dmMenuGlyph* gArrow1 = nullptr;
dmMenuGlyph* gArrow2 = nullptr;
dmMenuGlyph* gMark = nullptr;
dmMenuGlyph* gScroll = nullptr;
dmMenuGlyph* gTag = nullptr;
dmMenuPager* gPager = nullptr;

// Clip n of holder 1 (pictures) or 2 (texts); null while the kit has no
// resources.
DM_LAYOUT_CLIP* pictureClip(int n) {
  return gOwner ? gOwner->pictures.Clip(n) : nullptr;
}
DM_LAYOUT_CLIP* textClip(int n) {
  return gOwner ? gOwner->texts.Clip(n) : nullptr;
}

bool usableClip(const DM_LAYOUT_CLIP* clip) {
  return clip && dmClipActive(clip);
}

// Drops a clip's instance and rewinds it (a pair being replaced or stopped).
void rewind(DM_LAYOUT_CLIP* clip) {
  if (!clip) return;
  if (clip->instance) {
    dmLayoutDestroy(clip->instance);
    clip->instance = nullptr;
  }
  clip->time = 0;
}

// A clip that is missing or not active counts as done, so a menu waiting for an animation is not
// held up by an archive that failed to load.
bool clipDone(const DM_LAYOUT_CLIP* clip) {
  return !usableClip(clip) || dmLayoutIsDone(clip->instance);
}

// Seeks a clip dt frames on from its time, sets the given nodes to value and
// evaluates it with its texture list: how widgets with glyphs, labels and
// digits pick their frames.
void seekWithNodes(DM_LAYOUT_CLIP* clip, float dt, const uint32_t* nodes, const float* values, int count) {
  if (!usableClip(clip)) return;
  dmClipAdvance(clip, 0);
  // The step is scaled by the layout speed: with dt 1 and speed 0.5 the time moves by half a
  // frame. With dt 0 the time stays and the clip is only evaluated again with the new node values.
  dmClipSetTime(clip, dmLayoutSpeed * dt + clip->time);
  for (int i = 0; i < count; ++i) dmClipSetNodeTime(clip, nodes[i], values[i]);
  dmClipEnsure(clip);
  // The texture list is a global of the layout player, so it has to name this clip's list before
  // the evaluation below.
  dmLayoutTexList = clip->texList;
  if (clip->instance) dmLayoutEval(clip->instance);
}

}  // namespace

const char* dmMenuKitTextArchive(int language) {
  // A language outside 0 to 5 falls back to entry 1.
  return kTextArchives[(language >= 0 && language < 6) ? language : 1];
}

// --- resources --------------------------------------------------------------------

dmMenuKitRes* dmMenuKitResGet() {
  if (!gOwner) gOwner = heapNew<KitOwner>();
  return gOwner ? &gOwner->res : nullptr;
}

namespace {
// Each call takes both archives one load step further, so it has to be repeated until the kit is
// ready. The program is made in the call that finds both settled, and the pointer test keeps it to
// one.
void dmMenuKitCreate() {
  dmMenuKitRes* res = dmMenuKitResGet();
  if (!res) return;
  res->pictures->LoadStep(kDmMenuKitArchive);
  res->texts->LoadStep(dmMenuKitTextArchive(gsLanguage));
  if (!gMenuKitProgram && dmMenuKitIsReady()) gMenuKitProgram = new (kDmMenuKitTaskPriority) dmMenuKitProgram();
}
}  // namespace

int dmMenuKitIsReady() {
  // A holder that gave up (it said why) counts as settled: the screens that
  // wait for the kit run on without those pictures.
  const auto settled = [](const dmClipHolder& h) { return h.IsReady() || h.Failed(); };
  return gOwner && settled(gOwner->pictures) && settled(gOwner->texts) ? 1 : 0;
}

// The program goes first, so that no step runs on deleted widgets. The holders release in steps,
// and the owner is freed only by a call that already finds both released: keep calling until
// dmMenuKitIsReleased.
void dmMenuKitRelease() {
  delete gMenuKitProgram;
  gMenuKitProgram = nullptr;
  dmMenuKitWidgetsDelete();
  if (!gOwner) return;
  if (gOwner->pictures.IsReleased() && gOwner->texts.IsReleased()) {
    heapDelete(gOwner);
    return;
  }
  gOwner->pictures.ReleaseStep();
  gOwner->texts.ReleaseStep();
}

int dmMenuKitIsReleased() {
  return gOwner ? 0 : 1;
}

void dmMenuKitPreloadOps(DM_PRELOAD_KIND* kind) {
  *kind = DM_PRELOAD_KIND{dmMenuKitCreate, dmMenuKitIsReady, dmMenuKitRelease, dmMenuKitIsReleased};
}

namespace {

// The widgets the kit program drives, in the order it updates and collects
// them (the cursor is driven by its menu).
template <class Fn>
void eachWidget(Fn&& fn) {
  // The pointers have different types, so fn must be generic, and it must expect null for widgets
  // not yet requested. The pager comes after the prompt because its update asks whether the prompt
  // is done, and so sees this frame's state.
  fn(gPanels);
  fn(gFrame);
  fn(gScroll);
  fn(gArrow1);
  fn(gArrow2);
  fn(gMark);
  fn(gPrompt);
  fn(gPager);
  fn(gCounter);
  fn(gTag);
}

// Glyphs and the counter advance one frame a step; the others step by
// themselves.
void updateWidget(dmMenuGlyph* w) { w->Update(1); }
// For glyphs and the counter these plain overloads win over the template below, which calls Update
// without a frame count.
void updateWidget(dmMenuCounter* w) { w->Update(1); }
template <class T>
void updateWidget(T* w) {
  w->Update();
}

}  // namespace

void dmMenuKitUpdate() {
  eachWidget([](auto* w) {
    if (w) updateWidget(w);
  });
}

namespace {
void dmMenuKitCollect(DM_CLIP_LIST* list) {
  if (!list) return;
  eachWidget([list](auto* w) {
    if (w) w->Collect(list);
  });
}

// Updating comes before collecting, so the clips enter the list in the state of this frame.
void dmMenuKitStep() {
  if (!dmMenuKitIsReady()) return;
  dmMenuKitUpdate();
  dmMenuKitCollect(dmPreloadClipList());
}
}  // namespace

// --- glyph widgets ------------------------------------------------------------------

dmMenuGlyph::dmMenuGlyph(DM_MENU_GLYPH_KIND kind, int clip0, int clip1, int clip2)
    : kind_(kind), clip_{clip0, clip1, clip2} {
  // Scroll and tag have no glyph type; their field holds 1.
  if (kind == kDmGlyphScroll || kind == kDmGlyphTag) glyphType = 1;
}

// One clip number serves both holders: a pair is the picture and the text clip of the same number.
// Pair -1, meaning nothing is playing, gives null.
DM_LAYOUT_CLIP* dmMenuGlyph::Picture(int pair) const {
  return (pair >= 0 && pair < 3) ? pictureClip(clip_[pair]) : nullptr;
}

DM_LAYOUT_CLIP* dmMenuGlyph::Text(int pair) const {
  return (pair >= 0 && pair < 3) ? textClip(clip_[pair]) : nullptr;
}

// The frame that the picture's glyph nodes show, before the keyboard offset. Several types can
// share a glyph: the mark's types 2 to 7 all give 2 and differ only in their label.
int dmMenuGlyph::GlyphValue() const {
  const int t = glyphType;
  switch (kind_) {
    case kDmGlyphPrompt:
      return (t == 0 || t == 1) ? 2 : (t == 2 || t == 3) ? 3 : 0;
    case kDmGlyphArrow1:
      if (t >= 3 && t <= 5) return 4;
      if (t >= 6 && t <= 8) return 2;
      if (t == 9) return 3;
      // Types 0 to 2, and -1, follow the button layout: frame 0 when it is set, otherwise 1.
      return gsButtonLayout ? 0 : 1;
    case kDmGlyphArrow2:
      if (t == 2) return 2;
      if (t == 3 || t == 5) return 6;
      if (t == 0 || t == 1 || t == 4) return 3;
      return 0;
    case kDmGlyphMark:
      return t == 0 ? 6 : (t >= 2 && t <= 7) ? 2 : 0;
    case kDmGlyphScroll:
      return gsButtonLayout ? 1 : 0;
    case kDmGlyphTag:
      return 3;
  }
  return 0;
}

int dmMenuGlyph::LabelValue() const {
  switch (kind_) {
    case kDmGlyphArrow2:
      // Arrow 2's types 3, 4 and 5 share label 4, though the picture of type 4 uses glyph 3 and
      // that of the other two glyph 6.
      return (glyphType == 3 || glyphType == 5) ? 4 : glyphType;
    case kDmGlyphScroll:
    case kDmGlyphTag:
      return -1;
    default:
      return glyphType;
  }
}

namespace {

// The node numbers inside a widget's clips whose time is set to pick a glyph or a label.
struct GlyphNodes {
  uint32_t picture[2];
  int pictureCount;
  uint32_t label;  // 0: none
};

// The prompt and the mark have two glyph nodes, which receive the same value. For the others the
// second entry is a filler that the count of 1 keeps from being used.
GlyphNodes glyphNodes(DM_MENU_GLYPH_KIND kind) {
  switch (kind) {
    case kDmGlyphPrompt: return {{39, 40}, 2, 24};
    case kDmGlyphArrow1: return {{22, 0}, 1, 14};
    case kDmGlyphArrow2: return {{20, 0}, 1, 15};
    case kDmGlyphMark: return {{39, 40}, 2, 23};
    case kDmGlyphScroll: return {{18, 0}, 1, 0};
    case kDmGlyphTag: return {{24, 0}, 1, 0};
  }
  return {{0, 0}, 0, 0};
}

}  // namespace

// The input device is asked at every evaluation, so a change of device shows at the next update
// without replaying the clip.
int dmMenuGlyph::PictureValue() const {
  return GlyphValue() + (kyInputIsKeyboard() ? kKeyboardGlyphOffset : 0);
}

void dmMenuGlyph::UpdatePicture(float dt) {
  const GlyphNodes n = glyphNodes(kind_);
  const float value = float(PictureValue());
  const float values[2] = {value, value};
  seekWithNodes(Picture(pair_), dt, n.picture, values, n.pictureCount);
}

void dmMenuGlyph::UpdateText(float dt) {
  DM_LAYOUT_CLIP* text = Text(pair_);
  const GlyphNodes n = glyphNodes(kind_);
  // Scroll and tag have no label node, so their text clip simply runs on.
  if (n.label == 0) {
    if (usableClip(text)) dmClipAdvance(text, dt);
    return;
  }
  const float value = float(LabelValue());
  seekWithNodes(text, dt, &n.label, &value, 1);
}

// Without a type the label frame would be -1. The mark is not listed because Update has already
// returned for it.
bool dmMenuGlyph::SkipText() const {
  if (pair_ == -1) return true;
  return (kind_ == kDmGlyphPrompt || kind_ == kDmGlyphArrow1 || kind_ == kDmGlyphArrow2) && glyphType == -1;
}

void dmMenuGlyph::Update(float dt) {
  if (pair_ == -1) return;
  // The prompt and the mark show nothing without a glyph type.
  if ((kind_ == kDmGlyphPrompt || kind_ == kDmGlyphMark) && glyphType == -1) return;
  // Without a type, arrow 1 moves neither picture nor text, while arrow 2 still moves its picture,
  // with glyph value 0.
  if (!(kind_ == kDmGlyphArrow1 && glyphType == -1)) UpdatePicture(dt);
  if (!SkipText()) UpdateText(dt);
}

// Switches to another pair, dropping the old pair's instances first so that one pair at a time is
// alive. Set glyphType before calling: the Update(0) below evaluates the first frame with it.
void dmMenuGlyph::Play(int pair) {
  if (pair_ != -1) {
    rewind(Picture(pair_));
    rewind(Text(pair_));
  }
  pair_ = pair;
  // The new pair starts from time 0 (also when it was the current one).
  if (DM_LAYOUT_CLIP* c = Picture(pair_)) c->time = 0;
  if (DM_LAYOUT_CLIP* c = Text(pair_)) c->time = 0;
  Update(0);
  shown_ = 1;
}

int dmMenuGlyph::IsDone() {
  return pair_ == -1 || (clipDone(Picture(pair_)) && clipDone(Text(pair_))) ? 1 : 0;
}

// True only when pair 0 or 2 has run to its end. While it is still playing this is 0, and pair 1,
// which callers use to take a widget away, does not count even when finished.
int dmMenuGlyph::IsIn() {
  return (pair_ == 0 || pair_ == 2) && IsDone() ? 1 : 0;
}

void dmMenuGlyph::StopPair() {
  if (pair_ == -1) return;
  rewind(Picture(pair_));
  rewind(Text(pair_));
  pair_ = -1;
}

void dmMenuGlyph::Collect(DM_CLIP_LIST* list) {
  if (pair_ == -1) return;
  // Evaluates again without moving the time, so a glyph type changed since the last update is
  // already in the frame collected.
  Update(0);
  if (DM_LAYOUT_CLIP* c = Picture(pair_)) dmClipListAdd(list, c);
  if (DM_LAYOUT_CLIP* c = Text(pair_)) dmClipListAdd(list, c);
}

// --- frame --------------------------------------------------------------------------

void dmMenuFrame::MoveTo(float a, float b) {
  target_[0] = a;
  target_[1] = b;
  for (int i = 0; i < 2; ++i) {
    const DM_LAYOUT_CLIP* c = pictureClip(i);
    const float time = c ? c->time : 0.0f;
    // The distance is covered in about ten frames at layout speed 1: from time 0 to 30 the speed
    // is 3 per frame. Both clips therefore arrive together, however far each has to go.
    speed_[i] = std::fabs(target_[i] - time) / 10.0f;
  }
  shown_ = 1;
}

int dmMenuFrame::IsArrived() {
  // Without its pictures (archive missing) the frame has nothing to move.
  if (!usableClip(pictureClip(0)) || !usableClip(pictureClip(1))) return 1;
  for (int i = 0; i < 2; ++i) {
    const DM_LAYOUT_CLIP* c = pictureClip(i);
    const float time = c ? c->time : 0.0f;
    if (std::fabs(time - target_[i]) > kArrivedEpsilon) return 0;
  }
  return 1;
}

void dmMenuFrame::Update() {
  DM_LAYOUT_CLIP* c[2] = {pictureClip(0), pictureClip(1)};
  if (!usableClip(c[0]) || !usableClip(c[1])) return;
  for (int i = 0; i < 2; ++i) {
    const float left = std::fabs(target_[i] - c[i]->time);
    if (left <= kArrivedEpsilon) continue;
    // The last step lands on the target.
    float step = speed_[i];
    // The step is multiplied by the layout speed later, so the rest is divided by it here: with 1
    // left, speed 3 and layout speed 0.5, 1 is below 1.5 and the step becomes 2, which moves the
    // clip by 1. A layout speed of 0 fails the test, so nothing is divided by zero.
    if (left < speed_[i] * dmLayoutSpeed) step = left / dmLayoutSpeed;
    dmClipAdvance(c[i], target_[i] > c[i]->time ? step : -step);
  }
  // Both clips at rest at time 0 is the closed frame, and it is no longer collected. The cursor
  // closes it this way, with MoveTo(0, 0).
  if (IsArrived() && std::fabs(c[0]->time) <= kArrivedEpsilon && std::fabs(c[1]->time) <= kArrivedEpsilon) shown_ = 0;
}

void dmMenuFrame::Collect(DM_CLIP_LIST* list) {
  DM_LAYOUT_CLIP* c[2] = {pictureClip(0), pictureClip(1)};
  if (!usableClip(c[0]) || !usableClip(c[1]) || !shown_) return;
  dmClipListAdd(list, c[0]);
  dmClipListAdd(list, c[1]);
}

// --- panels -------------------------------------------------------------------------

dmMenuPanel::dmMenuPanel() {
  for (DM_CLIP_SET& s : sets) dmClipSetInit(&s);
}

// Switches the panel to one of its four clip sets and plays it from time 0. Any other number is
// ignored and leaves the current set running.
void dmMenuPanel::Start(int s) {
  if (s < 0 || s > 3) return;
  // A panel pushed back (or brought forward) again once its animation has
  // finished moves a further step along.
  if (s == kDmPanelBack && current == kDmPanelBack && IsDone()) xOffset += kPanelShift;
  // The first push back or forward only plays the animation; repeats shift the panel by 20. When
  // four panels are pushed, each after the last has settled, the bottom one ends at offset 40, and
  // popping them takes the same 40 off again.
  if (s == kDmPanelForward && current == kDmPanelForward && IsDone()) xOffset -= kPanelShift;
  if (current != -1) {
    // The instances of the set being left are destroyed, since from here on only the current set
    // is stepped and collected.
    for (DM_LAYOUT_CLIP* c : sets[current].clip) {
      if (c && c->instance) {
        dmLayoutDestroy(c->instance);
        c->instance = nullptr;
      }
    }
  }
  current = s;
  for (DM_LAYOUT_CLIP* c : sets[s].clip) {
    if (c) dmClipSetTime(c, 0);
  }
  // Evaluates the new set at once, with its offset, so it can be collected before the next step.
  Step(0);
}

void dmMenuPanel::Step(float dt) {
  if (current == -1) return;
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  // The offset is in the panel's own units, so it is multiplied by the scale of the level it sits
  // in. When no level could be pushed the panel plays without the offset, and there is nothing to
  // pop.
  if (level) level->x += xOffset * level->posScaleX;
  dmClipSetAdvance(&sets[current], dt);
  if (level) dmLayoutPopMatrix();
}

int dmMenuPanel::IsDone() const {
  return current == -1 || dmClipTrioDone(&sets[current]) ? 1 : 0;
}

// Puts a panel on top: those below play their back animation and the new one enters. The stack
// keeps only the pointer, so the panel must outlive its stay here.
void dmMenuPanelStack::Push(dmMenuPanel* panel) {
  // Owners push at most four panels: a fifth has no room and is ignored.
  if (!panel || count_ >= kDmMenuPanelMax) return;
  mode_ = 0;
  for (int i = count_ - 1; i >= 0; --i) panels_[i]->Start(kDmPanelBack);
  panel->Start(kDmPanelEnter);
  panels_[count_++] = panel;
}

void dmMenuPanelStack::Pop() {
  // The top panel only begins to leave here. It stays in the stack, and in Count, until Update
  // finds its animation done, so its last frames are still stepped and collected.
  mode_ = 1;
  if (count_ == 0) return;
  panels_[count_ - 1]->Start(kDmPanelLeave);
  for (int i = count_ - 2; i >= 0; --i) panels_[i]->Start(kDmPanelForward);
}

void dmMenuPanelStack::CloseAll() {
  // Every panel leaves at once. Update removes a panel only in mode 1, so these stay counted after
  // their animation.
  mode_ = 2;
  for (int i = count_ - 1; i >= 0; --i) panels_[i]->Start(kDmPanelLeave);
}

// An empty stack is idle, and so is one whose panels have all finished their current animation.
int dmMenuPanelStack::IsIdle() {
  for (int i = 0; i < count_; ++i) {
    if (!panels_[i]->IsDone()) return 0;
  }
  return 1;
}

void dmMenuPanelStack::Update() {
  for (int i = count_ - 1; i >= 0; --i) panels_[i]->Step(1);
  // The panels have just been stepped, so a leave that ends in this frame is seen at once. The
  // pointer is dropped, not deleted, and mode -1 keeps the next panel from being removed as well.
  // After a Pop on an empty stack this only resets the mode.
  if (mode_ == 1 && (count_ == 0 || panels_[count_ - 1]->IsDone())) {
    if (count_ > 0) panels_[--count_] = nullptr;
    mode_ = -1;
  }
}

void dmMenuPanelStack::Collect(DM_CLIP_LIST* list) {
  for (int i = 0; i < count_; ++i) {
    dmMenuPanel* p = panels_[i];
    if (p->current != -1) dmClipSetCollect(list, &p->sets[p->current]);
  }
}

// --- counter ------------------------------------------------------------------------

namespace {
// The clip of pair 0; pairs 1 and 2 follow as clips 12 and 13, in both holders.
constexpr int kCounterClip = 11;
}

// Both numbers are read from the members at each update, so a change to them shows without playing
// the pair again.
void dmMenuCounter::Play(int pair) {
  StopPair();
  pair_ = pair;
  if (DM_LAYOUT_CLIP* c = pictureClip(kCounterClip + pair_)) c->time = 0;
  if (DM_LAYOUT_CLIP* c = textClip(kCounterClip + pair_)) c->time = 0;
  Update(0);
  shown_ = 1;
}

void dmMenuCounter::StopPair() {
  if (pair_ == -1) return;
  rewind(pictureClip(kCounterClip + pair_));
  rewind(textClip(kCounterClip + pair_));
  pair_ = -1;
}

void dmMenuCounter::Update(float dt) {
  if (pair_ == -1) return;
  static constexpr uint32_t kNodes[4] = {28, 29, 30, 31};
  // Each number is split into tens and units, one node per digit: 7 and 42 give the frames 0, 7, 4
  // and 2. There is room for two digits, so the numbers have to stay within 0 to 99.
  const float digits[4] = {float(first_ / 10), float(first_ % 10), float(second_ / 10), float(second_ % 10)};
  seekWithNodes(pictureClip(kCounterClip + pair_), dt, kNodes, digits, 4);
  DM_LAYOUT_CLIP* text = textClip(kCounterClip + pair_);
  if (usableClip(text)) dmClipAdvance(text, 1);
}

int dmMenuCounter::IsDone() {
  if (pair_ == -1) return 1;
  const DM_LAYOUT_CLIP* text = textClip(kCounterClip + pair_);
  return clipDone(pictureClip(kCounterClip + pair_)) && (!usableClip(text) || dmLayoutTreeIsDone(text->instance)) ? 1 : 0;
}

void dmMenuCounter::Collect(DM_CLIP_LIST* list) {
  if (pair_ == -1) return;
  if (DM_LAYOUT_CLIP* c = pictureClip(kCounterClip + pair_)) dmClipListAdd(list, c);
  if (DM_LAYOUT_CLIP* c = textClip(kCounterClip + pair_)) dmClipListAdd(list, c);
}

// --- pager --------------------------------------------------------------------------

dmMenuPager::dmMenuPager() : mark(dmMenuMarkGet()), prompt(dmMenuPromptGet()) {
  // The pager drives the shared mark and prompt and does not own them. Type -1 keeps both from
  // showing anything until SetMode and SetStyle choose one.
  if (mark) mark->glyphType = -1;
  if (prompt) prompt->glyphType = -1;
}

void dmMenuPager::Play0() {
  mark->Play0();
  prompt->Play0();
}
void dmMenuPager::Play1() {
  mark->Play1();
  prompt->Play1();
}
void dmMenuPager::Play2() {
  mark->Play2();
  prompt->Play2();
}
int dmMenuPager::CurrentPair() {
  return prompt->CurrentPair();
}
int dmMenuPager::IsDone() {
  // Done needs both widgets, while IsIn below is content with either: with the mark off and the
  // prompt settled, the pager still counts as in.
  return mark->IsDone() && prompt->IsDone() ? 1 : 0;
}
int dmMenuPager::IsIn() {
  return mark->IsIn() || prompt->IsIn() ? 1 : 0;
}
void dmMenuPager::StopPair() {
  mark->StopPair();
  prompt->StopPair();
}
void dmMenuPager::SetShown(int value) {
  mark->SetShown(value);
  prompt->SetShown(value);
}
void dmMenuPager::Collect(DM_CLIP_LIST* list) {
  mark->Collect(list);
  prompt->Collect(list);
}

void dmMenuPager::SetMode(int mode) {
  const int old = mode_;
  mode_ = mode;
  // Modes 0 to 4 become the mark's types 3 to 7: the same glyph with five different labels.
  if (mode >= 0 && mode <= 4) mark->glyphType = 3 + mode;
  if (prompt->IsIn()) {
    // Only a change between no mode and some mode plays the mark. Going from mode 1 to mode 3 just
    // swaps the label of the clip already showing.
    if (mode == -1 && old != -1) {
      mark->Play1();
    } else if (old == -1 && mode != -1) {
      mark->Play0();
    }
  } else if (mode == -1) {
    mark->glyphType = -1;
  }
}

// Styles 0 and 1 select prompt types 2 and 3, which share glyph 3 and differ in the label. Numbers
// other than these and -1 change nothing.
void dmMenuPager::SetStyle(int style) {
  if (style == -1) prompt->glyphType = -1;
  if (style == 0) prompt->glyphType = 2;
  if (style == 1) prompt->glyphType = 3;
}

void dmMenuPager::Update() {
  // Without a mode the mark loses its type once the prompt's clips have finished, and from then on
  // its own Update returns early.
  if (mode_ == -1 && prompt->IsDone()) mark->glyphType = -1;
}

// --- cursor -------------------------------------------------------------------------

dmMenuCursor::dmMenuCursor()
    : frame(dmMenuFrameGet()),
      panels(dmMenuPanelStackGet()),
      scroll(dmMenuScrollGet()),
      arrow2(dmMenuArrow2Get()),
      arrow1(dmMenuArrow1Get()) {
  // The arrows are shared widgets too: they start without a type until Show gives them one.
  if (arrow2) arrow2->glyphType = -1;
  if (arrow1) arrow1->glyphType = -1;
}

void dmMenuCursor::Show(float a, float b, int withScroll, int arrow2Type, int arrow1Type) {
  frame->MoveTo(a, b);
  // A scroll widget already settled is left alone, so moving from item to item does not replay its
  // entrance. The arrows, in contrast, start again whenever a type is given.
  if (withScroll && !scroll->IsIn()) scroll->Play0();
  if (arrow2Type != -1) {
    // The type has to be set before Play0, which evaluates the first frame with it.
    arrow2->glyphType = arrow2Type;
    arrow2->Play0();
  } else if (arrow2->IsIn()) {
    arrow2->Play1();
  }
  if (arrow1Type != -1) {
    // Type 9 shows arrow 1 without a glyph.
    arrow1->glyphType = arrow1Type == 9 ? -1 : arrow1Type;
    arrow1->Play0();
  } else if (arrow1->IsIn()) {
    arrow1->Play1();
  }
}

void dmMenuCursor::PushAndShow(dmMenuPanel* panel, float a, float b, int withScroll, int arrow2Type,
                               int arrow1Type) {
  panels->Push(panel);
  Show(a, b, withScroll, arrow2Type, arrow1Type);
}

void dmMenuCursor::Close() {
  // The count is taken before Pop: 1 means the last panel is closing, so the frame and the scroll
  // widget go away with it. With more panels open both stay for the panel beneath.
  if (panels->Count() == 1) {
    frame->MoveTo(0, 0);
    scroll->Play1();
  }
  HideArrows();
  panels->Pop();
}

void dmMenuCursor::HideArrows() {
  // An arrow is sent out only when it has fully come in; one that is hidden or still moving is
  // left as it is.
  if (arrow2->IsIn()) arrow2->Play1();
  if (arrow1->IsIn()) arrow1->Play1();
}

// The menu may take its next step when everything has come to rest. Widgets with no pair playing
// count as done, so unused arrows do not hold this back.
int dmMenuCursor::IsIdle() {
  return frame->IsArrived() && panels->IsIdle() && scroll->IsDone() && arrow2->IsDone() && arrow1->IsDone() ? 1
                                                                                                              : 0;
}

// --- the singletons -------------------------------------------------------------------

// Every getter makes sure the resources exist, so the widget's clips are
// there to bind once the archives have loaded.
namespace {
// The arguments matter only in the call that creates the widget. If the allocation fails the
// global stays null, and the next call tries again.
template <class T, class... A>
T* getOrMake(T*& global, A&&... args) {
  if (!global) {
    dmMenuKitResGet();
    global = heapNew<T>(std::forward<A>(args)...);
  }
  return global;
}
}  // namespace

// Making the cursor also makes the frame, panel stack, scroll and arrows, because its constructor
// asks their getters.
dmMenuCursor* dmMenuCursorGet() { return getOrMake(gCursor); }
dmMenuPanelStack* dmMenuPanelStackGet() { return getOrMake(gPanels); }
dmMenuFrame* dmMenuFrameGet() { return getOrMake(gFrame); }
dmMenuCounter* dmMenuCounterGet() { return getOrMake(gCounter); }
// The three numbers are the clips of pairs 0, 1 and 2: playing the prompt's pair 1 runs clip 17 of
// both holders.
dmMenuGlyph* dmMenuPromptGet() { return getOrMake(gPrompt, kDmGlyphPrompt, 15, 17, 19); }
dmMenuGlyph* dmMenuArrow1Get() { return getOrMake(gArrow1, kDmGlyphArrow1, 8, 9, 10); }
dmMenuGlyph* dmMenuArrow2Get() { return getOrMake(gArrow2, kDmGlyphArrow2, 5, 6, 7); }
dmMenuGlyph* dmMenuMarkGet() { return getOrMake(gMark, kDmGlyphMark, 14, 16, 18); }
dmMenuGlyph* dmMenuScrollGet() { return getOrMake(gScroll, kDmGlyphScroll, 2, 3, 4); }
dmMenuGlyph* dmMenuTagGet() { return getOrMake(gTag, kDmGlyphTag, 23, 24, 25); }
dmMenuPager* dmMenuPagerGet() { return getOrMake(gPager); }

// Pointers obtained from the getters are dead after this, so menus must fetch them again. A getter
// called later builds a fresh widget, with no pair playing carried over from the old one.
void dmMenuKitWidgetsDelete() {
  heapDelete(gPanels);
  heapDelete(gFrame);
  heapDelete(gScroll);
  heapDelete(gArrow1);
  heapDelete(gArrow2);
  heapDelete(gMark);
  heapDelete(gPrompt);
  heapDelete(gPager);
  heapDelete(gTag);
  heapDelete(gCounter);
  heapDelete(gCursor);
}
