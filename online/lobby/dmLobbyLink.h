// The lobby's ready link: host and guest, sitting in the lobby's rooms, see
// each other and confirm that they are ready over one state channel of the
// sync layer (phase 14). Each side publishes an 8-byte element {flags,
// region}; the link climbs a short ladder of steps that both sides pass
// together (hello, ready, confirm, commit) and at the top starts the co-op
// progress exchange. The rooms read the link's copies of both elements for
// the ready marks and region icons; the lobby sets and clears the own ready
// bit from the player's input.
//
// A four-part object (Release, IsReady, IsReleased, Update). It runs in the
// online context current when its Update is called. Game thread only.
#pragma once
#include <cstdint>

#include "ui/dmPart.h"
#include "ui/dmProgram.h"

// The wire element (8 bytes, little-endian, field by field).
struct AO_LOBBY_READY {
  uint32_t flags = 0;
  int32_t region = 0;
};
inline constexpr int32_t kAoLobbyReadySize = 8;
inline constexpr uint8_t kAoLobbyReadyPhase = 14;
inline constexpr uint16_t kAoLobbyReadyInterval = 10;

// Element flags.
inline constexpr uint32_t kAoReadyHost = 0x1;
inline constexpr uint32_t kAoReadyGuest = 0x2;
inline constexpr uint32_t kAoReadyReady = 0x4;
inline constexpr uint32_t kAoReadyConfirm = 0x8;
inline constexpr uint32_t kAoReadyCommit = 0x10;
inline constexpr uint32_t kAoReadyCancel = 0x20;

void aoLobbyReadyWrite(const AO_LOBBY_READY& in, uint8_t out[kAoLobbyReadySize]);
AO_LOBBY_READY aoLobbyReadyRead(const uint8_t in[kAoLobbyReadySize]);

// Link flags.
inline constexpr uint32_t kDmLinkRunning = 0x1;
inline constexpr uint32_t kDmLinkReady = 0x2;
inline constexpr uint32_t kDmLinkPublish = 0x4;
inline constexpr uint32_t kDmLinkHost = 0x8;
inline constexpr uint32_t kDmLinkModeZero = 0x10;
inline constexpr uint32_t kDmLinkDone = 0x20;
inline constexpr uint32_t kDmLinkFailed = 0x40;
inline constexpr uint32_t kDmLinkPeerCancel = 0x80;

class dmLobbyLinkParts : public gm::CReleasePart,
                         public gm::CIsReadyPart,
                         public gm::CIsReleasedPart,
                         public gm::CUpdatePart {};

class dmLobbyLink final : public dmLobbyLinkParts {
 public:
  dmLobbyLink() = default;
  ~dmLobbyLink() override = default;

  // Host flag and mode-0 flag (bits 0x8, 0x10), the region from the
  // session, then Start.
  int Setup(bool host, bool modeZero);
  // Only when released: flags = running (keeping host and mode-0), the
  // session starts the game, step WaitGame; 1. Otherwise 0.
  int Start();

  // Nothing when released; ready cleared; the sync end asked when a
  // manager exists (the update then ends the link).
  void Release() override;
  bool IsReady() const override { return (flags & kDmLinkReady) != 0; }
  bool IsReleased() const override { return (flags & kDmLinkRunning) == 0; }
  void Update() override;

  // The persona name of member 0 (first) or 1 into out (17 bytes, at most
  // 16 characters): "ERROR" unless ready in a session in game with that
  // member; all zero bytes when not ready.
  void MemberName(char* out, bool first) const;
  // Ready and the received element of the own role has the ready bit.
  bool OwnReady() const;
  // Ready and both received elements have the ready bit.
  bool BothReady() const;

  uint32_t flags = 0;
  int32_t region = 0;
  AO_LOBBY_READY own;
  AO_LOBBY_READY host;   // the latest element received with the host bit
  AO_LOBBY_READY guest;  // ... with the guest bit
  DM_STATE<dmLobbyLink> state;

  void StWaitGame();
  void StOpenChannel();
  void StHello();
  void StWaitReady();
  void StConfirm();
  void StCommit();
  void StExchange();
  void StPeerCancel();
  void StEnd();

 private:
  void Publish();
  const AO_LOBBY_READY& Other() const { return (flags & kDmLinkHost) ? guest : host; }
};
