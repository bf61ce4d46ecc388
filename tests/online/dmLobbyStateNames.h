// The lobby's states by name, for tests that record the states entered.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "online/lobby/dmLobby.h"

namespace lobbytest {

using State = void (dmLobby::*)();

// The lookup table behind stateNow. Pointers to members compare only for equality and have no
// ordering or standard hash, so the pairs sit in a plain vector that is searched from the front. A
// state added to dmLobby needs a row here too: without one stateNow answers "?", and a test that
// waits for the state by its name never sees it.
inline const std::vector<std::pair<State, std::string>>& stateNames() {
  // Built on the first call and shared by every file that includes this header, since the function
  // is inline. The strings are what tests compare against, so changing one means changing each
  // test that spells it.
  static const std::vector<std::pair<State, std::string>> names = {
      {&dmLobby::StStart, "Start"},
      {&dmLobby::StWaitFiles, "WaitFiles"},
      {&dmLobby::StLoadTextures, "LoadTextures"},
      {&dmLobby::StWaitTextures, "WaitTextures"},
      {&dmLobby::StReady, "Ready"},
      {&dmLobby::StMenuOpen, "MenuOpen"},
      {&dmLobby::StMenuWaitOpen, "MenuWaitOpen"},
      {&dmLobby::StMenuInput, "MenuInput"},
      {&dmLobby::StMenuDecide, "MenuDecide"},
      {&dmLobby::StMenuWaitClose, "MenuWaitClose"},
      {&dmLobby::StLocalOpen, "LocalOpen"},
      {&dmLobby::StLocalWaitNotice, "LocalWaitNotice"},
      {&dmLobby::StLocalWaitPad, "LocalWaitPad"},
      {&dmLobby::StLocalWaitSetup, "LocalWaitSetup"},
      {&dmLobby::StLocalStart, "LocalStart"},
      {&dmLobby::StLocalCancel, "LocalCancel"},
      {&dmLobby::StLocalWaitClose, "LocalWaitClose"},
      {&dmLobby::StSignIn, "SignIn"},
      {&dmLobby::StSignInAbort, "SignInAbort"},
      {&dmLobby::StSignInLost, "SignInLost"},
      {&dmLobby::StSignInForget, "SignInForget"},
      {&dmLobby::StSignInClose, "SignInClose"},
      {&dmLobby::StOnlineEnter, "OnlineEnter"},
      {&dmLobby::StOnlineOpen, "OnlineOpen"},
      {&dmLobby::StOnlineWaitOpen, "OnlineWaitOpen"},
      {&dmLobby::StOnlineInput, "OnlineInput"},
      {&dmLobby::StOnlineDecide, "OnlineDecide"},
      {&dmLobby::StOnlineWaitClose, "OnlineWaitClose"},
      {&dmLobby::StOnlineLeave, "OnlineLeave"},
      {&dmLobby::StSignedOut, "SignedOut"},
      {&dmLobby::StExitFade, "ExitFade"},
      {&dmLobby::StExitWait, "ExitWait"},
      {&dmLobby::StTeardownBegin, "TeardownBegin"},
      {&dmLobby::StTeardown, "Teardown"},
      {&dmLobby::StTeardownBox, "TeardownBox"},
      {&dmLobby::StTeardownWaitBox, "TeardownWaitBox"},
      {&dmLobby::StTeardownTextures, "TeardownTextures"},
      {&dmLobby::StFinished, "Finished"},
      {&dmLobby::StQuickOpen, "QuickOpen"},
      {&dmLobby::StQuickWaitNotice, "QuickWaitNotice"},
      {&dmLobby::StQuickSession, "QuickSession"},
      {&dmLobby::StQuickSearch, "QuickSearch"},
      {&dmLobby::StQuickJoin, "QuickJoin"},
      {&dmLobby::StQuickNone, "QuickNone"},
      {&dmLobby::StQuickRetryWait, "QuickRetryWait"},
      {&dmLobby::StQuickClose, "QuickClose"},
      {&dmLobby::StQuickWaitClose, "QuickWaitClose"},
      {&dmLobby::StLostSession, "LostSession"},
      {&dmLobby::StLostWaitClose, "LostWaitClose"},
      {&dmLobby::StNoSessionNotice, "NoSessionNotice"},
      {&dmLobby::StShutdownBegin, "ShutdownBegin"},
      {&dmLobby::StShutdown, "Shutdown"},
      {&dmLobby::StShutdownViews, "ShutdownViews"},
      {&dmLobby::StShutdownDone, "ShutdownDone"},
      {&dmLobby::StSettingsOpen, "SettingsOpen"},
      {&dmLobby::StSettingsWaitOpen, "SettingsWaitOpen"},
      {&dmLobby::StSettingsResume, "SettingsResume"},
      {&dmLobby::StSettingsInput, "SettingsInput"},
      {&dmLobby::StSettingsWaitClose, "SettingsWaitClose"},
      {&dmLobby::StStagePickOpen, "StagePickOpen"},
      {&dmLobby::StStagePickWait, "StagePickWait"},
      {&dmLobby::StSessionOpen, "SessionOpen"},
      {&dmLobby::StSessionBoot, "SessionBoot"},
      {&dmLobby::StMatchEnd, "MatchEnd"},
      {&dmLobby::StSessionShutdown, "SessionShutdown"},
      {&dmLobby::StSessionViewsClose, "SessionViewsClose"},
      {&dmLobby::StListOpen, "ListOpen"},
      {&dmLobby::StListWaitSearch, "ListWaitSearch"},
      {&dmLobby::StListInput, "ListInput"},
      {&dmLobby::StListJoin, "ListJoin"},
      {&dmLobby::StListRefresh, "ListRefresh"},
      {&dmLobby::StListReopen, "ListReopen"},
      {&dmLobby::StListNoSession, "ListNoSession"},
      {&dmLobby::StListLost, "ListLost"},
      {&dmLobby::StHostOpen, "HostOpen"},
      {&dmLobby::StHostCreate, "HostCreate"},
      {&dmLobby::StHostEmpty, "HostEmpty"},
      {&dmLobby::StHostAlone, "HostAlone"},
      {&dmLobby::StHostGuest, "HostGuest"},
      {&dmLobby::StHostIdle, "HostIdle"},
      {&dmLobby::StHostDismiss, "HostDismiss"},
      {&dmLobby::StHostReady, "HostReady"},
      {&dmLobby::StHostUnready, "HostUnready"},
      {&dmLobby::StHostBothReady, "HostBothReady"},
      {&dmLobby::StHostStartNotice, "HostStartNotice"},
      {&dmLobby::StHostCancelCreate, "HostCancelCreate"},
      {&dmLobby::StHostCancelGuest, "HostCancelGuest"},
      {&dmLobby::StHostGuestLeft, "HostGuestLeft"},
      {&dmLobby::StHostClose, "HostClose"},
      {&dmLobby::StHostWaitClose, "HostWaitClose"},
      {&dmLobby::StHostDecide, "HostDecide"},
      {&dmLobby::StHostLeave, "HostLeave"},
      {&dmLobby::StRoomOpen, "RoomOpen"},
      {&dmLobby::StRoomWaitLink, "RoomWaitLink"},
      {&dmLobby::StRoomNames, "RoomNames"},
      {&dmLobby::StRoomIdle, "RoomIdle"},
      {&dmLobby::StRoomReady, "RoomReady"},
      {&dmLobby::StRoomUnready, "RoomUnready"},
      {&dmLobby::StRoomBothReady, "RoomBothReady"},
      {&dmLobby::StRoomStartNotice, "RoomStartNotice"},
      {&dmLobby::StRoomClose, "RoomClose"},
      {&dmLobby::StRoomWaitClose, "RoomWaitClose"},
      {&dmLobby::StRoomDecide, "RoomDecide"},
      {&dmLobby::StRoomLeave, "RoomLeave"},
  };
  // The reference stays good for the rest of the run, because the vector is static and const;
  // callers can iterate it without a copy.
  return names;
}

// The current lobby's state by name: "gone" without a lobby, "?" for a state
// the list does not name.
inline std::string stateNow() {
  // Looked up afresh on each call, because the lobby can be deleted between two frames; a pointer
  // kept from an earlier step could dangle.
  const dmLobby* lobby = dmLobbyCurrent();
  // Must come before the loop, which reads through the pointer. No row of the table is called
  // "gone", so a test can wait for that word to learn that the lobby has ended.
  if (!lobby) return "gone";
  for (const auto& [fn, name] : stateNames())
    if (lobby->state.fn == fn) return name;
  // A null state pointer ends here as well, since it equals none of the rows. Two different
  // unlisted states both read "?", so noteState would merge them if they followed each other.
  return "?";
}

// Adds the state to the states entered unless it is the last one there.
inline void noteState(std::vector<std::string>* seen, const std::string& state) {
  // The empty test comes first because back() on an empty vector is undefined. Only neighbouring
  // repeats are dropped: Ready, Ready, MenuOpen, Ready is kept as Ready, MenuOpen, Ready. The list
  // holds what the caller sampled, so a state entered and left between two samples is not in it.
  if (seen->empty() || seen->back() != state) seen->push_back(state);
}

// Whether the states entered hold `want` in its order (others between).
inline bool seenInOrder(const std::vector<std::string>& seen, const std::vector<std::string>& want) {
  // Index of the next wanted name, which is also the number found so far. With seen A, B, C and
  // want A, C it goes 1, 1, 2. One entry of seen satisfies at most one wanted name, so want A, A
  // needs A recorded twice. Taking the earliest match each time is enough, as it leaves the
  // longest rest to search.
  size_t k = 0;
  for (const std::string& s : seen)
    if (k < want.size() && s == want[k]) ++k;
  // An empty want is found in any list, even an empty one. Once all names are matched, the size
  // test in the loop keeps want[k] from being read past its end.
  return k == want.size();
}

}  // namespace lobbytest
