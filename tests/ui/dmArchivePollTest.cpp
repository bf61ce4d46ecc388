// Reading files into archive holders: the relocated read of an archive and
// the plain read kept as it came; a missing file, or a read the loader
// refused, is asked for again on the next poll.
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyFile.h"
#include "framework/kyFileNames.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/common/kybWriter.h"
#include "ui/dmArchivePoll.h"
#include "ui/dmTexHolder.h"

namespace {

class ArchivePollTest : public uitest::ResourceHarness {};

TEST_F(ArchivePollTest, APlainReadKeepsTheBytesAndAMissingFileIsAskedForAgain) {
  dmTexArchive* h = dmTexArchiveNew();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(dmArchiveHolderPollPlain(h, "ENV/DATA.GPB"), 0);  // the read starts
  EXPECT_EQ(framesUntil([&] { return dmArchiveHolderPollPlain(h, "ENV/DATA.GPB") != 0; }), 1);
  EXPECT_EQ(h->buffer, nullptr);  // missing: nothing kept, the next poll reads again
  const std::vector<uint8_t> bytes = {'#', 'K', 'Y', 'B', 1, 2, 3};  // not relocated
  write("ENV/DATA.GPB", bytes);
  EXPECT_EQ(dmArchiveHolderPollPlain(h, "ENV/DATA.GPB"), 0);
  ASSERT_GT(framesUntil([&] { return dmArchiveHolderPollPlain(h, "ENV/DATA.GPB") == 1; }), 0);
  ASSERT_NE(h->buffer, nullptr);
  EXPECT_EQ(h->size, bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(h->buffer), static_cast<uint8_t*>(h->buffer) + h->size),
            bytes);
  EXPECT_EQ(dmArchiveHolderPollPlain(h, "ENV/DATA.GPB"), 1);  // kept
  // The relocated read refuses what is no archive.
  dmTexArchive* a = dmTexArchiveNew();
  ASSERT_NE(a, nullptr);
  write("ENV/NOT.KYB", {1, 2, 3, 4});
  EXPECT_EQ(dmArchiveHolderPoll(a, "ENV/NOT.KYB"), 0);
  EXPECT_GT(framesUntil([&] { return dmArchiveHolderPoll(a, "ENV/NOT.KYB") == -1; }), 0);
  EXPECT_EQ(a->buffer, nullptr);
  dmTexArchiveDelete(a);
  dmTexArchiveDelete(h);
}

TEST_F(ArchivePollTest, AReadRefusedWhileEveryRequestIsTakenIsAskedForAgain) {
  write("ENV/DATA.KYB", kybWrite({.members = {{.name = "A", .data = {1, 2, 3, 4}}}}));
  std::vector<KY_FILE_REQUEST*> taken;
  for (int i = 0; i < 4096; ++i) {
    KY_FILE_REQUEST* r = kyFileRequest("ENV/DATA.KYB", nullptr, nullptr);
    if (r == kKyFileNoRequest) break;
    taken.push_back(r);
  }
  ASSERT_FALSE(taken.empty());
  dmTexArchive* h = dmTexArchiveNew();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(dmArchiveHolderPoll(h, "ENV/DATA.KYB"), -1);
  EXPECT_EQ(h->request, nullptr);
  for (KY_FILE_REQUEST* r : taken) kyFileRelease(r);
  EXPECT_EQ(dmArchiveHolderPoll(h, "ENV/DATA.KYB"), 0);  // started this time
  EXPECT_GT(framesUntil([&] { return dmArchiveHolderPoll(h, "ENV/DATA.KYB") == 1; }), 0);
  ASSERT_NE(h->buffer, nullptr);
  // A reader's refusal of the kept bytes names the file, until it is let go.
  const void* kept = h->buffer;
  char what[kKyFileDescribeMax];
  EXPECT_STREQ(kyFileDescribe(kept, -1, what, sizeof what), "ENV/DATA.KYB");
  dmTexArchiveDelete(h);
  EXPECT_EQ(kyFileNameOf(kept), nullptr);
}

}  // namespace
