// The co-op sync layer: one sync manager (aoNetSync) that stamps every
// outgoing payload with the 8-byte header, and one current channel (state,
// input or message) that carries the payloads of one protocol phase over the
// session's two packet queues. Manager and channels live in the current
// online context, so two peers in one process each have their own.
//
// Per frame every user runs, in this order: aoSyncSendStep, aoSessionStep,
// aoSessionRun, aoSyncReceive, then its own phase logic.
//
// Anything inconsistent is a protocol error (aoSyncFail): the session is
// deleted and the online mode becomes 0, so every later query answers
// offline. A missing manager or channel under an accessor is one too.
// Offline (online mode below 2, no session, or the session not in game)
// the channels send nothing and the step and end tests answer true.
#pragma once
#include <cstddef>
#include <cstdint>

#include "online/net/aoSyncWire.h"

// A send is forced once more frames than this passed without one.
inline constexpr int32_t kAoSyncKeepAliveFrames = 59;

// The members as the session has them (count 0 without a session).
struct AO_SYNC_MEMBERS {
  int32_t own = 0;
  int32_t count = 0;
  uint8_t active[2] = {};
};

// A side message record: the counter of the payload that brought it, its
// length and its bytes (capacity S, inside the channel's block).
struct AO_SYNC_SIDE {
  uint32_t counter = 0;
  uint16_t length = 0;
  uint8_t* bytes = nullptr;
};

class aoNetSync {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  virtual ~aoNetSync() = default;

  // Writes the own header for a new payload: counter + 1, dirty cleared.
  void Build(uint8_t* out);

  AO_SYNC_HEADER own;
  AO_SYNC_HEADER peers[2];  // the latest header accepted from each member
  uint32_t endWait = 0;     // 0 until the own end is requested, then counted up per frame
  int32_t dirty = 0;        // the step tag or the end flag changed: the next send is forced
  // Frames since another active member was last heard from, counted at each
  // receive (aoSyncListen), and each member's header counter as last heard.
  uint32_t sinceHeard = 0;
  uint32_t heardCounter[2] = {};
};

class aoSyncChannel {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  virtual ~aoSyncChannel() = default;
  // Once per frame; returns non-zero when the send counts as done.
  virtual int32_t Send(int32_t force) = 0;
  // Once per frame, after the session has read the frame's packets.
  virtual void Receive() = 0;

  uint8_t kind = kAoSyncKindNone;
  uint8_t* block = nullptr;  // every buffer of the channel, made when it opens
};

// --- manager and channels ------------------------------------------------------

// Resets the idle count, deletes the channels and any manager, and makes a
// fresh manager; offline (mode below 2 or the session not in game) it first
// deletes the session and sets the online mode to 0.
void aoSyncCreate();
// Deletes the manager when there is one (the channels stay).
void aoSyncManagerDelete();
aoNetSync* aoSyncGet();
// Send of the current channel, forced when the manager is dirty or more than
// 59 frames passed since the last send; counts the end wait. Without a
// channel nothing is sent.
void aoSyncSendStep();
// Receive of the current channel (nothing without one), then aoSyncListen.
void aoSyncReceive();
// Heard means a payload of another active member with a newer header counter
// arrived, of any phase and channel: a peer that is gone sends nothing at
// all, while one whose replies a lossy link holds back keeps sending. Once a
// frame: sinceHeard goes back to 0 when such a member's counter moved, else
// it counts up.
void aoSyncListen(aoNetSync* sync, const AO_SYNC_MEMBERS& members);
// The manager's sinceHeard; without a manager nothing is heard (UINT32_MAX).
uint32_t aoSyncFramesSinceHeard();
// The manager's phase id; packets of another phase are ignored.
void aoSyncSetPhase(uint8_t phase);
void aoSyncOpenState(uint8_t size, uint16_t interval);
void aoSyncOpenMsg(uint8_t size, uint8_t sideCapacity);
// The delay is clamped to 15; a delay whose low byte is 0 is a protocol error.
void aoSyncOpenInput(int32_t delay, uint8_t sideCapacity);
// Deletes every channel (no error when none exists).
void aoSyncDropChannels();
// The phase id, then a new channel of that kind (the lockstep phases open
// their channels this way).
void aoSyncOpenStateIn(uint8_t phase, uint8_t size, uint16_t interval);
// A message channel of 4-byte elements with a side capacity of 4: the
// resting place of a lockstep between exchanges.
void aoSyncOpenRestIn(uint8_t phase);
// A zero message element every eighth frame keeps a resting link alive.
void aoSyncKeepAlive(uint32_t frame);

// --- steps and ending -------------------------------------------------------------

void aoSyncNextStep();
bool aoSyncPeersAtStep();
void aoSyncRequestEnd();
bool aoSyncPeerEnding();
bool aoSyncAllEnded();

// The cores of the three tests above (online only).
bool aoSyncCheckSteps(const aoNetSync& sync, const AO_SYNC_MEMBERS& members);
bool aoSyncAnyEnd(const aoNetSync& sync, const AO_SYNC_MEMBERS& members);
bool aoSyncEveryEnd(const aoNetSync& sync, const AO_SYNC_MEMBERS& members);

// --- state channel ------------------------------------------------------------------

int32_t aoSyncStateSize();  // 4 after the error when there is no state channel
bool aoSyncStateInSync();   // the turn is the own one
void aoSyncStateWrite(const void* element);
void aoSyncStateFinish();
// The element last received from member i (the own index: the own element as
// looped back); null outside 0..1 or without a state channel.
const uint8_t* aoSyncStatePeer(int32_t member);

// --- message channel ----------------------------------------------------------------

void aoSyncMsgWrite(const void* element);
// The element last received from member i (zeros until one came); null
// outside 0..1 or without a message channel.
const uint8_t* aoSyncMsgPeer(int32_t member);

// --- input channel -------------------------------------------------------------------

bool aoSyncInputReady();
// The frames the input channels of this context were not ready, and the
// peer's inputs they took after the first payload carrying them was lost or
// overtaken (counts for diagnostics).
int32_t aoSyncStalledFrames();
int32_t aoSyncRecoveredInputs();
// The own input (4 bytes) for the current frame; a protocol error when not ready.
void aoSyncInputWrite(const void* element);
// Member i's input (4 bytes) for frame current - D; a protocol error when not
// ready (null then).
const uint8_t* aoSyncInputGet(int32_t member);

// --- side messages (input or message channel) ---------------------------------------

// A message longer than the side capacity is a protocol error.
void aoSyncSidePost(const void* bytes, int32_t length);
int32_t aoSyncSideLen(int32_t member);
const uint8_t* aoSyncSideGet(int32_t member);

// --- shared -------------------------------------------------------------------------------

// Keeps the header as member i's latest when its counter is newer; answers
// whether member i's latest header carries the own phase id. A member index
// outside the member count is a protocol error (false).
bool aoSyncAcceptHeader(int32_t member, const AO_SYNC_HEADER& header);
// Online and in game: online mode 1 and leave the lobby.
void aoSyncGiveUp();
// Protocol error: the session is deleted and the online mode becomes 0.
void aoSyncFail();
// Online mode below 2, no session, or the session not in game.
bool aoSyncOffline();
AO_SYNC_MEMBERS aoSyncMembers();
// Stages a payload on the unreliable (0) or reliable (1) queue.
void aoSyncStage(int32_t queue, const uint8_t* bytes, int32_t length);
// Reads the header of a payload of member i and runs header acceptance:
// 1 when the payload is of the own phase and of channel `kind`, 0 when it is
// to be ignored, -1 after a protocol error (stop reading: the session is gone).
int32_t aoSyncTake(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes, int32_t length,
                   uint8_t kind, AO_SYNC_HEADER* header);
// Stores a side message read from member i's reliable payload when its
// counter is newer than the record's and it holds at most `capacity` bytes.
void aoSyncSideKeep(AO_SYNC_SIDE* side, uint8_t capacity, const AO_SYNC_HEADER& header, const uint8_t* bytes,
                    int32_t length);
