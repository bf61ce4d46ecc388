// The action service: layouts made from a layout file and a texture list,
// placed, tinted, paused and hidden by script commands, and drawn each
// frame as one depth-sorted batch.
#include <gtest/gtest.h>

#include <bit>

#include "tests/script/erServiceFixture.h"

namespace {

using namespace svctest;
using er::script::CServiceFile;
using er::script::kServiceActionNumber;
using er::script::kServiceFileNumber;
using er::script::kServiceTextureNumber;

constexpr uint32_t kActFileSvc = kServiceFileNumber;
constexpr uint32_t kActTexSvc = kServiceTextureNumber;
constexpr uint32_t kActSvc = kServiceActionNumber;

uint32_t actionWord(float f) { return std::bit_cast<uint32_t>(f); }

class ActionServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    write("TEX.KYB", textureArchive());
    write("LAYOUT.KYB", layoutArchive(5, 1, 100));
    write("OTHER.KYB", layoutArchive(4, 2, 150));
    ayk::Asm a;
    texPath = a.str("TEX.KYB");
    layoutPath = a.str("LAYOUT.KYB");
    otherPath = a.str("OTHER.KYB");
    a.L("main").END();
    ASSERT_NO_FATAL_FAILURE(Play(a));
    layoutArc = OpenFile(layoutPath);
    ASSERT_NE(layoutArc, 0u);
    layoutFile = Entry(layoutArc);
  }
  // Entry 0 (the layout) of an open archive.
  uint32_t Entry(uint32_t archive) {
    std::vector<uint32_t> w{0, archive, 0};
    EXPECT_EQ(Call(kActFileSvc, 3, w), ER_VM_CONTINUE);
    return w[0];
  }
  uint32_t Create(uint32_t file, uint32_t texture = 0, uint32_t clip = 0, uint32_t objectTrack = 1) {
    std::vector<uint32_t> w{0, file, texture, clip, objectTrack};
    EXPECT_EQ(Call(kActSvc, 0, w), ER_VM_CONTINUE);
    return w[0];
  }
  int32_t FileRefs(uint32_t handle) {
    const CServiceFile::CEntry* e = files.FindByHandle(handle);
    return e ? e->references : -1;
  }

  uint32_t texPath = 0, layoutPath = 0, otherPath = 0, layoutArc = 0, layoutFile = 0;
};

TEST_F(ActionServiceTest, CreateTakesTheFileAndAListStillLoadingDrawsWithout) {
  std::vector<uint32_t> taken{77, layoutFile, 0, 0, 1};
  EXPECT_EQ(Call(kActSvc, 0, taken), 0) << "w0 already holds a handle";
  EXPECT_EQ(actions.EntryCount(), 0u);

  const uint32_t texFile = OpenFile(texPath);
  std::vector<uint32_t> tex{0, texFile};
  ASSERT_EQ(Call(kActTexSvc, 0, tex), ER_VM_RETRY);
  const uint32_t handle = Create(layoutFile, tex[0]);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(FileRefs(layoutFile), 2);
  const auto* e = actions.Find(handle);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsReady());
  EXPECT_EQ(e->layout.holder, nullptr);
  ER_VM_RESULT r = 0;
  ASSERT_GT(CallUntilDone(kActTexSvc, 0, tex, &r), 0);
  Frame();
  EXPECT_EQ(e->layout.holder, nullptr) << "the list is taken when the layout starts";
  EXPECT_EQ(e->layout.Tree()->item->texList, nullptr);

  // A layout made once the list is there draws with it.
  const uint32_t textured = Create(layoutFile, tex[0]);
  Frame();
  ASSERT_NE(actions.Find(textured), nullptr);
  EXPECT_NE(actions.Find(textured)->layout.Tree()->item->texList, nullptr);

  // Destroy removes at once and gives the references back.
  std::vector<uint32_t> d{handle};
  EXPECT_EQ(Call(kActSvc, 1, d), ER_VM_CONTINUE);
  EXPECT_EQ(actions.Find(handle), nullptr);
  EXPECT_EQ(FileRefs(layoutFile), 2);
  std::vector<uint32_t> pos{handle, 1, 2, 3};
  EXPECT_EQ(Call(kActSvc, 3, pos), 0);
  EXPECT_EQ(Call(kActSvc, 1, d), 0);
}

TEST_F(ActionServiceTest, PlacementColourAndGetsThatFailLeaveTheirWords) {
  const uint32_t h = Create(layoutFile);
  std::vector<uint32_t> set{h, actionWord(10), actionWord(-20), actionWord(3)};
  EXPECT_EQ(Call(kActSvc, 4, set), ER_VM_CONTINUE);
  std::vector<uint32_t> get{h, 0, 0, 0};
  EXPECT_EQ(Call(kActSvc, 3, get), ER_VM_CONTINUE);
  EXPECT_EQ(get, (std::vector<uint32_t>{h, actionWord(10), actionWord(-20), actionWord(3), 0, 0, 0, 0}));
  std::vector<uint32_t> scale{h, actionWord(2), actionWord(0.5f)};
  EXPECT_EQ(Call(kActSvc, 6, scale), ER_VM_CONTINUE);
  std::vector<uint32_t> getScale{h};
  Call(kActSvc, 5, getScale);
  EXPECT_EQ(getScale[1], actionWord(2));
  EXPECT_EQ(getScale[2], actionWord(0.5f));
  Frame();
  EXPECT_FLOAT_EQ(actions.Find(h)->layout.RootPosition().x, 110.0f);

  const struct {
    uint32_t r, g, b, a, packed;
  } colours[] = {{255, 255, 255, 255, 0xFFFFFFFFu}, {1, 2, 3, 4, 0x01020304u}, {0x1FF, 0x1FE, 0x1FD, 0x1FC, 0xFFFEFDFCu}};
  for (const auto& c : colours) {
    std::vector<uint32_t> w{h, c.r, c.g, c.b, c.a};
    EXPECT_EQ(Call(kActSvc, 8, w), ER_VM_CONTINUE);
    EXPECT_EQ(actions.Find(h)->layout.mulColour, c.packed);
    std::vector<uint32_t> back{h};
    Call(kActSvc, 7, back);
    EXPECT_EQ(back, (std::vector<uint32_t>{h, c.packed >> 24, c.packed >> 16 & 0xFF, c.packed >> 8 & 0xFF,
                                           c.packed & 0xFF, 0, 0, 0}));
  }
  // Unknown handle: every get and set answers 0 and leaves the words.
  for (uint32_t command : {3u, 4u, 5u, 6u, 7u, 8u}) {
    std::vector<uint32_t> w{4242, 9, 9, 9, 9};
    EXPECT_EQ(Call(kActSvc, command, w), 0) << command;
    EXPECT_EQ(w, (std::vector<uint32_t>{4242, 9, 9, 9, 9, 0, 0, 0})) << command;
  }
}

TEST_F(ActionServiceTest, PausedLayoutsFreezeAndDoneComesAtTheClipsEnd) {
  const uint32_t h = Create(layoutFile);
  auto query = [&](uint32_t command, uint32_t handle) {
    std::vector<uint32_t> w{handle, 9};
    EXPECT_EQ(Call(kActSvc, command, w), ER_VM_CONTINUE);
    return w[1];
  };
  EXPECT_EQ(query(9, h), 1u);
  EXPECT_EQ(query(11, h), 1u);
  for (uint32_t command : {9u, 11u, 13u}) EXPECT_EQ(query(command, 4242), 0u) << command;
  for (int i = 0; i < 4; ++i) Frame();
  std::vector<uint32_t> pause{h, 0};
  EXPECT_EQ(Call(kActSvc, 10, pause), ER_VM_CONTINUE);
  EXPECT_EQ(query(9, h), 0u);
  const float t = actions.Find(h)->layout.Tree()->time;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(actions.Find(h)->layout.Tree()->time, t);
  EXPECT_EQ(query(13, h), 0u);
  std::vector<uint32_t> run{h, 1};
  Call(kActSvc, 10, run);
  EXPECT_EQ(query(9, h), 1u);
  EXPECT_GT(FramesUntil([&] { return query(13, h) == 1; }), 0);
  std::vector<uint32_t> hide{h, 0};
  Call(kActSvc, 12, hide);
  EXPECT_EQ(query(11, h), 0u);
  std::vector<uint32_t> unknown{4242, 1};
  EXPECT_EQ(Call(kActSvc, 10, unknown), ER_VM_CONTINUE);
}

// A layout whose file gave nothing is done at once and stays until the
// script destroys it, so a wait for its end goes on.
TEST_F(ActionServiceTest, ALayoutThatCannotPlayIsDoneAndCanBeDestroyed) {
  // No such file, and a file that is an archive rather than a layout.
  for (uint32_t file : {4242u, layoutArc}) {
    const uint32_t h = Create(file);
    for (int i = 0; i < 3; ++i) Frame();
    std::vector<uint32_t> done{h, 0};
    Call(kActSvc, 13, done);
    EXPECT_EQ(done[1], 1u) << file;
    std::vector<uint32_t> d{h};
    EXPECT_EQ(Call(kActSvc, 1, d), ER_VM_CONTINUE);
    EXPECT_EQ(actions.EntryCount(), 0u);
  }
  EXPECT_EQ(FileRefs(layoutArc), 2) << "the open and the layout entry's; the layout gave its own back";
}

// Every layout of a frame goes into one submit, sorted by depth across
// layouts: the quads come out at depths 5, 4, 2, 1.
TEST_F(ActionServiceTest, EveryLayoutOfAFrameIsDrawnAsOneSortedBatch) {
  const uint32_t other = Entry(OpenFile(otherPath));
  Create(layoutFile);
  Create(other);
  std::vector<uint32_t> none;
  Frame();
  plDeviceRecordClear(device);
  Frame();
  const auto& draws = rec().draws;
  ASSERT_EQ(draws.size(), 4u);
  // Centres: layout one's quads at 100 and 300, layout two's at 150 and
  // 350, seen through the screen's scale.
  const float want[] = {100, 150, 350, 300};
  const float x0 = draws[0].vertices[0].position[0];
  const float scale = (draws[1].vertices[0].position[0] - x0) / (want[1] - want[0]);
  EXPECT_GT(scale, 0.0f);
  for (size_t i = 2; i < 4; ++i) EXPECT_NEAR(draws[i].vertices[0].position[0] - x0, (want[i] - want[0]) * scale, 1e-2) << i;

  // The service's hide bit draws nothing; destroying all empties it at once.
  actions.SetFlags(er::script::kServiceHide, true);
  plDeviceRecordClear(device);
  Frame();
  EXPECT_TRUE(rec().draws.empty());
  EXPECT_EQ(Call(kActSvc, 2, none), ER_VM_CONTINUE);
  EXPECT_EQ(actions.EntryCount(), 0u);
}

// All texture lists released at once while a layout draws from one: the
// layout stops drawing from it (under the sanitizers a draw from the list
// given back would read freed memory) and the list goes once it is back.
TEST_F(ActionServiceTest, ALayoutStopsDrawingFromAListReleasedUnderIt) {
  const uint32_t texFile = OpenFile(texPath);
  std::vector<uint32_t> tex{0, texFile};
  ER_VM_RESULT r = 0;
  ASSERT_GT(CallUntilDone(kActTexSvc, 0, tex, &r), 0);
  const uint32_t handle = Create(layoutFile, tex[0]);
  Frame();
  plDeviceRecordClear(device);
  Frame();
  EXPECT_FALSE(rec().draws.empty());
  std::vector<uint32_t> none;
  ASSERT_EQ(Call(kActTexSvc, 2, none), ER_VM_CONTINUE);
  for (int i = 0; i < 4; ++i) {
    plDeviceRecordClear(device);
    Frame();
    EXPECT_TRUE(rec().draws.empty()) << i;
  }
  const auto* e = actions.Find(handle);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->texList, nullptr);
  EXPECT_EQ(e->layout.holder, nullptr);
  // Still there for the script: its clip runs on and it can be destroyed.
  std::vector<uint32_t> pos{handle, 0, 0, 0};
  EXPECT_EQ(Call(kActSvc, 3, pos), ER_VM_CONTINUE);
  std::vector<uint32_t> d{handle};
  EXPECT_EQ(Call(kActSvc, 1, d), ER_VM_CONTINUE);
  EXPECT_EQ(actions.Find(handle), nullptr);
}

}  // namespace
