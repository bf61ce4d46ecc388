// The message box on one thread, in the message box frame: game frames
// alternate with render passes (the DRAW tasks, the box's draw key, the
// render requests). Cues are read from the headless audio kit's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/kyInput.h"
#include "platform/plAudio.h"
#include "platform/plDebug.h"
#include "platform/plInput.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmLayout.h"
#include "ui/dmMsgBox.h"

namespace {

namespace fs = std::filesystem;
using uitest::gDraws;

constexpr int32_t kKey = 77;
constexpr uint16_t kA = kPlPadA, kB = kPlPadB, kUp = kPlPadUp, kDown = kPlPadDown;

class MsgBox : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    message("PAUSE001", {.width = 500, .height = 80});
    message("PAUSE002", {.width = 300, .height = 40});
    message("WORLDMAP017", {.width = 400, .height = 100});  // kind 21, with icons
  }

  void TearDown() override {
    box.reset();
    MsgBoxFrame::TearDown();
  }

  void message(const std::string& kindName, const MsgPictureDesc& d) {
    msgFixtureStore(data.root.string(), {msgFilePath(kindName, kGsLangEnglish), msgFileWrite(d)});
  }

  // The box's key, as an owner's DRAW task would run it.
  void afterDrawTasks() override { kyDrawExecute(kKey, 0, 0); }

  void makeBuiltBox() {
    box = std::make_unique<dmMsgBox>();
    box->drawKey = kKey;
    box->Build();
    ASSERT_TRUE(stepUntil([&] { return box->IsBuilt(); }));
  }
  void openAndShow(int32_t kind, int32_t type, int32_t cursor = 0) {
    ASSERT_TRUE(box->OpenKind(kind, type, cursor, 0));
    ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
  }
  void releaseBox() {
    box->Release();
    ASSERT_TRUE(stepUntil([&] { return box->IsReleased(); }));
  }

  // Cues named since the last call.
  std::vector<std::string> cues() {
    std::vector<std::string> out;
    const std::vector<std::string> lines = plAudioRecordSnapshot();
    for (size_t i = seen; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      const std::string op = "playerSetCueName ";
      if (l.rfind(op, 0) == 0) out.push_back(l.substr(l.find(' ', op.size()) + 1));
    }
    seen = lines.size();
    return out;
  }

  // Draws with the window's textures: the tiled frame's nine pieces.
  std::vector<uitest::PrimDraw> windowPieces() const {
    std::vector<uitest::PrimDraw> out;
    for (const uitest::PrimDraw& d : gDraws)
      if (d.texList && d.texList == box->window.list.texList) out.push_back(d);
    return out;
  }
  // Width and height of the drawn frame's centre piece (0 when none).
  std::pair<float, float> windowCentreSize() const {
    for (const uitest::PrimDraw& d : windowPieces())
      if (d.texIndex == 3) return {d.xy[4] - d.xy[0], d.xy[3] - d.xy[1]};
    return {0, 0};
  }

  std::unique_ptr<dmMsgBox> box;
  size_t seen = 0;
};

using uitest::findTask;

TEST_F(MsgBox, BuildsItsPartsUnderTheirTaskNamesAndReleasesThem) {
  box = std::make_unique<dmMsgBox>();
  box->drawKey = kKey;
  EXPECT_NE(findTask("MsgBoxMessage"), nullptr);  // from construction on
  EXPECT_EQ(box->BoxTask(), nullptr);
  EXPECT_TRUE(box->IsClosed());
  box->Build();
  for (const char* name : {"MsgBox-WinBuild", "MsgBoxSelect-Build", "MsgBox-IconBuild"})
    EXPECT_NE(findTask(name), nullptr) << name;
  EXPECT_FALSE(box->IsBuilt());
  ASSERT_TRUE(stepUntil([&] { return box->IsBuilt(); }));
  for (const char* name : {"MsgBox-WinBuild", "MsgBoxSelect-Build", "MsgBox-IconBuild"})
    EXPECT_EQ(findTask(name), nullptr) << name;
  EXPECT_NE(box->window.list.texList, nullptr);
  EXPECT_NE(box->select.list.texList, nullptr);
  EXPECT_NE(box->icon.list.texList, nullptr);
  // Player 1 plays on a pad: the pad's button archive.
  EXPECT_NE(kyArchiveFind(box->icon.archive, "BTN_00.DDS", nullptr), nullptr);

  box->Release();
  EXPECT_NE(findTask("MsgBoxRelease"), nullptr);
  EXPECT_TRUE(box->IsClosed());  // closed while it waits for the render thread
  ASSERT_TRUE(stepUntil([&] { return box->IsReleased(); }));
  EXPECT_EQ(box->BoxTask(), nullptr);
  for (const char* name : {"MsgBox-WinRelease", "MsgBoxSelect-Release", "MsgBox-IconRelease", "MsgBoxRelease"})
    EXPECT_EQ(findTask(name), nullptr) << name;
  EXPECT_EQ(box->icon.archive, nullptr);
  EXPECT_EQ(box->select.layout, nullptr);
  EXPECT_EQ(kyRenderRequestsPending(), 0u);
}

TEST_F(MsgBox, KeyboardPlayersGetTheKeyboardIcons) {
  KY_INPUT_CONFIG cfg;
  KY_KEY_ROW rows[kKyKeyRowCount];
  kyInputConfigDefaults(&cfg, rows);
  cfg.padIndex[0] = -1;
  kyInputConfigSet(cfg, rows);
  makeBuiltBox();
  EXPECT_NE(kyArchiveFind(box->icon.archive, "KEY_00.DDS", nullptr), nullptr);
  releaseBox();
}

TEST_F(MsgBox, ReleasesTexturesOnlyAfterTheRenderThreadAcknowledged) {
  makeBuiltBox();
  box->Release();
  // Game frames without a render pass: the acknowledgement never comes, so
  // no part starts its release and one DRAW task is queued per frame.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(box->InReleaseState());
  EXPECT_EQ(box->window.built, 1);
  EXPECT_EQ(box->select.built, 1);
  EXPECT_EQ(box->icon.built, 1);
  EXPECT_NE(box->window.list.texList, nullptr);
  EXPECT_EQ(kyRenderRequestsPending(), 0u);

  pass();  // draws the oldest list not drawn yet: its task acknowledges
  frame();
  EXPECT_FALSE(box->InReleaseState());
  EXPECT_NE(findTask("MsgBox-WinRelease"), nullptr);
  ASSERT_TRUE(stepUntil([&] { return box->IsReleased(); }));
}

TEST_F(MsgBox, OpensShowsAndClosesWithTheTwelveFrameAnimation) {
  makeBuiltBox();
  cues();
  ASSERT_TRUE(box->OpenKind(0, kDmMsgSelectNone, 0, 0));
  EXPECT_NE(findTask("MsgBox"), nullptr);
  EXPECT_EQ(box->Result(), kDmMsgResultPending);
  ASSERT_TRUE(stepUntil([&] { return box->InState(&dmMsgBox::StateWindowOpen); }));
  EXPECT_EQ(box->textWidth, 500.0f);
  EXPECT_EQ(box->textHeight, 80.0f);

  // Twelve frames of opening; the first draws 1/12 of the window.
  for (int f = 1; f <= 12; ++f) {
    ASSERT_FALSE(box->IsShowing()) << f;
    step();
    EXPECT_EQ(box->window.count, static_cast<uint32_t>(f));
    if (f == 1) {
      EXPECT_EQ(cues(), std::vector<std::string>{"Window"});
      // 544 / 12 and 144 / 12, rounded up to multiples of 8 by the frame.
      EXPECT_EQ(windowCentreSize(), std::make_pair(48.0f, 16.0f));
    }
  }
  EXPECT_TRUE(box->IsShowing());
  EXPECT_TRUE(box->WindowFullyOpen());
  // 500 + 40 rounded up to 16; 80 + 60 rounded up to 16.
  EXPECT_EQ(box->window.width, 544.0f);
  EXPECT_EQ(box->window.height, 144.0f);
  EXPECT_EQ(windowCentreSize(), std::make_pair(544.0f, 144.0f));

  step();
  EXPECT_EQ(box->ShownFrames(), 1u);
  // The text picture: 500 x 80 centred on (480, 360), moved 160 right.
  bool text = false;
  for (const uitest::PrimDraw& d : gDraws) {
    if (d.texList != box->message.lists[0].texList) continue;
    text = true;
    EXPECT_EQ(d.texIndex, 0);
    EXPECT_EQ(d.xy, (std::vector<float>{390, 320, 390, 400, 890, 320, 890, 400}));
    EXPECT_EQ(d.uv, (std::vector<float>{0, 0, 0, 1, 1, 0, 1, 1}));
  }
  EXPECT_TRUE(text);

  // A message-only box stays until the program closes it.
  for (int i = 0; i < 50; ++i) step();
  EXPECT_TRUE(box->IsShowing());
  EXPECT_EQ(box->ShownFrames(), 51u);
  box->Close();
  step();  // the last shown frame sees the selection end
  EXPECT_TRUE(box->IsClosing());
  EXPECT_EQ(box->Result(), kDmMsgResultClosed);
  int frames = 0;
  while (box->BoxTask() && frames < 40) {
    step();
    ++frames;
    if (box->window.count < 12) {
      EXPECT_NE(windowCentreSize().first, 0.0f) << frames;
    }
  }
  EXPECT_EQ(frames, 12);  // the message is released meanwhile
  EXPECT_TRUE(windowPieces().empty());  // the last closing frame draws nothing
  EXPECT_TRUE(box->message.IsIdle());
  EXPECT_EQ(box->message.lists[0].texList, nullptr);
  EXPECT_EQ(box->MessageKind(), -1);
  EXPECT_TRUE(box->IsClosed());

  // Opened again between Build and Release.
  openAndShow(1, kDmMsgSelectNone);
  EXPECT_EQ(box->textWidth, 300.0f);
  EXPECT_EQ(box->window.width, 480.0f);  // never narrower than 480
  releaseBox();
}

TEST_F(MsgBox, GeometryWithSelectionAndPicture) {
  makeBuiltBox();
  // A picture layout: object 0's track of the selection fixture will do.
  RegionBytes pic(msgBoxLayoutWrite());
  ASSERT_EQ(dmLayoutRelocate(pic.data(), pic.size()), 1);
  box->SetPicture(pic.as<DM_LAYOUT_FILE>(), 0, nullptr, 0, 0, 0);
  openAndShow(0, kDmMsgSelectYesNo);
  EXPECT_EQ(box->textY, 276.0f);
  EXPECT_EQ(box->pictureBaseY, 276.0f + 40.0f + 64.0f);
  EXPECT_EQ(box->selectY, box->pictureBaseY + 80.0f);
  EXPECT_EQ(box->window.height, 304.0f);  // 80 + 60 + 80 + 80
  step();
  EXPECT_NE(box->pictureNode, nullptr);
  box->Close();
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  EXPECT_EQ(box->pictureNode, nullptr);
  EXPECT_EQ(box->pictureLayout, nullptr);
  releaseBox();
}

TEST_F(MsgBox, TwoTextsStackAndDrawNoIcons) {
  makeBuiltBox();
  ASSERT_TRUE(box->OpenKind2(21, 1, kDmMsgSelectNone, 0, 0));
  ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
  EXPECT_EQ(box->MessageKind(), -1);
  EXPECT_EQ(box->textWidth, 400.0f);
  EXPECT_EQ(box->textHeight, 140.0f);
  step();
  // Text 1 (100 high) centred at 360 - 70 + 50, text 2 (40 high) below it.
  std::vector<float> ys;
  for (const uitest::PrimDraw& d : gDraws) {
    if (d.texList == box->message.lists[0].texList) ys.insert(ys.end(), {d.xy[1], d.xy[3]});
    if (d.texList == box->message.lists[1].texList) ys.insert(ys.end(), {d.xy[1], d.xy[3]});
    EXPECT_NE(d.texList, box->icon.list.texList);
  }
  EXPECT_EQ(ys, (std::vector<float>{290, 390, 390, 430}));
  box->Close();
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  releaseBox();
}

TEST_F(MsgBox, IconsOfTheKindAroundTheTextCentre) {
  makeBuiltBox();
  openAndShow(21, kDmMsgSelectNone);
  step();
  std::vector<std::vector<float>> icons;
  for (const uitest::PrimDraw& d : gDraws)
    if (d.texList == box->icon.list.texList) icons.push_back({float(d.texIndex), d.xy[0], d.xy[1], d.xy[4], d.xy[3]});
  // English: icon 8 at (-162, 100) and icon 9 at (-104, 100), 64 x 48 each.
  const float x8 = 480 - 162 + 160, x9 = 480 - 104 + 160, y = 360 + 100;
  EXPECT_EQ(icons, (std::vector<std::vector<float>>{{8, x8 - 32, y - 24, x8 + 32, y + 24},
                                                      {9, x9 - 32, y - 24, x9 + 32, y + 24}}));
  box->Close();
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  releaseBox();
}

// Selection by pad: buttons pressed on successive frames, the cues they play
// and the result.
TEST_F(MsgBox, SelectionResultsAndCues) {
  struct Case {
    const char* what;
    int32_t type, cursor;
    std::vector<uint16_t> presses;  // one frame each, with an empty frame between
    int32_t result;
    std::vector<std::string> cues;
    bool chosenAnimation;
  };
  const Case cases[] = {
      {"ok", kDmMsgSelectOk, 0, {kA}, 0, {"Ok"}, true},
      {"yes", kDmMsgSelectYesNo, 0, {kA}, 0, {"Ok"}, true},
      {"down then yes", kDmMsgSelectYesNo, 0, {kDown, kA}, 1, {"Cursol", "Ok"}, true},
      {"cursor on no, up", kDmMsgSelectYesNo, 1, {kUp, kA}, 0, {"Cursol", "Ok"}, true},
      {"up and down together", kDmMsgSelectYesNo, 0, {kUp | kDown, kA}, 1, {"Cursol", "Ok"}, true},
      {"down at the bottom", kDmMsgSelectYesNo, 1, {kDown, kA}, 1, {"Ok"}, true},
      {"down with confirm", kDmMsgSelectYesNo, 0, {kDown | kA}, 1, {"Ok"}, true},
      {"cancel, type 2", kDmMsgSelectYesNo, 0, {kB}, 1, {"Cancel"}, false},
      {"cancel, type 3", kDmMsgSelectYesNoCancel, 0, {kB}, 2, {"Cancel"}, false},
      {"no, type 3", kDmMsgSelectYesNoCancel, 1, {kA}, 1, {"Ok"}, true},
  };
  makeBuiltBox();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(box->OpenKind(1, c.type, c.cursor, 0));
    ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
    step();
    cues();
    for (uint16_t b : c.presses) {
      step(b);
      step();
    }
    EXPECT_EQ(cues(), c.cues);
    EXPECT_EQ(box->Result(), c.result);
    // The chosen animation ends on its 31st frame; cancel closes at once.
    int shown = 0;
    while (box->IsShowing() && shown < 40) {
      step();
      ++shown;
    }
    EXPECT_EQ(shown > 25, c.chosenAnimation) << shown;
    EXPECT_TRUE(box->IsClosing());
    ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
    EXPECT_EQ(box->Result(), c.result);
  }
  releaseBox();
}

TEST_F(MsgBox, SelectionDrawsTheRowObjectsUnderTheKey) {
  makeBuiltBox();
  openAndShow(1, kDmMsgSelectYesNo);
  // The layout's quads are drawn as two triangles each.
  auto rowSides = [&] {
    std::vector<float> sides;
    for (const uitest::PrimDraw& d : gDraws) {
      if (d.xy.size() != 12 || d.texList != box->select.list.texList) continue;
      float lo = d.xy[0], hi = d.xy[0];
      for (size_t i = 0; i < d.xy.size(); i += 2) lo = std::min(lo, d.xy[i]), hi = std::max(hi, d.xy[i]);
      sides.push_back(hi - lo);
    }
    return sides;
  };
  step();
  // Cursor on the first row: objects 3 and 7.
  EXPECT_EQ(rowSides(), (std::vector<float>{msgBoxObjectSide(3), msgBoxObjectSide(7)}));
  step(kDown);
  EXPECT_EQ(rowSides(), (std::vector<float>{msgBoxObjectSide(4), msgBoxObjectSide(6)}));
  step(kA);
  step();
  EXPECT_EQ(rowSides(), (std::vector<float>{msgBoxObjectSide(4), msgBoxObjectSide(8)}));
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  releaseBox();
}

TEST_F(MsgBox, AcceptAndCloseByTheProgram) {
  makeBuiltBox();
  struct Case {
    int32_t type;
    bool accept;
    int32_t result;
  };
  for (const Case& c : {Case{kDmMsgSelectNone, true, kDmMsgResultPending}, Case{kDmMsgSelectNone, false, 3},
                        Case{kDmMsgSelectOk, true, 0}, Case{kDmMsgSelectYesNo, true, 0},
                        Case{kDmMsgSelectYesNoCancel, true, 0}, Case{kDmMsgSelectYesNoCancel, false, 3}}) {
    SCOPED_TRACE(c.type * 2 + c.accept);
    openAndShow(1, c.type, 1);
    step();
    if (c.accept) {
      box->Accept();
    } else {
      box->Close();
    }
    ASSERT_TRUE(stepUntil([&] { return box->IsClosing(); }, 40));
    EXPECT_EQ(box->Result(), c.result);
    ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  }
  // A type outside 0-3: result 3, and the box closes after one shown frame.
  ASSERT_TRUE(box->OpenKind(1, 7, 0, 0));
  EXPECT_EQ(box->Result(), kDmMsgResultClosed);
  ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
  step();
  EXPECT_TRUE(box->IsClosing());
  EXPECT_EQ(box->ShownFrames(), 1u);
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  releaseBox();
}

TEST_F(MsgBox, PadOfTheAltOpenOrOfThePlayers) {
  makeBuiltBox();
  // Pad 0 pressed, but the box listens to pad 1 (connected): no result.
  PlPadState idle;
  plInputHeadlessSetPad(1, &idle);
  ASSERT_TRUE(box->OpenKindAlt(1, kDmMsgSelectOk, 0, 1));
  ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
  step(kA);
  step();
  EXPECT_EQ(box->Result(), kDmMsgResultPending);
  box->Close();
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  // Mode 1 without a sub player: the main player's pad answers.
  ASSERT_TRUE(box->OpenKind(1, kDmMsgSelectOk, 0, 1));
  ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
  step(kA);
  EXPECT_EQ(box->Result(), 0);
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  // Neither player has a pad: any pad answers.
  gsMainPadIndex = -1;
  ASSERT_TRUE(box->OpenKind(1, kDmMsgSelectOk, 0, 0));
  ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
  step(kA);
  EXPECT_EQ(box->Result(), 0);
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  releaseBox();
}

TEST_F(MsgBox, AReleaseWhileTheFilesLoadRegistersNothing) {
  dmMsgBoxMessage part;
  part.SetNames(msgFilePath("PAUSE001", kGsLangEnglish).c_str(), msgFilePath("PAUSE002", kGsLangEnglish).c_str());
  part.StartLoad();
  kyTaskManagerRun(kyDefaultTaskManager);  // the requests are made; no file step yet
  ASSERT_NE(part.files[0].request, nullptr);
  part.RequestRelease();
  step();
  EXPECT_TRUE(part.IsIdle());
  EXPECT_EQ(part.files[0].request, nullptr);
  EXPECT_EQ(part.files[1].request, nullptr);
  EXPECT_EQ(part.lists[0].texList, nullptr);
  EXPECT_EQ(part.archives[0], nullptr);
  EXPECT_STREQ(part.name1, "");
  EXPECT_EQ(kyRenderRequestsPending(), 0u);
}

// --- faults mended ------------------------------------------------------------------

TEST_F(MsgBox, KindsOutsideTheTableOrWithoutANameAreRefused) {
  makeBuiltBox();
  for (int32_t kind : {-1, 103, 0x7fffffff, 26, 27, 28, 87}) {
    SCOPED_TRACE(kind);
    box->select.result = kDmMsgResultPending;
    EXPECT_FALSE(box->OpenKind(kind, kDmMsgSelectOk, 0, 0));
    EXPECT_EQ(box->Result(), kDmMsgResultClosed);
    box->select.result = kDmMsgResultPending;
    EXPECT_FALSE(box->OpenKindAlt(kind, kDmMsgSelectOk, 0, 0));
    EXPECT_EQ(box->Result(), kDmMsgResultClosed);
    box->select.result = kDmMsgResultPending;
    EXPECT_FALSE(box->OpenKind2(0, kind, kDmMsgSelectOk, 0, 0));
    EXPECT_EQ(box->Result(), kDmMsgResultClosed);
    box->select.result = kDmMsgResultPending;
    EXPECT_FALSE(box->OpenKind2Alt(kind, 0, kDmMsgSelectOk, 0, 0));
    EXPECT_EQ(box->Result(), kDmMsgResultClosed);
    // A question nobody saw answers with its default action.
    EXPECT_EQ(box->Answer(kDmMsgResultFirst), kDmMsgResultFirst);
    EXPECT_EQ(box->BoxTask(), nullptr);
    EXPECT_EQ(box->MessageKind(), -1);
  }
  releaseBox();
}

TEST_F(MsgBox, AMessageFileThatNeverLoadsClosesWithResultThree) {
  makeBuiltBox();
  for (bool twoTexts : {false, true}) {
    SCOPED_TRACE(twoTexts);
    // Kind 2 has no file.
    ASSERT_TRUE(twoTexts ? box->OpenKind2(0, 2, kDmMsgSelectOk, 0, 0) : box->OpenKind(2, kDmMsgSelectOk, 0, 0));
    ASSERT_TRUE(stepUntil([&] { return box->IsClosing() || box->IsClosed(); }, 10));
    EXPECT_EQ(box->Result(), kDmMsgResultClosed);
    EXPECT_EQ(box->Answer(kDmMsgResultSecond), kDmMsgResultSecond);
    ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }, 3));
    EXPECT_TRUE(box->message.IsIdle());
    EXPECT_EQ(box->message.archives[0], nullptr);
  }
  // The file queue goes on: the next message shows; closed by the program
  // once shown, its answer is that close.
  openAndShow(0, kDmMsgSelectOk);
  box->Close();
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
  EXPECT_EQ(box->Answer(kDmMsgResultFirst), kDmMsgResultClosed);
  releaseBox();
}

TEST_F(MsgBox, AMessageFileThatIsNoArchiveClosesWithResultThree) {
  msgFixtureStore(data.root.string(), {msgFilePath("PAUSE003", kGsLangEnglish), {'#', 'X', 'Y', 'Z', 1, 2, 3}});
  makeBuiltBox();
  ASSERT_TRUE(box->OpenKind(2, kDmMsgSelectNone, 0, 0));
  ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }, 10));
  EXPECT_EQ(box->Result(), kDmMsgResultClosed);
  releaseBox();
}

// Without the selection layout or its texture archive, the boxes that would
// show a selection close at once with result 3; a message-only box still
// shows its message until the program closes it.
TEST_F(MsgBox, ASelectionThatNeverLoadsClosesOnlyTheBoxesThatShowIt) {
  for (const char* missing : {"DEMO/MSGBOX/D_MSG_BOX.KYA", "DEMO/MSGBOX/D_MSG_BOX_TEX_EN.KYB"}) {
    SCOPED_TRACE(missing);
    fs::remove(data.root / missing);
    makeBuiltBox();  // built without the selection
    EXPECT_EQ(box->select.layout, nullptr);
    for (int32_t type : {kDmMsgSelectOk, kDmMsgSelectYesNo, kDmMsgSelectYesNoCancel}) {
      SCOPED_TRACE(type);
      ASSERT_TRUE(box->OpenKind(0, type, 0, 0));
      ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }, 10));
      EXPECT_EQ(box->Result(), kDmMsgResultClosed);
      EXPECT_EQ(box->Answer(kDmMsgResultFirst), kDmMsgResultFirst);
      EXPECT_EQ(box->ShownFrames(), 0u);
      EXPECT_TRUE(box->message.IsIdle());
    }
    openAndShow(0, kDmMsgSelectNone);
    ASSERT_TRUE(stepUntil([&] { return box->ShownFrames() >= 30; }));
    EXPECT_TRUE(box->IsShowing());
    EXPECT_EQ(box->Result(), kDmMsgResultPending);
    box->Close();
    ASSERT_TRUE(stepUntil([&] { return box->IsClosed(); }));
    EXPECT_EQ(box->Result(), kDmMsgResultClosed);
    releaseBox();
    box.reset();
    for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(data.root.string(), f);  // back again
  }
}

TEST_F(MsgBox, ReopeningAShownBoxReleasesItsMessageAfterTheAcknowledgement) {
  makeBuiltBox();
  openAndShow(0, kDmMsgSelectNone);
  QX_TEXLIST* const first = box->message.lists[0].texList;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(box->OpenKind(1, kDmMsgSelectNone, 0, 0));
  // Without render passes the old message stays registered.
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(box->message.lists[0].texList, first);
  EXPECT_TRUE(box->message.IsLoaded());
  pass();
  ASSERT_TRUE(stepUntil([&] { return box->IsShowing(); }));
  EXPECT_EQ(box->message.width1, 300);
  EXPECT_EQ(box->textWidth, 300.0f);
  releaseBox();  // from the shown state
  EXPECT_TRUE(box->message.IsIdle());
  EXPECT_EQ(box->message.lists[0].buffer, nullptr);
  EXPECT_EQ(box->message.archives[0], nullptr);
}

TEST_F(MsgBox, ReleasingAShownBoxReleasesItsMessage) {
  makeBuiltBox();
  openAndShow(21, kDmMsgSelectOk);
  box->Release();
  EXPECT_TRUE(box->IsClosed());
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(box->message.IsLoaded());  // nothing goes before the acknowledgement
  EXPECT_FALSE(box->IsReleased());
  pass();
  ASSERT_TRUE(stepUntil([&] { return box->IsReleased(); }));
  EXPECT_TRUE(box->message.IsIdle());
  EXPECT_EQ(box->message.archives[0], nullptr);
}

// The whole protocol with the render passes on a thread of their own: the
// acknowledgement crosses threads under the box's section and the parts
// poll the request counters while the render thread changes them.
TEST_F(MsgBox, ProtocolWithARenderThread) {
  box = std::make_unique<dmMsgBox>();
  box->drawKey = kKey;
  std::atomic<bool> stop{false};
  std::thread render([&] {
    while (!stop.load()) pass();
  });
  auto runUntil = [&](auto done) {
    for (int i = 0; i < 100000 && !done(); ++i) frame();
    return done();
  };
  box->Build();
  EXPECT_TRUE(runUntil([&] { return box->IsBuilt(); }));
  for (int32_t kind : {0, 1}) {
    ASSERT_TRUE(box->OpenKind(kind, kDmMsgSelectOk, 0, 0));
    EXPECT_TRUE(runUntil([&] { return box->IsShowing(); }));
    frame(kA);
    EXPECT_TRUE(runUntil([&] { return box->IsClosed(); }));
    EXPECT_EQ(box->Result(), kDmMsgResultFirst);
  }
  // Opened again while shown: the first message goes after the acknowledgement.
  ASSERT_TRUE(box->OpenKind(0, kDmMsgSelectNone, 0, 0));
  EXPECT_TRUE(runUntil([&] { return box->IsShowing(); }));
  ASSERT_TRUE(box->OpenKind(1, kDmMsgSelectNone, 0, 0));
  EXPECT_TRUE(runUntil([&] { return box->IsShowing(); }));
  EXPECT_EQ(box->message.width1, 300);
  box->Release();
  EXPECT_TRUE(runUntil([&] { return box->IsReleased(); }));
  stop.store(true);
  render.join();
}

// Each part starts a texture-list load or release only while fewer render
// requests are outstanding than its limit.
TEST_F(MsgBox, RequestLimitsOfEachPart) {
  struct Case {
    const char* part;
    uint32_t limit;
  };
  for (const Case& c : {Case{"window load", 507}, Case{"select load", 506}, Case{"icon load", 496},
                        Case{"message load", 508}, Case{"message release", 510}, Case{"window release", 511}}) {
    for (uint32_t pending : {c.limit - 1, c.limit}) {
      SCOPED_TRACE(std::string(c.part) + " " + std::to_string(pending));
      const std::string part = c.part;
      dmMsgBoxWindow window;
      dmMsgBoxSelect select;
      dmMsgBoxIcon icon;
      dmMsgBoxMessage message;
      AO_TEX_LIST* list = nullptr;
      if (part == "window release") {
        window.StartBuild();
        ASSERT_TRUE(stepUntil([&] { return window.IsBuilt(); }));
      }
      if (part == "message release") {
        message.SetNames(msgFilePath("PAUSE001", kGsLangEnglish).c_str(), nullptr);
        message.StartLoad();
        ASSERT_TRUE(stepUntil([&] { return message.IsLoaded(); }));
      }
      for (uint32_t i = 0; i < pending; ++i) kyRenderRequest(0, nullptr, 0);
      ASSERT_EQ(kyRenderRequestsPending(), pending);
      if (part == "window load") window.StartBuild(), list = &window.list;
      if (part == "select load") select.StartBuild(), list = &select.list;
      if (part == "icon load") icon.StartBuild(), list = &icon.list;
      if (part == "message load") {
        message.SetNames(msgFilePath("PAUSE001", kGsLangEnglish).c_str(), nullptr);
        message.StartLoad();
        list = &message.lists[0];
      }
      if (part == "window release") window.StartRelease(), list = &window.list;
      if (part == "message release") message.RequestRelease(), list = &message.lists[0];
      for (int i = 0; i < 6; ++i) frame();  // files load; nothing is drawn
      const bool release = part.find("release") != std::string::npos;
      const bool started = release ? list->job >= 0 : list->texList != nullptr;
      EXPECT_EQ(started, pending < c.limit);
      // Let everything finish and put the parts back.
      for (int i = 0; i < 8; ++i) step();
      message.RequestRelease();
      if (window.built) window.StartRelease();
      if (select.built) select.StartRelease();
      if (icon.built) icon.StartRelease();
      ASSERT_TRUE(stepUntil([&] {
        return message.IsIdle() && window.IsReleased() && select.IsReleased() && icon.IsReleased();
      }));
    }
  }
}

}  // namespace
