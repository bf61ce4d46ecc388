#include <gtest/gtest.h>

#include "framework/kyArchive.h"
#include "shell/aoTexList.h"
#include "tests/support/kybWriter.h"
#include "tests/support/regionBytes.h"

namespace {

TEST(TexList, FindsTheTextureBundleOfAnArchiveOrNone) {
  kyDataRelocateReset();
  RegionBytes with(kybWrite({.members = {{.name = "MODEL.BIN", .data = {1}}, {.name = "pl.txb", .data = {2, 3}}}}));
  RegionBytes without(kybWrite({.members = {{.name = "MODEL.BIN", .data = {1}}, {.name = "TXB", .data = {2}}}}));
  auto* a = with.as<KY_ARCHIVE>();
  auto* b = without.as<KY_ARCHIVE>();
  ASSERT_EQ(kyArchiveRelocate(a, with.size()), 1);
  ASSERT_EQ(kyArchiveRelocate(b, without.size()), 1);

  AO_TEX_LIST loader{};
  aoTexListInit(&loader, a);
  ASSERT_NE(loader.bundle, nullptr);
  EXPECT_EQ(loader.bundle->size, 2u);
  EXPECT_EQ(loader.job, -1);
  EXPECT_EQ(loader.archive, a);

  // A name without "." is compared whole, so a member called just "TXB" is
  // the bundle too.
  aoTexListInit(&loader, b);
  EXPECT_NE(loader.bundle, nullptr);

  RegionBytes none(kybWrite({.members = {{.name = "MODEL.BIN", .data = {1}}, {.name = "TEX.DDS", .data = {2}}}}));
  ASSERT_EQ(kyArchiveRelocate(none.as<KY_ARCHIVE>(), none.size()), 1);
  aoTexListInit(&loader, none.as<KY_ARCHIVE>());
  EXPECT_EQ(loader.bundle, nullptr);
  EXPECT_EQ(loader.archive, none.as<KY_ARCHIVE>());

  AO_TEX_LIST untouched{.texList = nullptr, .buffer = nullptr, .job = 9, .archive = nullptr, .bundle = nullptr};
  aoTexListInit(&untouched, nullptr);
  EXPECT_EQ(untouched.job, 9);
  kyDataRelocateReset();
}

}  // namespace
