// What every co-op move of the two players shares, and what the single
// player's moves and the state machine ask of them: the world freeze while
// the pair forms and the double move's hold of the enemies, the grip
// attachment that hangs one player at the other's hand, the side and ceiling
// clearance and the room test before a pairing, the pair leader of the
// forced-run push, the carry flight cooldown, the leap that sends one player
// to the other, the co-op spin ball's speed hold and its end test, the water
// entry line and the pad pulse of the co-op states.
//
// The per-state words of a co-op state: word[0] the state counter (a frame
// count, a phase or a body-spin step), word[1] the co-op mode (the lift mode
// 0..3 while pairing), word[2] the state timer (an integer or a float).
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// Mode flags of the pair.
inline constexpr uint32_t kGmPlyMdCoopArrived = 0x2;
inline constexpr uint32_t kGmPlyMdCoopPaired = 0x4;
inline constexpr uint32_t kGmPlyMdCoopHangs = 0x8;
inline constexpr uint32_t kGmPlyMdCoopAirLift = 0x200;
inline constexpr uint32_t kGmPlyMdCoopEndReq = 0x40000;
// The distance between the two players of a pair.
inline constexpr float kGmPlyCoopGap = 22.92f;

inline uint32_t& gmPlyCoopCounter(GM_PLY_WORK* p) { return p->obj.word[0].u; }
inline int32_t& gmPlyCoopMode(GM_PLY_WORK* p) { return p->obj.word[1].i; }
inline GM_OBJ_WORD& gmPlyCoopTimer(GM_PLY_WORK* p) { return p->obj.word[2]; }

// The world freeze: one pause entry of owner 2 at level 1 (never two; none
// when the stack is full), stage status bits 0x400 and 0x800 cleared and the
// countdown songs paused. The end pops the entry when it is on top, sets the
// two bits again and resumes the songs.
void gmPlyCoopFreezeBegin(GM_PLY_WORK* ply);
void gmPlyCoopFreezeEnd(GM_PLY_WORK* ply);
// The world while the double move runs: enemies keep colliding through the
// freeze (those of the stage's one kept type excepted) and, online, both
// players carry the hold flag; the release lets every enemy and gimmick of
// the stage go again.
void gmPlyDoubleHoldEnemies(GM_PLY_WORK* ply);
void gmPlyDoubleReleaseEnemies(GM_PLY_WORK* ply);

// The hand nodes relative to the player in draw space (y flipped); either
// output may be null. grip is the second hand's, the one that attaches.
void gmPlyGetGripOffsets(const GM_PLY_WORK* ply, float grip[3], float second[3]);
// Hangs the player so that both grip points meet (depth only while a body
// turn of states 62..64 turns the grip); the forced-run push is added outside
// states 46..51; the move becomes the frame displacement.
void gmPlyCoopAttach(GM_PLY_WORK* ply, GM_PLY_WORK* other);
// Pushes the player off the walls so that the other fits 22.92 units behind
// (slot 0) or ahead (the partner), keeping a margin of 3 (mode 2) or 5
// (mode 3) from the walls.
void gmPlyCoopClearSides(GM_PLY_WORK* ply, int32_t mode);
// Pushes the player down from a low ceiling: 31.5 units of room in mode 2,
// 31.0 in mode 3; other modes do nothing.
void gmPlyCoopClearAbove(GM_PLY_WORK* ply, int32_t mode);
// 1 when the pair can form here: a level floor always, else enough height
// for the lead (60, 50 in water) without a cell of attribute 0x40 in zone 2.
int gmPlyCoopCheckRoom(GM_PLY_WORK* ply);
// 1 for the player that takes the forced-run push of a formed pair.
int gmPlyCoopIsPairLeader(const GM_PLY_WORK* ply);
// Ends the pair on this player: arrival, hang and ball flags off, slope pull
// on, the cooldown on both.
void gmPlyCoopRelease(GM_PLY_WORK* ply);
// Carry flight timer of both players: 90 frames plus 30 for each lift of the
// partner's air chain after the first.
void gmPlyCoopSetCooldown(GM_PLY_WORK* ply);
// The co-op button, and the spin ball's speed hold at its start.
inline constexpr uint16_t kGmPlyCoopButton = 0x4000;
inline constexpr float kGmPlyCoopBallHold = 15.0f;
// Keeps the ball's roll at the spin speed hold in the facing direction.
void gmPlyCoopHoldSpinSpeed(GM_PLY_WORK* ply);
// 1 while the spin ball rolls on: the co-op button stays up, the hold lasts,
// the partner asked for no end and (with actChecked) neither player has
// finished the act.
int gmPlyCoopBallGoesOn(GM_PLY_WORK* ply, int actChecked);
void gmPlySetModelSpeed(GM_PLY_WORK* ply, float speed);
// Plans the leap to the other player's point `distance` ahead along its floor
// (y offset added): 8 units a frame on an arc, over ringFrames frames (at
// least 1) with the rise step in ringLift. The step returns 1 on the frame the
// leap ends.
void gmPlyCoopLeapPlan(GM_PLY_WORK* ply, float yOffset, float distance);
int gmPlyCoopLeapStep(GM_PLY_WORK* ply);
// The last frame's x/y displacement length of the partner of the pair.
float gmPlyCoopCarrierSpeed(GM_PLY_WORK* ply);
// 1 on the frame a grounded player's feet cross the water line downward on a
// floor that is not a wall.
int gmPlyCheckWaterEntry(const GM_PLY_WORK* ply);
// The co-op pad pulse: 30 frames at strength on both motors, silenced by a
// pause at or above pauseLevel; on the player's own slot or on both.
void gmPlyCoopPulse(const GM_PLY_WORK* ply, int both, uint16_t strength, int32_t pauseLevel);
