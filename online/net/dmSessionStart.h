// The session start, scene 16 of the sequence: between an online game and
// the menus. It brings the online session back to its start (no lobby,
// online mode 3) while it still pumps the network, tells the player with a
// notice why the online game ended, keeps the title sound bank loaded for
// the menu that follows, and leaves to the main menu (exit 0) or, when an
// invitation is pending, to the forced end (exit 1).
//
// Three records run every frame in this order: the teardown (after the
// network pump), the notice record and the program's state. Game thread
// only.
#pragma once
#include <cstdint>

#include "ui/dmProgram.h"

class dmNoticeIface;

// Why the online game ended, as the notice dialog kind shown (0: none).
inline constexpr int32_t kDmSessionReasonUnset = -1;
inline constexpr int32_t kDmSessionReasonNone = 0;
inline constexpr int32_t kDmSessionReasonQuit = 3;   // "ONLINE018"
inline constexpr int32_t kDmSessionReasonLost = 4;   // "ERROR001": the peer or the service was lost
inline constexpr int32_t kDmSessionDisconnect = 5;   // "DISCONNECT"

// Frames the teardown waits before leaving the lobby when signed in with
// the lobby active; frames of the fades; the least frames "DISCONNECT"
// stays up (more than this).
inline constexpr int32_t kDmSessionLeaveWait = 30;
inline constexpr float kDmSessionFadeFrames = 30.0f;
inline constexpr int32_t kDmSessionDisconnectFrames = 39;
// The clear colour while a notice is up (packed ARGB).
inline constexpr uint32_t kDmSessionClearColour = 0xff201010u;
inline constexpr uint16_t kDmSessionPriority = 0x1000;

class dmSessionStart final : public dmStateProgram<dmSessionStart> {
 public:
  dmSessionStart();
  ~dmSessionStart() override;

  void Update(KY_TCB* task) override;

  // The teardown record (steps 0 to 4; 4 done).
  int32_t teardownStep = 0;
  int32_t teardownFrames = 0;
  int32_t reason = kDmSessionReasonUnset;
  // The notice record (steps 0 to 7; 7 done) and the dialog it shows.
  int32_t noticeStep = 0;
  int32_t noticeIndex = 0;
  dmNoticeIface* notice = nullptr;
  uint8_t closeAsked = 0;

  void StWaitReason();
  void StFadeIn();
  void StNoticeBuilt();
  void StNoticeUp();
  void StDisconnect();
  void StFadeOut();
  void StNoMainPad();
  void StEnd();

 private:
  void Teardown();
  void NoticeRecord();
  void ShowNotice(int32_t index);
  void CloseNotice();
  void FadeOut();
  // The notice this record opened is gone (closed and released).
  bool NoticeGone() const;
};

// The create function of sequence entry 16 (the argument block is unused).
void dmSessionStartCreate(void* args);
// The program while it exists (tests).
dmSessionStart* dmSessionStartGet();
