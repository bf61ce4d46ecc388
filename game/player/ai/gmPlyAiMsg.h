// Messages to the computer-steered players: a double-banked queue of fixed
// five-word messages, a pool of fixed blocks for the data that does not fit
// in the words, and the registry of message targets by id, which also fixes
// the order the targets are updated in each frame.
//
// Messages posted during a frame land in the write bank; the controller task
// flips the banks, updates every target and then delivers the bank filled
// during the previous frame, so a message is never delivered in the run that
// is under way. Game thread only.
#pragma once
#include <cstdint>
#include <list>
#include <map>

using GM_MSG_RELEASE = void (*)(void* data);

struct GM_MESSAGE {
  uint32_t mode;  // 2: id is the followed slot; 3: id looked up from the receiver
  int32_t target;
  int32_t code;
  void* data;              // or null
  GM_MSG_RELEASE release;  // called with data after delivery when both are set
};

// Message codes.
inline constexpr int32_t kGmMsgOutsideControl = 2;
inline constexpr int32_t kGmMsgSteerAgain = 3;
inline constexpr int32_t kGmMsgObstacle = 4;
inline constexpr int32_t kGmMsgMoveTo = 5;
inline constexpr int32_t kGmMsgHold = 6;
inline constexpr int32_t kGmMsgResume = 7;
inline constexpr int32_t kGmMsgLeader = 8;

inline constexpr uint32_t kGmMsgBankSize = 32;
inline constexpr uint32_t kGmMsgNoBank = 3;

struct GM_MESSAGE_QUEUE {
  uint8_t active;  // posts are accepted only while set (the posters test it)
  uint32_t readBank;
  uint32_t writeBank;
  uint32_t count[2];
  GM_MESSAGE bank[2][kGmMsgBankSize];
};

// The queue; inactive, read bank 3, write bank 0 and empty on first use.
GM_MESSAGE_QUEUE* gmMessageQueueGet();
// Releases every pending message's data once, then empties both banks (read
// bank 3, write bank 0). The active flag stays.
void gmMessageQueueReset(GM_MESSAGE_QUEUE* queue);
bool gmMessageQueueIsIdle(const GM_MESSAGE_QUEUE* queue);
void gmMessageQueueClose(GM_MESSAGE_QUEUE* queue);
// False (nothing stored, nothing released) when the write bank is full.
bool gmMessagePost(GM_MESSAGE_QUEUE* queue, const GM_MESSAGE& message);
// While active: the write bank becomes the read bank and the other bank,
// emptied, the write bank.
void gmMessageFlip(GM_MESSAGE_QUEUE* queue);
// While active: each message of the read bank, in posting order, to its
// registered target (unregistered ids are dropped); the data is released
// either way.
void gmMessageDispatch(GM_MESSAGE_QUEUE* queue);

// The data blocks: 32 of kGmMsgBlockSize bytes, first fit by index. The block
// holds one leader record, whose ride reference is a pointer, so the block
// is wider than the 96 bytes of the 32-bit layout; nothing outside the
// process reads it.
inline constexpr uint32_t kGmMsgBlockSize = 104;
inline constexpr uint32_t kGmMsgBlockCount = 32;

struct GM_MSG_POOL {
  uint8_t active;
  uint32_t blockSize;
  uint32_t blockCount;
  uint32_t bitmapSize;
  uint8_t* storage;
  uint8_t* bitmap;  // bit i % 8 of byte i / 8: block i in use
};

GM_MSG_POOL* gmMsgPoolGet();
// Active with 32 blocks and a clear bitmap; stays inactive when the heap
// cannot give the buffers.
void gmMsgPoolOpen(GM_MSG_POOL* pool);
void gmMsgPoolClose(GM_MSG_POOL* pool);
// The lowest free block (not cleared), or null when inactive, when size is
// above the block size or when every block is taken.
void* gmMsgPoolAlloc(GM_MSG_POOL* pool, uint32_t size);
// Frees the block starting at p; any other pointer changes nothing.
void gmMsgPoolFree(GM_MSG_POOL* pool, void* p);
uint32_t gmMsgPoolCountUsed(const GM_MSG_POOL* pool);
// True when p is the start of a block of the pool.
bool gmMsgPoolOwns(const GM_MSG_POOL* pool, const void* p);
// gmMsgPoolFree on the pool: the release of every message with a pool block.
void gmMsgPoolRelease(void* p);
// Clears the bitmap (every block free).
void gmMsgPoolClearAll(GM_MSG_POOL* pool);

namespace gm {

// Everything the registry holds.
class CMessageTarget {
 public:
  CMessageTarget(int32_t id, int32_t orderKey) : id(id), orderKey(orderKey) {}
  virtual ~CMessageTarget();
  CMessageTarget(const CMessageTarget&) = delete;
  CMessageTarget& operator=(const CMessageTarget&) = delete;
  // Once a frame.
  virtual void Update() = 0;
  // True when the message was consumed (delivery does not read it).
  virtual bool HandleMessage(const GM_MESSAGE& message) = 0;

  int32_t id;        // unique within the registry
  int32_t orderKey;  // ascending update order; equal keys by registration
};

}  // namespace gm

// The registry does not own its targets.
struct GM_MSG_REGISTRY {
  uint8_t active;
  std::list<gm::CMessageTarget*> list;  // ascending order key
  std::map<int32_t, gm::CMessageTarget*> map;
};

// The registry, or null when none is made.
GM_MSG_REGISTRY* gmMsgRegistryGet();
// Makes the (inactive, empty) registry unless there is one.
void gmMsgRegistryCreate();
// False while inactive or when the id is taken; else inserted before the first
// target of a greater key.
bool gmMsgRegistryAdd(GM_MSG_REGISTRY* registry, gm::CMessageTarget* target);
void gmMsgRegistryRemove(GM_MSG_REGISTRY* registry, gm::CMessageTarget* target);
gm::CMessageTarget* gmMsgRegistryFind(const GM_MSG_REGISTRY* registry, int32_t id);
// Frees the registry (not its targets) and clears the global pointer.
void gmMsgRegistryDestroy(GM_MSG_REGISTRY* registry);
