// The menu common kit: the animated 2D widgets that the menus of the front
// end, the online screens and the ranking menus share. A selection frame
// that glides between positions, a stack of sliding menu panels, button
// glyph prompts and arrows, a scroll marker, a page mark, a tag and a
// two-number counter, all pieces of two layout archives played through
// layout clips: "DEMO/MENU_CMN/D_MENU_CMN.KYB" (the pictures) and a
// per-language archive (the texts).
//
// Each widget is a singleton made by its getter on first use. One program
// updates every widget that exists once a frame and hands their live clips
// to the shared clip-list program, which draws them with the rest of the
// screen. The kit is preloader kind 1 (dmMenuKitPreloadOps); its widgets do
// nothing visible until the archives are ready.
#pragma once
#include <cstdint>

#include "ui/dmLayoutClip.h"
#include "ui/dmMenuInput.h"

class dmClipHolder;
struct DM_PRELOAD_KIND;

inline constexpr const char* kDmMenuKitArchive = "DEMO/MENU_CMN/D_MENU_CMN.KYB";
constexpr int kDmMenuKitClips = 26;
constexpr uint16_t kDmMenuKitTaskPriority = 0xFFF0;
constexpr int kDmMenuPanelMax = 4;

// The per-language archive of the texts for a language 0 to 5 (Japanese,
// English, French, Italian, German, Spanish); any other language takes the
// English one.
const char* dmMenuKitTextArchive(int language);

// --- resources ------------------------------------------------------------------

// The two clip holders: 1 the pictures, 2 the texts of the language. Made
// with their owner on first use.
struct dmMenuKitRes {
  dmClipHolder* pictures;
  dmClipHolder* texts;
};
dmMenuKitRes* dmMenuKitResGet();

// Preloader kind 1. Ready once each holder is ready or gave up (Failed):
// a missing archive leaves the widgets without those pictures.
int dmMenuKitIsReady();
void dmMenuKitRelease();
int dmMenuKitIsReleased();
void dmMenuKitPreloadOps(DM_PRELOAD_KIND* kind);

// The kit program's work of one frame (only while the pictures are ready):
// every existing widget is updated, then collected into the clip list.
void dmMenuKitUpdate();

// --- glyph widgets ---------------------------------------------------------------

enum DM_MENU_GLYPH_KIND : int32_t {
  kDmGlyphPrompt,
  kDmGlyphArrow1,
  kDmGlyphArrow2,
  kDmGlyphMark,
  kDmGlyphScroll,  // no glyph type, no label
  kDmGlyphTag,     // no glyph type, no label
};

// A widget of three animation pairs: 0 plays it in, 1 out, 2 a third
// animation that leaves it in. Each pair is a picture clip (holder 1) and a
// text clip (the same clip number of holder 2).
class dmMenuGlyph {
 public:
  dmMenuGlyph(DM_MENU_GLYPH_KIND kind, int clip0, int clip1, int clip2);
  virtual ~dmMenuGlyph() = default;
  virtual void Play0() { Play(0); }
  virtual void Play1() { Play(1); }
  virtual void Play2() { Play(2); }
  virtual int CurrentPair() { return pair_; }
  virtual int IsDone();
  virtual int IsIn();
  virtual void StopPair();
  virtual void SetShown(int value) { shown_ = value; }
  virtual void Collect(DM_CLIP_LIST* list);

  void Play(int pair);
  // One frame (or dt frames) of the current pair, as the kit program does.
  void Update(float dt);

  int32_t glyphType = -1;  // -1: none

  DM_MENU_GLYPH_KIND Kind() const { return kind_; }
  int Shown() const { return shown_; }
  DM_LAYOUT_CLIP* Picture(int pair) const;
  DM_LAYOUT_CLIP* Text(int pair) const;
  // The value the picture's glyph node(s) get on a pad (keyboard: + 8), and
  // the label node's value; -1 where the widget has none.
  int GlyphValue() const;
  int LabelValue() const;
  // The value the picture's glyph node(s) get now: the glyph value, + 8
  // while player 1 plays on the keyboard (kyInputIsKeyboard).
  int PictureValue() const;

 private:
  void UpdatePicture(float dt);
  void UpdateText(float dt);
  bool SkipText() const;

  DM_MENU_GLYPH_KIND kind_;
  int32_t shown_ = 0;
  int32_t pair_ = -1;
  int clip_[3];
};

// --- frame ------------------------------------------------------------------------

// The selection frame: its shape is the time line of clips 0 and 1, and it
// is placed by seeking them. Moving takes 10 frames at layout speed 1.
// Without those clips (the kit's archive missing) it counts as arrived.
class dmMenuFrame {
 public:
  virtual ~dmMenuFrame() = default;
  virtual void MoveTo(float a, float b);
  virtual int IsArrived();
  virtual void SetShown(int value) { shown_ = value; }

  void Update();
  void Collect(DM_CLIP_LIST* list);
  int Shown() const { return shown_; }

 private:
  int32_t shown_ = 0;
  float target_[2] = {0, 0};
  float speed_[2] = {0, 0};
};

// --- panels ----------------------------------------------------------------------

enum DM_MENU_PANEL_SET : int32_t {
  kDmPanelEnter = 0,
  kDmPanelLeave = 1,
  kDmPanelBack = 2,     // pushed behind a new panel
  kDmPanelForward = 3,  // back in front after a pop
};

// Embedded in each menu screen that slides panels: four clip sets (enter,
// leave, back, forward) the menu binds to its own clips.
class dmMenuPanel {
 public:
  dmMenuPanel();
  virtual ~dmMenuPanel() = default;

  // Calls visit(set, index) for the four sets in order.
  template <typename F>
  void ForEachSet(F&& visit) {
    for (int i = 0; i < 4; ++i) visit(&sets[i], i);
  }
  // Starts set s (kDmPanel*); see the panel stack for the x offset.
  void Start(int s);
  void Step(float dt);
  int IsDone() const;  // the current set has finished (or there is none)

  DM_CLIP_SET sets[4];
  int32_t current = -1;
  float xOffset = 0;
};

// Up to four panels, numbered from the bottom.
class dmMenuPanelStack {
 public:
  virtual ~dmMenuPanelStack() = default;
  virtual void Push(dmMenuPanel* panel);
  virtual void Pop();
  virtual void CloseAll();
  virtual int Count() { return count_; }
  virtual int IsIdle();

  void Update();
  void Collect(DM_CLIP_LIST* list);
  int Mode() const { return mode_; }
  dmMenuPanel* Panel(int i) const { return panels_[i]; }

 private:
  dmMenuPanel* panels_[kDmMenuPanelMax] = {};
  int32_t count_ = 0;
  int32_t mode_ = -1;  // -1 idle, 0 pushing, 1 popping, 2 closing all
};

// --- counter ----------------------------------------------------------------------

// Two numbers of two digits each.
class dmMenuCounter {
 public:
  virtual ~dmMenuCounter() = default;
  virtual void Play0() { Play(0); }
  virtual void Play1() { Play(1); }
  virtual void SetFirst(int n) { first_ = n; }
  virtual void SetSecond(int n) { second_ = n; }
  virtual int IsDone();
  virtual void StopPair();
  virtual void SetShown(int value) { shown_ = value; }

  void Play(int pair);
  void Update(float dt);
  void Collect(DM_CLIP_LIST* list);
  int CurrentPair() const { return pair_; }
  int32_t First() const { return first_; }
  int32_t Second() const { return second_; }

 private:
  int32_t shown_ = 1;
  int32_t first_ = 1;
  int32_t second_ = 1;
  int32_t pair_ = -1;
};

// --- pager ------------------------------------------------------------------------

// The page mark and the prompt played together.
class dmMenuPager {
 public:
  dmMenuPager();
  virtual ~dmMenuPager() = default;
  virtual void Play0();
  virtual void Play1();
  virtual void Play2();
  virtual int CurrentPair();
  virtual int IsDone();
  virtual int IsIn();
  virtual void StopPair();
  virtual void SetShown(int value);
  virtual void Collect(DM_CLIP_LIST* list);

  // Modes 0 to 4 show page marks 3 to 7; -1 hides the mark.
  void SetMode(int mode);
  // -1 no prompt glyph, 0 glyph 2, 1 glyph 3; other values change nothing.
  void SetStyle(int style);
  void Update();
  int Mode() const { return mode_; }

  dmMenuGlyph* mark;
  dmMenuGlyph* prompt;

 private:
  int32_t mode_ = -1;
};

// --- cursor -----------------------------------------------------------------------

// The composite cursor: the frame, the panel stack, the scroll and both
// arrows. Arrow types: -1 plays the arrow out; arrow 1's type 9 plays it in
// without a glyph.
class dmMenuCursor {
 public:
  dmMenuCursor();
  virtual ~dmMenuCursor() = default;
  virtual void Show(float a, float b, int withScroll, int arrow2Type, int arrow1Type);
  virtual void PushAndShow(dmMenuPanel* panel, float a, float b, int withScroll, int arrow2Type, int arrow1Type);
  virtual void Close();
  virtual void HideArrows();
  virtual int IsIdle();

  dmMenuFrame* frame;
  dmMenuPanelStack* panels;
  dmMenuGlyph* scroll;
  dmMenuGlyph* arrow2;
  dmMenuGlyph* arrow1;
};

// --- the singletons ----------------------------------------------------------------

dmMenuCursor* dmMenuCursorGet();
dmMenuPanelStack* dmMenuPanelStackGet();
dmMenuFrame* dmMenuFrameGet();
dmMenuCounter* dmMenuCounterGet();
dmMenuGlyph* dmMenuPromptGet();
dmMenuGlyph* dmMenuArrow1Get();
dmMenuGlyph* dmMenuArrow2Get();
dmMenuGlyph* dmMenuMarkGet();
dmMenuGlyph* dmMenuScrollGet();
dmMenuGlyph* dmMenuTagGet();
dmMenuPager* dmMenuPagerGet();
// Deletes every widget singleton (the kit's release does it first).
void dmMenuKitWidgetsDelete();
