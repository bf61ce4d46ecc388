/*
 * Drives texture holders on a headless device from empty to loaded and back, then an object that
 * owns a holder with two heap buffers, and lastly a slot that runs chained sub-programs. Holders
 * are polled: a load or release call starts the work, frameAndPass carries it out, and a second
 * call of the same function reports the finished state. The tests therefore call load, pass, load
 * and later release, pass, release. Archives are built in memory and relocated before a holder
 * reads them. The count of live device textures shows whether pictures really come and go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyTexList.h"
#include "graphics/qxModelLink.h"
#include "platform/plClock.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "tests/graphics/qxTexListDeviceTest.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/dmTexHolder.h"

namespace {

// Texture-list holders on the headless device, their render requests carried
// out as the render thread would.
class TexHolder : public QxTexListDeviceTest {
 protected:
  // An archive with a texture bundle of two pictures.
  static std::vector<uint8_t> bundleArchive() {
    // The bundle only lists its pictures by name; the picture data are separate members beside it.
    // Both must be found for the two extra textures the tests count.
    return kybWrite({.members = {
                         {.name = "PIC.TXB", .data = txbWrite({.textures = {{.name = "a.dds"}, {.name = "b.dds"}}})},
                         {.name = "A.DDS", .data = ddsWrite({.width = 8, .height = 8})},
                         {.name = "B.DDS", .data = ddsWrite({.width = 4, .height = 2})},
                     }});
  }
  // Counts every texture on the device, not just a holder's, so tests compare it with a count
  // taken before loading.
  uint32_t liveTextures() { return plDeviceLiveCount(device, PL_RTYPE_TEXTURE); }
};

TEST_F(TexHolder, GoesThroughItsFiveStatesAndLoadsAgainAfterARelease) {
  RegionBytes archive(bundleArchive());
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  auto* a = archive.as<KY_ARCHIVE>();
  const uint32_t before = liveTextures();

  DM_TEX_HOLDER h;
  dmTexHolderInit(&h);
  EXPECT_EQ(h.state, kDmTexEmpty);
  EXPECT_EQ(dmTexHolderRelease(&h), kDmTexEmpty);  // nothing to release

  // The first round starts from kDmTexEmpty and the second from kDmTexReleased, which shows that a
  // load may begin from either state.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(dmTexHolderLoad(&h, a), kDmTexLoading);
    EXPECT_EQ(dmTexHolderRelease(&h), kDmTexLoading);  // a loading holder is not released
    EXPECT_EQ(dmTexHolderLoad(&h, a), kDmTexLoading);  // the render thread has not run yet
    frameAndPass();
    EXPECT_EQ(dmTexHolderLoad(&h, a), kDmTexLoaded);
    EXPECT_EQ(liveTextures(), before + 2);
    EXPECT_EQ(dmTexHolderLoad(&h, a), kDmTexLoaded);  // loaded: further steps change nothing

    EXPECT_EQ(dmTexHolderRelease(&h), kDmTexReleasing);
    // A load during a release does not turn it round. The release has to finish first, and only
    // then does a load start afresh.
    EXPECT_EQ(dmTexHolderLoad(&h, a), kDmTexReleasing);
    frameAndPass();
    // The pass has done the work, but it is this second call that moves the state on to
    // kDmTexReleased.
    EXPECT_EQ(dmTexHolderRelease(&h), kDmTexReleased);
    EXPECT_EQ(liveTextures(), before);
    EXPECT_EQ(dmTexHolderRelease(&h), kDmTexReleased);
  }
}

// A layout archive's pictures take the bundle and textures of its entry 1,
// or, where entry 1 is no archive with a bundle, its own.
TEST_F(TexHolder, ALayoutArchiveGivesTheTexturesOfItsEntryOneOrItsOwn) {
  // Sixteen zero bytes fill entry 0, since the choice of texture archive depends on entry 1.
  const std::vector<uint8_t> layout(16, 0);
  const std::vector<uint8_t> bundle = txbWrite({.textures = {{.name = "a.dds"}, {.name = "b.dds"}}});
  const std::vector<uint8_t> a = ddsWrite({.width = 8, .height = 8}), b = ddsWrite({.width = 4, .height = 2});
  struct Case {
    const char* what;
    std::vector<KybMember> members;
    bool entryOne;  // the textures come from entry 1 (else the archive itself)
  };
  // In the second case entry 1 is the bundle itself, which is no archive. In the third it is an
  // archive, but holds only a picture, so the outer archive is chosen and its own bundle is found
  // at entry 2.
  const Case cases[] = {
      {"entry 1 an archive of the bundle and its textures",
       {{.name = "L.KYA", .data = layout}, {.name = "L_TEX.KYB", .data = bundleArchive()}},
       true},
      {"the bundle and textures beside the layout",
       {{.name = "L.KYA", .data = layout}, {.name = "L.TXB", .data = bundle}, {.name = "A.DDS", .data = a},
        {.name = "B.DDS", .data = b}},
       false},
      {"entry 1 an archive without a bundle",
       {{.name = "L.KYA", .data = layout}, {.name = "L_TEX.KYB", .data = kybWrite({.members = {{.name = "A.DDS", .data = a}}})},
        {.name = "L.TXB", .data = bundle}, {.name = "A.DDS", .data = a}, {.name = "B.DDS", .data = b}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegionBytes archive(kybWrite({.members = c.members}));
    ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
    const auto* layoutArchive = archive.as<KY_ARCHIVE>();
    const KY_ARCHIVE* textures = dmLayoutTexArchive(layoutArchive);
    // Compared by address: the result is the outer archive or a pointer to its entry, never a
    // copy, so it is only valid as long as the outer archive is.
    EXPECT_EQ(textures, c.entryOne ? kyArchiveEntry(layoutArchive, 1, nullptr) : layoutArchive);

    const uint32_t before = liveTextures();
    DM_TEX_HOLDER h;
    dmTexHolderInit(&h);
    dmTexHolderLoad(&h, textures);
    frameAndPass();
    ASSERT_EQ(dmTexHolderLoad(&h, textures), kDmTexLoaded);
    EXPECT_EQ(liveTextures(), before + 2);  // both pictures found beside their bundle
    // The release is completed inside the loop, before this case's archive goes out of scope and
    // the next case takes its own texture count.
    dmTexHolderRelease(&h);
    frameAndPass();
    EXPECT_EQ(dmTexHolderRelease(&h), kDmTexReleased);
  }
  EXPECT_EQ(dmLayoutTexArchive(nullptr), nullptr);
}

// Without a bundle there is no error state: the holder goes on answering kDmTexLoading even after
// a full pass, so a caller cannot tell this from a load still under way.
TEST_F(TexHolder, AnArchiveWithoutABundleStaysLoading) {
  RegionBytes archive(kybWrite({.members = {{.name = "A.DDS", .data = ddsWrite({.width = 8, .height = 8})}}}));
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  DM_TEX_HOLDER h;
  dmTexHolderInit(&h);
  dmTexHolderLoad(&h, archive.as<KY_ARCHIVE>());
  frameAndPass();
  EXPECT_EQ(dmTexHolderLoad(&h, archive.as<KY_ARCHIVE>()), kDmTexLoading);
}

TEST_F(TexHolder, DrawsAnImageOnlyWhenLoaded) {
  RegionBytes archive(bundleArchive());
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  kyDrawBackendSet(uitest::recordingBackend());
  // The record of draws is global, so it is emptied before anything is counted.
  uitest::gDraws.clear();
  DM_TEX_HOLDER h;
  dmTexHolderInit(&h);
  // Image 1 at (10, 20), 100 wide and 50 high, with texture origin (0, 0.25) and extent (1, 0.5).
  auto draw = [&] { dmTexHolderDrawImage(&h, 1, 0x11223344, 10, 20, 100, 50, 0.0f, 0.25f, 1.0f, 0.5f); };
  draw();
  dmTexHolderLoad(&h, archive.as<KY_ARCHIVE>());
  // Drawn once while empty and once while loading; neither call may reach the backend.
  draw();
  EXPECT_TRUE(uitest::gDraws.empty());

  frameAndPass();
  ASSERT_EQ(dmTexHolderLoad(&h, archive.as<KY_ARCHIVE>()), kDmTexLoaded);
  draw();
  ASSERT_EQ(uitest::gDraws.size(), 1u);
  const uitest::PrimDraw& d = uitest::gDraws[0];
  EXPECT_TRUE(d.is3D);
  EXPECT_EQ(d.mode, 0);  // a triangle list of six vertices
  EXPECT_EQ(d.texList, h.list.texList);
  EXPECT_EQ(d.texIndex, 1);
  EXPECT_EQ(d.clampU, 1u);
  EXPECT_EQ(d.clampV, 1u);
  // Corners 0, 1, 2, 2, 1, 3; x moved 160 right into the 1280-wide frame.
  EXPECT_EQ(d.xy, (std::vector<float>{170, 20, 170, 70, 270, 20, 270, 20, 170, 70, 270, 70}));
  // The last two arguments are extents, not end points: v runs from 0.25 to 0.25 + 0.5 = 0.75.
  EXPECT_EQ(d.uv, (std::vector<float>{0, 0.25f, 0, 0.75f, 1, 0.25f, 1, 0.25f, 0, 0.75f, 1, 0.75f}));
  EXPECT_EQ(d.colour[0], 0x44332211u);  // the colour's bytes reversed

  dmTexHolderRelease(&h);
  frameAndPass();
  dmTexHolderRelease(&h);
}

TEST_F(TexHolder, AnArchiveObjectFreesWhatItHolds) {
  RegionBytes archive(bundleArchive());
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  dmTexArchive* object = dmTexArchiveNew();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->holder.state, kDmTexEmpty);
  // Both blocks come from the kyHeap heap and pass to the object, which frees them later.
  object->buffer = kyHeapAlloc(256, 0);
  object->copy = kyHeapAlloc(64, 0);
  dmTexHolderLoad(&object->holder, archive.as<KY_ARCHIVE>());
  frameAndPass();
  ASSERT_EQ(dmTexHolderLoad(&object->holder, archive.as<KY_ARCHIVE>()), kDmTexLoaded);
  // Releasing the object reports its holder's states, so it needs the same pass and second call as
  // a bare holder.
  EXPECT_EQ(dmTexArchiveRelease(object), kDmTexReleasing);
  frameAndPass();
  EXPECT_EQ(dmTexArchiveRelease(object), kDmTexReleased);

  // Both pointers are cleared after freeing, which is what lets the second call below do nothing
  // instead of freeing twice.
  dmArchiveHolderFree(object);
  EXPECT_EQ(object->copy, nullptr);
  EXPECT_EQ(object->buffer, nullptr);
  dmArchiveHolderFree(object);  // nothing left: nothing happens
  // Gives the object a buffer again, so that deleting it has something left to free.
  object->buffer = kyHeapAlloc(64, 0);
  dmTexArchiveDelete(object);  // heap block count checked at tear-down
  dmTexArchiveDelete(nullptr);
}

// --- program slots ---

std::vector<std::string> gHolderEvents;

// Writes each call to the shared gHolderEvents log. The log lives outside the object because the
// destructor's entry must still be readable after the object is gone.
class HolderSub : public dmSubProgram {
 public:
  HolderSub(std::string n, dmSubProgram* nextOne = nullptr, bool stay = false) : name(std::move(n)), next(nextOne), stays(stay) {}
  ~HolderSub() override { gHolderEvents.push_back("delete " + name); }
  dmSubProgram* Step() override {
    gHolderEvents.push_back("step " + name);
    // Returning itself keeps the sub-program in the slot, another object hands over to it, and
    // null ends the chain. While stays is set, next is ignored.
    return stays ? this : next;
  }
  void Enter() override { gHolderEvents.push_back("enter " + name); }
  void Leave() override { gHolderEvents.push_back("leave " + name); }
  std::string name;
  // Not deleted here: the slot takes the successor over when Step returns it.
  dmSubProgram* next;
  bool stays;
};

TEST(ProgramSlot, StepsSubProgramsThatNameTheirSuccessors) {
  gHolderEvents.clear();
  dmProgramSlot slot;
  EXPECT_EQ(dmProgramSlotStep(&slot), nullptr);  // empty stays empty

  auto* b = new HolderSub("b");            // ends the chain
  auto* a = new HolderSub("a", b, true);   // stays until told otherwise
  // Placed in the slot directly, so no "enter a" is logged; Enter is called only on a successor.
  // The object must come from new, because the slot deletes it.
  slot.held = a;
  EXPECT_EQ(dmProgramSlotStep(&slot), a);
  EXPECT_EQ(gHolderEvents, std::vector<std::string>{"step a"});

  a->stays = false;
  // One call steps a, leaves and deletes it, then enters b. The step of b waits for the next call,
  // where its null successor empties the slot.
  EXPECT_EQ(dmProgramSlotStep(&slot), b);
  EXPECT_EQ(dmProgramSlotStep(&slot), nullptr);
  EXPECT_EQ(gHolderEvents, (std::vector<std::string>{"step a", "step a", "leave a", "delete a", "enter b", "step b",
                                               "leave b", "delete b"}));
  EXPECT_EQ(slot.held, nullptr);

  gHolderEvents.clear();
  {
    dmProgramSlot other;
    other.held = new HolderSub("c");
    // Clearing the slot deletes what it holds without calling Leave, and so does the slot's
    // destructor for "d" at the end of this block.
    dmProgramSlotClear(&other);
    EXPECT_EQ(other.held, nullptr);
    other.held = new HolderSub("d");
  }
  EXPECT_EQ(gHolderEvents, (std::vector<std::string>{"delete c", "delete d"}));
}

}  // namespace
