/*
 * Checks how a model archive's texture bundle becomes textures on the device and how they are
 * given back. Init finds the bundle member in a relocated archive, Load queues render requests for
 * its textures, and Release queues their return. Neither waits: the owner polls IsLoaded,
 * IsSettled and IsReleased between frames, so the device tests ask once before frameAndPass and
 * again after it. The live texture count taken before a load is the baseline that a finished
 * release must come back to.
 */
#include <gtest/gtest.h>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyTexList.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxTexture.h"
#include "platform/plClock.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "shell/aoTexList.h"
#include "tests/graphics/qxTexListDeviceTest.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/media/txbWriter.h"

namespace {

TEST(TexList, FindsTheTextureBundleOfAnArchiveOrNone) {
  kyDataRelocateReset();
  // The bundle stands second and in lower case here, first and in upper case in the device tests
  // below, so the search may depend on neither position nor case.
  RegionBytes with(kybWrite({.members = {{.name = "MODEL.BIN", .data = {1}}, {.name = "pl.txb", .data = {2, 3}}}}));
  RegionBytes without(kybWrite({.members = {{.name = "MODEL.BIN", .data = {1}}, {.name = "TXB", .data = {2}}}}));
  auto* a = with.as<KY_ARCHIVE>();
  auto* b = without.as<KY_ARCHIVE>();
  ASSERT_EQ(kyArchiveRelocate(a, with.size()), 1);
  ASSERT_EQ(kyArchiveRelocate(b, without.size()), 1);

  AO_TEX_LIST loader{};
  aoTexListInit(&loader, a);
  ASSERT_NE(loader.bundle, nullptr);
  // The size tells which member was picked: pl.txb holds two bytes, MODEL.BIN one.
  EXPECT_EQ(loader.bundle->size, 2u);
  // The struct was zeroed, so -1 can only come from Init; 0 does not stand for "no job".
  EXPECT_EQ(loader.job, -1);
  EXPECT_EQ(loader.archive, a);

  // A name without "." is compared whole, so a member called just "TXB" is
  // the bundle too.
  aoTexListInit(&loader, b);
  EXPECT_NE(loader.bundle, nullptr);

  RegionBytes none(kybWrite({.members = {{.name = "MODEL.BIN", .data = {1}}, {.name = "TEX.DDS", .data = {2}}}}));
  ASSERT_EQ(kyArchiveRelocate(none.as<KY_ARCHIVE>(), none.size()), 1);
  aoTexListInit(&loader, none.as<KY_ARCHIVE>());
  // The loader still held the bundle of the previous archive, so null here shows that Init clears
  // an old result when it finds none.
  EXPECT_EQ(loader.bundle, nullptr);
  EXPECT_EQ(loader.archive, none.as<KY_ARCHIVE>());

  // The 9 is a marker: a null archive makes Init return without writing the -1 it would otherwise
  // store.
  AO_TEX_LIST untouched{.texList = nullptr, .buffer = nullptr, .job = 9, .archive = nullptr, .bundle = nullptr, .releaseAsked = 0};
  aoTexListInit(&untouched, nullptr);
  EXPECT_EQ(untouched.job, 9);
  kyDataRelocateReset();
}

}  // namespace


namespace {

// Loading and releasing the bundle's textures through the render requests on
// the headless device.
class TexListLoad : public QxTexListDeviceTest {};

TEST_F(TexListLoad, LoadsTheBundlesTexturesAndReleasesThem) {
  RegionBytes archive(kybWrite({.members = {
                                    {.name = "OBJ.TXB",
                                     .data = txbWrite({.textures = {{.name = "a.dds"}, {.name = "b.dds"}}})},
                                    {.name = "A.DDS", .data = ddsWrite({.width = 8, .height = 8})},
                                    {.name = "B.DDS", .data = ddsWrite({.width = 4, .height = 2})},
                                }}));
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  // Only differences from this count are compared, so textures the device already holds do not
  // matter.
  const uint32_t before = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);

  AO_TEX_LIST loader{};
  aoTexListInit(&loader, archive.as<KY_ARCHIVE>());
  EXPECT_EQ(aoTexListIsLoaded(&loader), 0);  // nothing asked yet
  aoTexListLoad(&loader);
  ASSERT_NE(loader.texList, nullptr);
  EXPECT_EQ(aoTexListIsLoaded(&loader), 0);  // not before the render thread ran the requests
  frameAndPass();
  EXPECT_EQ(aoTexListIsLoaded(&loader), 1);
  // One texture for each of the two names in the bundle; the lower-case a.dds is matched to the
  // member A.DDS.
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), before + 2);

  aoTexListLoad(&loader);  // a list exists: nothing more is queued
  aoTexListRelease(&loader);
  // The list pointer goes at once, but the buffer stays until the queued release has run, because
  // the requests still work on it.
  EXPECT_EQ(loader.texList, nullptr);
  EXPECT_EQ(aoTexListIsReleased(&loader), 0);
  frameAndPass();
  EXPECT_EQ(aoTexListIsReleased(&loader), 1);
  EXPECT_EQ(loader.buffer, nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), before);
  // Asking again after the end gives the same answer, so an owner may go on polling.
  EXPECT_EQ(aoTexListIsReleased(&loader), 1);
}

// A release asked during a load takes two frames: the first finishes the load, the next poll of
// IsReleased queues the release, and the second frame runs it. The owner therefore has to keep
// polling, or the textures would stay on the device.
TEST_F(TexListLoad, AReleaseAskedWhileLoadingWaitsForTheLoadAndGivesItsTexturesBack) {
  RegionBytes archive(kybWrite({.members = {
                                    {.name = "OBJ.TXB", .data = txbWrite({.textures = {{.name = "a.dds"}}})},
                                    {.name = "A.DDS", .data = ddsWrite({.width = 8, .height = 8})},
                                }}));
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  const uint32_t before = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  AO_TEX_LIST loader{};
  aoTexListInit(&loader, archive.as<KY_ARCHIVE>());
  aoTexListLoad(&loader);
  aoTexListRelease(&loader);  // the load has not run yet
  EXPECT_EQ(aoTexListIsReleased(&loader), 0);
  frameAndPass();  // the load runs
  EXPECT_EQ(aoTexListIsReleased(&loader), 0);  // now the release is queued
  EXPECT_EQ(loader.texList, nullptr);
  EXPECT_NE(loader.buffer, nullptr);
  frameAndPass();
  EXPECT_EQ(aoTexListIsReleased(&loader), 1);
  EXPECT_EQ(loader.buffer, nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), before);
}

// With nothing to load, IsLoaded stays 0 for good while IsReleased is 1 from the start. An owner
// that waited on IsLoaded alone would never go on, which is what IsSettled is for.
TEST_F(TexListLoad, AnArchiveWithoutABundleLoadsNothing) {
  RegionBytes archive(kybWrite({.members = {{.name = "A.DDS", .data = ddsWrite({.width = 8, .height = 8})}}}));
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  AO_TEX_LIST loader{};
  aoTexListInit(&loader, archive.as<KY_ARCHIVE>());
  aoTexListLoad(&loader);
  EXPECT_EQ(loader.texList, nullptr);
  EXPECT_EQ(loader.buffer, nullptr);
  EXPECT_EQ(aoTexListIsLoaded(&loader), 0);
  EXPECT_EQ(aoTexListIsReleased(&loader), 1);
}

// A list that cannot start (no bundle, or a bundle member with one wrong
// byte) is settled at once: its owner goes on without it, and a load that
// runs is settled only once loaded.
TEST_F(TexListLoad, AListThatCannotStartIsSettled) {
  RegionBytes broken(kybWrite({.members = {{.name = "OBJ.TXB", .data = txbWriteBroken()}}}));
  RegionBytes good(kybWrite({.members = {{.name = "OBJ.TXB", .data = txbWrite({.textures = {{.name = "a.dds"}}})},
                                          {.name = "A.DDS", .data = ddsWrite({.width = 8, .height = 8})}}}));
  ASSERT_EQ(kyDataRelocate(broken.data(), broken.size()), 1);
  ASSERT_EQ(kyDataRelocate(good.data(), good.size()), 1);
  AO_TEX_LIST loader{};
  aoTexListInit(&loader, broken.as<KY_ARCHIVE>());
  // Init finds the bundle by its member name and does not judge the contents; the broken data is
  // refused in Load, which leaves no list.
  ASSERT_NE(loader.bundle, nullptr);
  aoTexListLoad(&loader);
  EXPECT_EQ(loader.texList, nullptr);
  EXPECT_EQ(aoTexListIsLoaded(&loader), 0);
  EXPECT_EQ(aoTexListIsSettled(&loader), 1);
  AO_TEX_LIST running{};
  aoTexListInit(&running, good.as<KY_ARCHIVE>());
  aoTexListLoad(&running);
  EXPECT_EQ(aoTexListIsSettled(&running), 0);
  frameAndPass();
  EXPECT_EQ(aoTexListIsSettled(&running), 1);
  aoTexListRelease(&running);
  frameAndPass();
  EXPECT_EQ(aoTexListIsReleased(&running), 1);
}

}  // namespace
