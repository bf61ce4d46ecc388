// Peer-to-peer packets through the service's relay: who may reach whom,
// reads into small buffers, channels, loss and delay of unreliable traffic,
// and the fault injector.
#include <gtest/gtest.h>

#include "tests/platform/online/plOnlineTestSupport.h"

namespace {

// Two members of one lobby (clients 0 and 1) and a third user outside it (2).
struct OnlinePair {
  explicit OnlinePair(const PL_ONLINE_SERVICE_CONFIG& config = {}) : w(config) {
    w.add(1, "A");
    w.add(2, "B");
    w.add(3, "C");
    lobby = w.makeLobby(0);
    w.join(1, lobby);
  }
  std::vector<std::vector<uint8_t>> drain(size_t i, int channel = 0) {
    std::vector<std::vector<uint8_t>> out;
    w.pump();
    uint32_t size = 0;
    while (w.c(i).p2pAvailable(&size, channel)) {
      std::vector<uint8_t> buf(size);
      PlOnlineId from = 0;
      w.c(i).readP2P(buf.data(), size, &size, &from, channel);
      out.push_back(buf);
    }
    return out;
  }
  OnlineWorld w;
  PlOnlineId lobby = 0;
};

TEST(OnlineP2P, MembersReachEachOtherOnly) {
  OnlinePair p;
  const uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_TRUE(p.w.c(0).sendP2P(plOnlineUserId(2), hello, 5, kPlP2PReliable, 0));
  EXPECT_TRUE(p.w.c(2).sendP2P(plOnlineUserId(2), hello, 5, kPlP2PReliable, 0));  // not a member: dropped
  p.w.pump();
  uint32_t size = 0;
  ASSERT_TRUE(p.w.c(1).p2pAvailable(&size, 0));
  EXPECT_EQ(size, 5u);
  // A read into a small buffer copies what fits, tells the true size and
  // consumes the packet; the sender is the one the service saw.
  uint8_t small[2] = {};
  PlOnlineId from = 0;
  ASSERT_TRUE(p.w.c(1).readP2P(small, 2, &size, &from, 0));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(small[0], 'h');
  EXPECT_EQ(small[1], 'e');
  EXPECT_EQ(from, plOnlineUserId(1));
  EXPECT_FALSE(p.w.c(1).p2pAvailable(&size, 0));
  EXPECT_FALSE(p.w.c(1).readP2P(small, 2, &size, &from, 0));
  // Reads take their own channel only.
  EXPECT_TRUE(p.w.c(1).sendP2P(plOnlineUserId(1), hello, 3, kPlP2PUnreliable, 1));
  p.w.pump();
  EXPECT_FALSE(p.w.c(0).p2pAvailable(&size, 0));
  EXPECT_TRUE(p.w.c(0).p2pAvailable(&size, 1));
  EXPECT_TRUE(p.w.c(0).acceptP2P(plOnlineUserId(2)));
  EXPECT_EQ(p.w.c(0).accepted().size(), 1u);
}

// A game that stops reading while its peer goes on sending (the peer's
// every payload at its longest, as when nothing it sent is acknowledged):
// what waits unread stays small, the newest unreliable packets and every
// reliable one are kept.
TEST(OnlineP2P, WhatWaitsUnreadIsBoundedAndKeepsTheNewestAndTheReliable) {
  OnlinePair p;
  std::vector<uint8_t> packet(1024);
  for (uint32_t n = 0; n < 3000; ++n) {
    packet[0] = uint8_t(n);
    packet[1] = uint8_t(n >> 8);
    const int type = n % 1000 == 0 ? kPlP2PReliable : kPlP2PUnreliable;
    ASSERT_TRUE(p.w.c(0).sendP2P(plOnlineUserId(2), packet.data(), uint32_t(packet.size()), type, 0));
    if (n % 50 == 49) p.w.pump();
  }
  const auto got = p.drain(1);
  size_t bytes = 0;
  for (const auto& g : got) bytes += g.size();
  EXPECT_LE(bytes, 256u * 1024u);
  ASSERT_GE(got.size(), 3u);
  std::vector<uint32_t> numbers;
  for (const auto& g : got) numbers.push_back(uint32_t(g[0] | g[1] << 8));
  EXPECT_EQ(numbers[0], 0u);  // reliable, kept from the start
  EXPECT_TRUE(std::find(numbers.begin(), numbers.end(), 1000u) != numbers.end());
  EXPECT_TRUE(std::find(numbers.begin(), numbers.end(), 2000u) != numbers.end());
  EXPECT_EQ(numbers.back(), 2999u);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_TRUE(p.w.c(1).loggedOn());
}

TEST(OnlineP2P, SendRefusesWhatCannotTravel) {
  OnlinePair p;
  std::vector<uint8_t> big(kPlOnlinePayloadMax + 1, 7);
  struct Case {
    uint32_t size;
    int type;
    int channel;
    PlOnlineId to;
    bool sent;
  } cases[] = {
      {uint32_t(kPlOnlinePayloadMax), kPlP2PReliable, 0, plOnlineUserId(2), true},
      {uint32_t(kPlOnlinePayloadMax + 1), kPlP2PReliable, 0, plOnlineUserId(2), false},
      {0, kPlP2PReliable, 0, plOnlineUserId(2), false},
      {4, 1, 0, plOnlineUserId(2), false},
      {4, kPlP2PUnreliable, 256, plOnlineUserId(2), false},
      {4, kPlP2PUnreliable, 0, plOnlineLobbyId(1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.w.c(0).sendP2P(c.to, big.data(), c.size, c.type, c.channel), c.sent) << c.size << " " << c.type;
  }
  EXPECT_EQ(p.drain(1).size(), 1u);
  EXPECT_TRUE(p.w.c(1).loggedOn());
}

TEST(OnlineP2P, ReliableStaysInOrderWhileUnreliableLosesAShare) {
  PL_ONLINE_SERVICE_CONFIG config;
  config.lossPercent = 30;
  config.seed = 7;
  OnlinePair p(config);
  for (uint32_t i = 0; i < 400; ++i) {
    const uint8_t bytes[4] = {uint8_t(i), uint8_t(i >> 8), 0, 0};
    p.w.c(0).sendP2P(plOnlineUserId(2), bytes, 4, i % 2 ? kPlP2PUnreliable : kPlP2PReliable, i % 2);
  }
  const auto reliable = p.drain(1, 0);
  const auto unreliable = p.drain(1, 1);
  ASSERT_EQ(reliable.size(), 200u);
  for (size_t k = 0; k < reliable.size(); ++k) EXPECT_EQ(reliable[k][0] | reliable[k][1] << 8, int(2 * k));
  EXPECT_GT(unreliable.size(), 110u);
  EXPECT_LT(unreliable.size(), 170u);
}

TEST(OnlineP2P, UnreliableDelayAndJitterHoldPacketsUntilDue) {
  PL_ONLINE_SERVICE_CONFIG config;
  config.delayMs = 50;
  config.jitterMs = 20;
  OnlinePair p(config);
  const uint8_t b[1] = {1};
  p.w.c(0).sendP2P(plOnlineUserId(2), b, 1, kPlP2PUnreliable, 0);
  p.w.c(0).sendP2P(plOnlineUserId(2), b, 1, kPlP2PReliable, 0);  // reliable is not delayed
  EXPECT_EQ(p.drain(1).size(), 1u);
  plClockAdvance(49);
  EXPECT_EQ(p.drain(1).size(), 0u);
  plClockAdvance(21);
  EXPECT_EQ(p.drain(1).size(), 1u);
}

TEST(OnlineP2P, FaultInjectorRewritesTruncatesAndDuplicates) {
  struct Case {
    const char* what;
    PL_ONLINE_FAULT fault;
    std::vector<std::vector<uint8_t>> expect;  // what B reads of the packets {1,2,3} and {4,5,6}
  };
  PL_ONLINE_FAULT rewrite;
  rewrite.action = PL_ONLINE_FAULT::kRewrite;
  rewrite.offset = 1;
  rewrite.bytes = {9, 9, 9};  // past the end is left out
  PL_ONLINE_FAULT truncate;
  truncate.action = PL_ONLINE_FAULT::kTruncate;
  truncate.length = 1;
  truncate.skip = 1;
  PL_ONLINE_FAULT dup;
  dup.action = PL_ONLINE_FAULT::kDuplicate;
  PL_ONLINE_FAULT otherSender = dup;
  otherSender.sender = 2;
  PL_ONLINE_FAULT otherQueue = dup;
  otherQueue.queue = 0;
  const Case cases[] = {
      {"rewrite", rewrite, {{1, 9, 9}, {4, 5, 6}}},
      {"truncate the second", truncate, {{1, 2, 3}, {4}}},
      {"duplicate", dup, {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}},
      {"another sender", otherSender, {{1, 2, 3}, {4, 5, 6}}},
      {"another queue", otherQueue, {{1, 2, 3}, {4, 5, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PL_ONLINE_SERVICE_CONFIG config;
    config.faults.push_back(c.fault);
    OnlinePair p(config);
    const uint8_t one[3] = {1, 2, 3}, two[3] = {4, 5, 6};
    p.w.c(0).sendP2P(plOnlineUserId(2), one, 3, kPlP2PReliable, 0);
    p.w.c(0).sendP2P(plOnlineUserId(2), two, 3, kPlP2PReliable, 0);
    EXPECT_EQ(p.drain(1), c.expect);
  }
}

}  // namespace
