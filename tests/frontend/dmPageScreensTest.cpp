// The manual and the controls: which pages there are, turning (steps over
// unavailable pages, no wrap, nothing during a flip), the page numbers and
// the counter, the picture sets of the keyboard and the pad, and the
// controls' marks.
#include <gtest/gtest.h>

#include "shell/gsUser.h"
#include "tests/frontend/dmOptionsTestSupport.h"
#include "ui/dmMenuCommon.h"

namespace fetest {
namespace {

// The cast is unchecked and the pointer is read from the globals on each call, so call this once
// the screen has been opened.
dmManual* manual() {
  return static_cast<dmManual*>(dmManualGlobals()->program);
}
dmControls* controls() {
  return static_cast<dmControls*>(dmControlsGlobals()->program);
}

class Pages : public OptionsFrame {
 protected:
  // Builds the message for a failed wait. A negative page or set number is skipped because both
  // are used as indexes, and a page without a previous one would otherwise read outside its array.
  static std::string dump(dmPageScreen* s) {
    std::string out = "page " + std::to_string(s->page) + " prev " + std::to_string(s->previous);
    for (int p : {s->page, s->previous}) {
      if (p < 0) continue;
      DM_PAGE* pg = s->Page(p);
      out += " set " + std::to_string(pg->current);
      if (pg->current < 0) continue;
      for (DM_LAYOUT_CLIP* c : pg->sets[pg->current].clip)
        if (c) out += " clip(inst " + std::to_string(c->instance != nullptr) + " t " + std::to_string(c->time) + " idx " + std::to_string(c->index) + " fin " + std::to_string(dmClipFinished(c)) + ")";
    }
    // The last two digits of each record say whether its common and language clips have finished,
    // in that order. A null clip gives 0, so "10" means common done, language still running or
    // absent.
    for (DM_PAGE_NUMBER* r : {&s->newNumber, &s->oldNumber})
      out += " rec(" + std::to_string(r->shown) + "," + std::to_string(r->value) + "," + std::to_string(r->common && dmClipFinished(r->common)) + std::to_string(r->language && dmClipFinished(r->language)) + ")";
    return out;
  }
  // Turns one page with a fresh press and waits for the flip to finish.
  void turn(dmPageScreen* s, uint16_t button) {
    // The wait matters as much as the press: a press during a flip is dropped, so back-to-back
    // turns would lose pages. A failed assertion leaves only this helper, and the calling test
    // goes on.
    tap(button);
    ASSERT_TRUE(frameUntil([s] { return s->AllDone() == 1; })) << dump(s);
  }
};

TEST_F(Pages, TheManualsPagesFollowTheSpecialStagesAndTheRegion) {
  struct Case {
    int allSpecial, region;
    int32_t count;
    bool page6, page26;
  };
  // Indexes run from 0 to 26, which is 27 places. Page 24 is missing in each case, so 26 is the
  // largest count; without page 6 or page 26 it falls by one each, down to 24.
  for (const Case c : {Case{0, 1, 24, false, false}, Case{1, 1, 25, true, false}, Case{0, 0, 25, false, true},
                       Case{1, 0, 26, true, true}}) {
    gAllSpecial = c.allSpecial;
    gsRegion = c.region;
    EXPECT_EQ(dmManualPageCount(), c.count);
    EXPECT_EQ(dmManualPageAvailable(6), c.page6 ? 1 : 0);
    EXPECT_EQ(dmManualPageAvailable(26), c.page26 ? 1 : 0);
    EXPECT_EQ(dmManualPageAvailable(24), 0);
    EXPECT_EQ(dmManualFirstPage(), 0);
  }
  // With page 6 gone, the displayed number counts only the pages that exist. Index 5 is the sixth
  // page, and index 7 is the seventh because 0 to 5 come before it.
  gAllSpecial = 0;
  EXPECT_EQ(dmManualPageNumber(7), 7);
  EXPECT_EQ(dmManualPageNumber(5), 6);
}

TEST_F(Pages, TheManualTurnsOverMissingPagesAndStopsAtItsEnds) {
  ASSERT_TRUE(soundReady());
  dmManualOpen();
  ASSERT_TRUE(accepting(dmManualGlobals()));
  dmManual* m = manual();
  dmMenuCounter* counter = dmMenuCounterGet();
  EXPECT_EQ(counter->Second(), 24);  // pages 6, 24 and 26 are not there
  EXPECT_EQ(counter->First(), 1);
  EXPECT_EQ(m->page, 0);
  // The number record holds the page index, while the counter holds the position counted from 1.
  // Page 0 therefore gives value 0 here but 1 in the counter.
  EXPECT_EQ(m->newNumber.value, 0);
  EXPECT_EQ(m->oldNumber.shown, 0);
  EXPECT_EQ(m->pages[0].current, kDmPageEnterForward);
  // Left on page 0: nothing, no cue.
  hold(gsButtonLeft);
  EXPECT_EQ(m->page, 0);
  EXPECT_EQ(started("Cursol"), 0);
  for (int i = 0; i < 5; ++i) turn(m, gsButtonRight);
  EXPECT_EQ(m->page, 5);
  // Page 6 is skipped forward and back.
  turn(m, gsButtonRight);
  // The page index moves by two, yet the counter goes only from 6 to 7. Both pages play a set
  // during the flip, and the direction picks the pair: forward here, back on the return.
  EXPECT_EQ(m->page, 7);
  EXPECT_EQ(m->previous, 5);
  EXPECT_EQ(m->pages[7].current, kDmPageEnterForward);
  EXPECT_EQ(m->pages[5].current, kDmPageLeaveForward);
  EXPECT_EQ(m->newNumber.value, 7);
  EXPECT_EQ(m->oldNumber.value, 5);
  EXPECT_EQ(counter->First(), 7);
  EXPECT_FLOAT_EQ(node(m->newNumber.language, 13)->time, 7.0f);
  turn(m, gsButtonLeft);
  EXPECT_EQ(m->page, 5);
  EXPECT_EQ(m->pages[5].current, kDmPageEnterBack);
  EXPECT_EQ(m->pages[7].current, kDmPageLeaveBack);
  turn(m, gsButtonRight);
  ASSERT_EQ(m->page, 7);
  // On to page 23, then 25 (24 is never there) without a number.
  while (m->page < 23) turn(m, gsButtonRight);
  turn(m, gsButtonRight);
  EXPECT_EQ(m->page, 25);
  // Indexes 0 to 25 are 26 places, less the missing 6 and 24, so this is position 24 and equals
  // the counter's total.
  EXPECT_EQ(counter->First(), 24);
  EXPECT_EQ(m->newNumber.shown, 0);
  EXPECT_EQ(m->newNumber.value, -1);
  // The last page with region code 1: right does nothing.
  const int cues = started("Cursol");
  // The cue count is compared with the one taken just before, since the earlier turns have already
  // played theirs.
  hold(gsButtonRight);
  EXPECT_EQ(m->page, 25);
  EXPECT_EQ(started("Cursol"), cues);
  turn(m, gsButtonLeft);
  EXPECT_EQ(m->page, 23);
  EXPECT_EQ(m->newNumber.value, 23);
  EXPECT_FLOAT_EQ(node(m->newNumber.language, 13)->time, 23.0f);
  // Cancel reuses the leave-back set on the page that is showing, and the manual counts as closed
  // only some frames later.
  tap(gsButtonCancel);
  EXPECT_EQ(started("Cancel"), 1);
  EXPECT_EQ(m->pages[23].current, kDmPageLeaveBack);
  ASSERT_TRUE(frameUntil([] { return dmManualIsClosed() == 1; }));
  EXPECT_EQ(m->active, 0);
}

TEST_F(Pages, ATurnWhileThePageFlipsIsIgnored) {
  dmManualOpen();
  ASSERT_TRUE(accepting(dmManualGlobals()));
  tap(gsButtonRight);
  EXPECT_EQ(manual()->page, 1);
  // Guards the test itself: if the flip were already over, the next press would be a valid turn
  // and prove nothing.
  ASSERT_EQ(manual()->AllDone(), 0);
  tap(gsButtonRight);
  EXPECT_EQ(manual()->page, 1);
  ASSERT_TRUE(frameUntil([] { return manual()->AllDone() == 1; }));
  tap(gsButtonRight);
  // The ignored press is dropped, not queued. Had it been kept, this press would end on page 3.
  EXPECT_EQ(manual()->page, 2);
}

TEST_F(Pages, TheManualTakesTheKeyboardPicturesWhenPlayerOneIsOnTheKeyboard) {
  for (int keyboard : {1, 0}) {
    playerOneOn(keyboard);
    dmManualOpen();
    ASSERT_TRUE(accepting(dmManualGlobals()));
    EXPECT_EQ(manual()->keyboard, keyboard);
    EXPECT_STREQ(manual()->PicturePath(0), keyboard ? "DEMO/MANUAL/D_MANUAL_1.KYB" : "DEMO/MANUAL/D_MANUAL.KYB");
    EXPECT_STREQ(manual()->PicturePath(1),
                 keyboard ? "DEMO/MANUAL/D_MANUAL_US_1.KYB" : "DEMO/MANUAL/D_MANUAL_US.KYB");
    // The set stays until the pictures are released.
    playerOneOn(!keyboard);
    EXPECT_EQ(manual()->keyboard, keyboard);
    tap(gsButtonCancel);
    ASSERT_TRUE(frameUntil([] { return dmManualIsClosed() == 1; }));
    // The picture set is chosen again only after a release, so the second pass needs cancel, close
    // and release in this order before it can see the other device.
    ASSERT_TRUE(releaseKind(kDmKindManual));
  }
}

TEST_F(Pages, TheControlsPagesFollowThePlayersDevice) {
  struct Case {
    int keyboard;
    int commonBase, languageBase;
    uint32_t mark;
  };
  // The two clip ranges swap places with the device: the keyboard takes common clips from 8 and
  // language clips from 20, the pad the reverse. The marked node changes too, 28 against 27.
  for (const Case c : {Case{1, 8, 20, 28}, Case{0, 20, 8, 27}}) {
    playerOneOn(c.keyboard);
    dmControlsOpen();
    ASSERT_TRUE(accepting(dmControlsGlobals()));
    dmControls* s = controls();
    EXPECT_EQ(s->layout.markNode, int32_t(c.mark));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(s->pages[0].sets[k].clip[0], s->common.Clip(c.commonBase + k));
      EXPECT_EQ(s->pages[0].sets[k].clip[1], s->language.Clip(c.languageBase + k));
      // Page 1 takes the four common clips after those of page 0, so the keyboard uses 8 to 11 and
      // then 12 to 15.
      EXPECT_EQ(s->pages[1].sets[k].clip[0], s->common.Clip(4 + c.commonBase + k));
    }
    tap(gsButtonCancel);
    ASSERT_TRUE(frameUntil([] { return dmControlsIsClosed() == 1; }));
    ASSERT_TRUE(releaseKind(kDmKindControls));
  }
}

TEST_F(Pages, TheControlsMarksWaitForTheSpecialStagesAndStage28) {
  ASSERT_TRUE(soundReady());
  dmControlsOpen();
  ASSERT_TRUE(accepting(dmControlsGlobals()));
  dmControls* s = controls();
  EXPECT_EQ(dmMenuCounterGet()->Second(), 2);
  DM_LAYOUT_CLIP* common = s->pages[0].sets[s->pages[0].current].clip[0];
  DM_LAYOUT_CLIP* language = s->pages[0].sets[s->pages[0].current].clip[1];
  const uint32_t mark = uint32_t(s->layout.markNode);
  EXPECT_TRUE(hidden(common, 18));
  EXPECT_TRUE(hidden(language, 18));
  EXPECT_TRUE(hidden(language, mark));
  EXPECT_TRUE(hidden(language, 26));
  EXPECT_FLOAT_EQ(node(language, mark)->time, 0.0f);
  // All special stages cleared and stage 28 open.
  gAllSpecial = 1;
  gsSysRecord.save.player[0].progress |= 0xFFFFFFFFu;
  gsSysRecord.save.mainSaveEnable = 1;
  // Setting the progress bits is only a means. This checks that they really open stage 28, so a
  // bad record is not mistaken for a fault in the marks.
  ASSERT_EQ(gsUserIsStageOpen(28, gsMainPadIndex), 1) << "the fixture's record does not open stage 28";
  // The marks are worked out again while the screen is open, so one frame is enough and the clips
  // fetched earlier still apply.
  frame();
  EXPECT_FALSE(hidden(common, 18));
  EXPECT_FALSE(hidden(language, mark));
  EXPECT_FLOAT_EQ(node(language, mark)->time, 1.0f);
  // Two pages, no wrap.
  hold(gsButtonLeft);
  EXPECT_EQ(s->page, 0);
  EXPECT_EQ(started("Cursol"), 0);
  tap(gsButtonRight);
  ASSERT_TRUE(frameUntil([s] { return s->AllDone() == 1; }));
  EXPECT_EQ(s->page, 1);
  EXPECT_EQ(dmMenuCounterGet()->First(), 2);
  EXPECT_FLOAT_EQ(node(s->newNumber.language, 31)->time, 1.0f);
  hold(gsButtonRight);
  EXPECT_EQ(s->page, 1);
  // One cue in total, from the single turn that succeeded; the presses at both ends added none.
  EXPECT_EQ(started("Cursol"), 1);
  tap(gsButtonCancel);
  ASSERT_TRUE(frameUntil([] { return dmControlsIsClosed() == 1; }));
  EXPECT_EQ(s->common.Clip(8)->instance, nullptr);  // instances cleared at the close
}

}  // namespace
}  // namespace fetest
