// The lobby session: the one object that makes, finds, joins and leaves a
// two-player lobby on the online service, keeps its members and carries the
// two packet queues of the frame. Screens reach it through the facade
// (online/net/aoSession.h), whose per-frame calls pump it.
#pragma once
#include <cstdint>

#include "online/net/aoLobbyData.h"
#include "online/net/aoNetQueue.h"
#include "platform/online/plOnlineTypes.h"
#include "shell/gmStepTask.h"

inline constexpr int32_t kAoFoundMax = 20;
inline constexpr int32_t kAoUnreliableCapacity = 128;
inline constexpr int32_t kAoReliableCapacity = 4;

struct AO_LOBBY_MEMBER {
  char name[kAoPersonaNameSize];
  int32_t zero;
  int32_t active;
  PlOnlineId id;
};

// A call-result registration: a new call replaces the one held.
struct AoCallResult {
  PlOnlineCall call = 0;
  void Set(PlOnlineHandler* owner, PlOnlineCall next);
  void Clear(PlOnlineHandler* owner) { Set(owner, 0); }
};

class aoLobbySession final : public gm::CStepTask, public PlOnlineHandler {
 public:
  enum State : int32_t {
    kIdle = 0, kCreating, kSearching, kListed, kJoining, kInLobby, kStarting, kInGame, kLeft
  };

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  // A session from settings (state 0) or one joining an invited lobby (state 4).
  explicit aoLobbySession(const AO_LOBBY_SETTINGS& settings);
  explicit aoLobbySession(PlOnlineId invitedLobby);
  ~aoLobbySession() override;

  void onOnline(int id, const void* data, bool ioFailure) override;

  bool CreateLobby(int32_t privateFlag);  // false: a setting out of range
  bool Search();                          // false: region or range out of range
  void JoinFound(int32_t n);
  void RequestStart() { if (state_ == kInLobby) startRequest_ = 1; }
  void Leave();

  // Sends the staged payloads to every other member; false on an invalid member id.
  bool SendQueued();
  void ReceivePackets();
  // Flushes both queues into the row (none outside 0..1).
  void FlushQueues(int32_t row);

  int32_t State() const { return state_; }
  int32_t Role() const { return role_; }
  int32_t OwnIndex() const { return ownIndex_; }
  int32_t OwnerIndex() const { return ownerIndex_; }
  int32_t MemberCount() const { return memberCount_; }
  int32_t FoundCount() const { return foundCount_; }
  int32_t StayWhenAlone() const { return stayWhenAlone_; }
  int32_t StartRequest() const { return startRequest_; }
  PlOnlineId Lobby() const { return lobby_; }
  const AO_LOBBY_INFO& Info() const { return info_; }
  const AO_LOBBY_INFO* Found(int32_t n) const;
  const AO_LOBBY_MEMBER& Member(int32_t i) const { return members_[i & 1]; }
  AO_NET_QUEUE& Unreliable() { return unreliable_; }
  AO_NET_QUEUE& Reliable() { return reliable_; }

 private:
  void Init();
  void Reset();
  bool Refresh(bool full);
  void Fail();  // online mode 1 and leave
  void SetState(int32_t state) { state_ = state; }

  void StepEmpty();
  void StepCreating();
  void StepSearching();
  void StepJoining();
  void StepLobbyWait();
  void StepStart1();
  void StepStart2();
  void StepGame();
  void StepReset();

  void OnCreated(const PL_ONLINE_LOBBY_CREATED& r);
  void OnList(const PL_ONLINE_LOBBY_LIST& r);
  void OnEntered(const PL_ONLINE_LOBBY_ENTER& r);

  int32_t state_ = kIdle;
  AO_LOBBY_SETTINGS settings_{};
  int32_t private_ = 0;
  int32_t foundCount_ = 0;
  AO_LOBBY_INFO* found_ = nullptr;
  PlOnlineId foundIds_[kAoFoundMax] = {};
  AO_LOBBY_INFO info_{};
  int32_t startRequest_ = 0;
  int32_t role_ = 0;
  int32_t stayWhenAlone_ = 0;
  int32_t memberCount_ = 0;
  AO_LOBBY_MEMBER members_[2] = {};
  int32_t ownIndex_ = 0;
  int32_t ownerIndex_ = 0;
  AO_NET_QUEUE unreliable_;
  AO_NET_QUEUE reliable_;
  uint8_t sendBuffer_[kAoNetPacketMax + 2] = {};
  PlOnlineId lobby_ = 0;
  AoCallResult created_;
  AoCallResult entered_;
  AoCallResult listed_;
  bool memberCallback_ = false;
};
