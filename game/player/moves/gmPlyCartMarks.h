// The cart ride's side of the track markers. A direction marker applies
// only when the rider's accepted id is its type, else it offers its type;
// at the end of a frame in which none applied the offer is accepted. So a
// marker takes effect from the second frame of contact, and overlapping
// markers compete through the offer. Signal markers raise bits 0x1..0x8 for
// one frame; 0x4 and 0x8 stay latched as 0x40 and 0x80.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

// Air direction marker lock: direction markers wait for one that lifts it.
inline constexpr uint32_t kGmPlyAcCartAirLock = 0x1000000;
// A curve marker is in contact.
inline constexpr uint32_t kGmPlyExCartCurve = 0x8;
inline constexpr uint32_t kGmPlyCartSignalMask = 0xF;
inline constexpr uint32_t kGmPlyCartSignalLatch4 = 0x40;
inline constexpr uint32_t kGmPlyCartSignalLatch8 = 0x80;

// The end-of-frame step of the handshake and the signal bits.
void gmPlyCartMarkStep(GM_PLY_WORK* ply);
