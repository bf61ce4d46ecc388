// A lobby service a test (or a fuzzing harness) plays itself for one
// client: it answers the client's Hello at once with a challenge signed by
// an identity of its own, opens what the client sends after it, and seals
// what the test delivers, so that the client's own sign-in and seal stand
// between the test's messages and what the client makes of them.
#pragma once
#include <deque>
#include <utility>
#include <vector>

#include "platform/online/plOnlineIdentity.h"
#include "platform/online/plOnlineLink.h"
#include "platform/online/plOnlineSeal.h"
#include "platform/online/plOnlineSignIn.h"

class OnlineFakeService final : public PlOnlineLink {
 public:
  OnlineFakeService() { plOnlineIdentityFresh(&identity); }
  bool up() const override { return up_; }
  void send(int channel, const std::vector<uint8_t>& bytes) override {
    if (!up_) return;
    std::vector<uint8_t> plain;
    if (seal.active()) {
      if (!seal.open(channel, bytes.data(), bytes.size(), &plain)) plain.clear();
    } else {
      plain = bytes;
    }
    sent.push_back(plain);
    if (!seal.active() && !plain.empty() && plain[0] == kPlMsgHello && answerHello) challengeHello(plain);
    if (welcomeProof && !plain.empty() && plain[0] == kPlMsgProof) welcome();
  }
  bool poll(int* channel, std::vector<uint8_t>* bytes) override {
    if (inbox.empty()) return false;
    *channel = inbox.front().first;
    *bytes = std::move(inbox.front().second);
    inbox.pop_front();
    return true;
  }
  void close() override { up_ = false; }

  // Seals a message and puts it on the way to the client.
  void deliver(int channel, const std::vector<uint8_t>& plain) { inbox.emplace_back(channel, seal.seal(channel, plain)); }
  void welcome() { deliver(kPlWireControl, PlWireWriter(kPlMsgWelcome).u8(0).bytes()); }

  // What the challenge says, and what the service does.
  PL_SIGNIN_SIGNER identity;
  uint8_t standing = kPlStandingNew;
  bool durable = true;
  bool answerHello = true;   // the Hello is answered with the challenge
  bool welcomeProof = true;  // the proof is answered with a welcome
  // What the client sent (opened once sealed; empty when it did not open).
  std::vector<std::vector<uint8_t>> sent;
  std::deque<std::pair<int, std::vector<uint8_t>>> inbox;
  PlOnlineSeal seal;
  PL_SIGNIN_CHALLENGE challenge;

 private:
  void challengeHello(const std::vector<uint8_t>& hello) {
    PlWireReader r(hello.data() + 1, hello.size() - 1);
    r.u32();
    const uint32_t account = r.u32();
    r.text(kPlOnlineNameMax);
    const uint8_t* nonce = r.raw(kPlSignInNonceSize);
    PL_SIGNIN_EXCHANGE mine;
    PL_SEAL_KEYS keys;
    if (!r.done() || !plSignInExchange(&mine) || !plSignInServiceKeys(mine, nonce, &keys)) return;
    challenge.standing = standing;
    challenge.durable = durable;
    std::copy(mine.pub, mine.pub + kPlSignInNonceSize, challenge.challenge);
    inbox.emplace_back(kPlWireControl, plSignInChallenge(&challenge, identity, nonce, account));
    seal.start(keys);
  }
  bool up_ = true;
};
