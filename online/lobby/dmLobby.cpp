/*
 * Runs the lobby screen as a chain of states, one dispatched per frame, from loading through the
 * menus and sign-in to the exit fade and teardown. Menu states leave the player's choice in
 * result, and later states branch on it once the menu or fade has finished. Flag bits carry what
 * must outlive a state, such as a search, an invitation or a teardown under way. Loading goes
 * files, texture lists, notice box, backdrop, and the teardown states let go in an order that
 * never frees something still in use by a later holder. After the state, the same update pumps the
 * network, steps the windows and queues the draw.
 */
#include "online/lobby/dmLobby.h"

#include <cstdio>

#include "framework/kyTrace.h"
#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "framework/kyScreen.h"
#include "frontend/boot/dmTitleSound.h"
#include "game/manager/effects/gmDeferred.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/gmNetProgress.h"
#include "online/net/aoContext.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "platform/plOnline.h"
#include "platform/plWindow.h"
#include "shell/aoPad.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUserSetup.h"
#include "ui/dmFade.h"
#include "ui/dmLayout.h"
#include "ui/dmMenuCommon.h"

int32_t dmLobbyDone = 0;

// Added to a row's base to get the clip for a row state. With base 12, state 6 (gaining focus)
// plays clip 12 + 1 = 13. The largest offset is 11, so bases 12 apart give rows of one layout
// separate clip blocks.
const int32_t dmLobbyRowTrackOffsets[kDmRowStates] = {0, 6, 5, 11, 4, 10, 1, 8, 3};
const DM_LOBBY_ROW_DESC dmLobbyMenuRows[2] = {
    {85.0f, 60.0f, {4, 6, 8}, {0, 1, 2}, 0},
    {85.0f, 60.0f, {4, 6, 8}, {0, 1, 2}, 12},
};
const DM_LOBBY_ROW_DESC dmLobbyOnlineRows[3] = {
    {85.0f, 60.0f, {10, 12, 14}, {3, 4, 5}, 0},
    {85.0f, 60.0f, {10, 12, 14}, {3, 4, 5}, 12},
    {85.0f, 60.0f, {10, 12, 14}, {3, 4, 5}, 24},
};

namespace {

dmLobby* gLobby = nullptr;


bool signedIn() { return plOnlineLoggedOn(); }
bool decidePressed() { return (aoPadMainPressed() & gsButtonDecide) != 0; }
bool cancelPressed() { return (aoPadMainPressed() & gsButtonCancel) != 0; }

// A pass of the draw commands recorded under key, on the render thread at
// priority (with a sorted flush).
void lobbyPass(uint16_t priority, uint32_t key) { gmDeferredExecKeyArgs(priority, key, 0, 0, 0, 1, 0); }

// The stack keeps plain pointers to panels, so the teardown asks this before the lobby, which
// contains the backdrop's panel, may go away.
bool panelInStack(const dmMenuPanel* panel) {
  dmMenuPanelStack* stack = dmMenuPanelStackGet();
  for (int i = 0; i < stack->Count(); ++i)
    if (stack->Panel(i) == panel) return true;
  return false;
}

}  // namespace

// --- the layer parts ---

void dmLobbyLayer::Release() {
  if (lobby_->flags & kDmLobbyActive) {
    lobby_->flags |= kDmLobbyClosing;
    lobby_->state.Set(&dmLobby::StTeardownBegin);
  }
}
// True from StReady until StTeardownBegin, so it is false both while loading and while closing.
bool dmLobbyLayer::IsReady() const { return (lobby_->flags & kDmLobbyActive) != 0; }
// Also true before dmLobbyStart has set the alive bit, which is how that function tells a fresh
// lobby from a running one.
bool dmLobbyLayer::IsReleased() const { return (lobby_->flags & kDmLobbyAlive) == 0; }

// --- life ---

dmLobby::dmLobby() {
  gLobby = this;
  state.object = this;
}

dmLobby::~dmLobby() {
  // Never deleted while the highlight still holds the backdrop's panel.
  if (gLobby == this) gLobby = nullptr;
  // The matching ends with the lobby, whether a game starts or not.
  aoMatchingActive = 0;
}

dmLobby* dmLobbyGet() {
  // The result of new is not stored because the constructor itself sets gLobby.
  if (!gLobby) new (kDmLobbyPriority) dmLobby();
  return gLobby;
}

dmLobby* dmLobbyCurrent() { return gLobby; }

int dmLobbyStart(dmLobby* lobby) {
  if (!lobby || !lobby->layer.IsReleased()) return 0;
  dmLobbyDone = 0;
  gmOnlinePlay = 0;
  gmStageNo = 0;
  gmPlayMode = 4;
  lobby->state.Set(&dmLobby::StStart);
  // A plain assignment, so no bit of an earlier run, such as closing or finished, survives into
  // this one.
  lobby->flags = kDmLobbyAlive;
  kyTrace("lobby opens");
  return 1;
}

int dmLobbyIsGone() { return gLobby == nullptr; }

int dmLobbyNetState() {
  const AO_CONTEXT& c = aoCtx();
  // A waiting invitation is tested first and wins over both online cases.
  if (c.joinInvitation) return 2;
  if (gmGameFlags & kGmGfOnline) return 1;
  if (c.lobbyActive && plOnlineLoggedOn()) return 1;
  return 0;
}

void dmLobby::Update(KY_TCB*) {
  state.object = this;
  dmStateDispatch(&state);
  // Tested straight after the dispatch, because StFinished has just seen the files released and
  // neither the pump nor the draw may run after that. Nothing may touch the object after the
  // delete.
  if (flags & kDmLobbyFinished) {
    delete this;
    return;
  }
  Pump();
  Draw();
}

void dmLobby::Pump() {
  // The sync layer only while its manager exists: without one a send or a
  // receive counts as a protocol fault and would end the session.
  if (aoSyncGet()) aoSyncSendStep();
  if (aoSessionGet()) {
    aoSessionStep();
    // The session is fetched again because the step before it may have ended it.
    if (aoSessionGet()) aoSessionRun();
  }
  if (aoSyncGet() && aoCtx().channel) aoSyncReceive();
  dmMenuFrameGet();
  dmMenuPanelStackGet();
  notice.Step();
  menu.Update();
  settingsWin.Update();
  stagePicker.Update();
  listWin.Update();
  link.Update();
  hostRoom.Update();
  guestRoom.Update();
}

void dmLobby::Draw() {
  // The projection is recorded first under each key, so it is in force for what is recorded under
  // that key afterwards.
  kyDrawPushCall(kDmLobbyKeyWindows, dmLayoutSetOrthoCb, nullptr, 0);
  kyDrawPushCall(kDmLobbyKeyWidgets, dmLayoutSetOrthoCb, nullptr, 0);
  // The layout code's mode, key and draw count are globals shared with other screens. They are
  // saved here and put back before the passes are queued, so the lobby's settings don't leak into
  // later drawing.
  const int32_t mode0 = dmLayoutCommandMode;
  const uint32_t key0 = dmLayoutCommandKey;
  const int32_t count0 = dmLayoutDrawCount;
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = kDmLobbyKeyWindows;
  if (menu.IsReady()) menu.Draw();
  settingsWin.Draw();
  stagePicker.Draw();
  listWin.Draw();
  hostRoom.Draw();
  guestRoom.Draw();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  // The kit's widgets (frame, highlight, arrows) are drawn by the kit's own
  // clip list; the widget key keeps its projection for them.
  dmLayoutCommandKey = kDmLobbyKeyWidgets;
  dmLayoutCommandMode = mode0;
  dmLayoutCommandKey = key0;
  dmLayoutDrawCount = count0;
  lobbyPass(0x8F01, kDmLobbyKeyWindows);
  lobbyPass(0x8F01, kDmLobbyKeyViews);
  lobbyPass(0x8F02, kDmLobbyKeyWidgets);
  lobbyPass(0xA000, kDmLobbyKeyNotice);
}

// --- helpers ---

void dmLobby::NoticePicture() {
  // Layout and texture list are passed as a pair: if the lists aren't ready or list 7 is missing,
  // both are null and the notice gets no picture.
  const void* layout = texLists.IsReady() && texLists.TexList(7) ? files.Asset(18) : nullptr;
  notice.SetPicture(static_cast<const DM_LAYOUT_FILE*>(layout), layout ? texLists.TexList(7) : nullptr, -480.0f,
                    -452.0f, 0.0f);
}

void dmLobby::ShowNotice(const char* name, bool picture, int32_t style) {
  if (picture) NoticePicture();
  notice.Show(dmLobbyMsgKind(name), style);
}

// Stand-in: the reason goes to the platform's notice box; the game's own
// notice shows only message-file pictures.
void dmLobby::SayWhySignedOut() {
  const char* why = plOnlineSignOutReason();
  if (!why || !*why) return;
  char text[256];
  // Longer reasons are cut to fit the 256 bytes, terminator included.
  std::snprintf(text, sizeof text, "Not signed in to the lobby service: %s.", why);
  PlMessageBoxDesc box;
  box.owner = kyScreen.window;
  box.text = text;
  box.caption = "Online play";
  plMessageBoxOk(box);
}

void dmLobby::AddRow(const DM_LOBBY_ROW_DESC& row) {
  DM_MENU_ITEM_DESC items[kDmRowItems];
  for (int k = 0; k < kDmRowItems; ++k) {
    items[k].entry = static_cast<const DM_LAYOUT_FILE*>(files.Asset(row.asset[k]));
    // A slot above 9, or lists that aren't ready, leaves the item without textures instead of
    // reading past the slots.
    items[k].holder = texLists.IsReady() && row.slot[k] <= 9 ? texLists.Slot(row.slot[k]) : nullptr;
    for (int s = 0; s < kDmRowStates; ++s) items[k].tracks[s] = row.base + dmLobbyRowTrackOffsets[s];
  }
  menu.AddRow(row.focused, row.unfocused, items);
}

// Decide is tested before cancel, so it wins when both are pressed in one frame. A decide stores
// the row index, which can't be confused with cancel's -1. Otherwise the cursor may move, and
// listCursor copies its row.
bool dmLobby::MenuChoice() {
  if (decidePressed()) {
    dmTitleSoundPlay("Ok");
    result = menu.cursor.current;
    return true;
  }
  if (cancelPressed()) {
    dmTitleSoundPlay("Cancel");
    result = kDmLobbyResultCancel;
    return true;
  }
  bool wrap = false;
  if (const int32_t dir = PadUpDown(wrap); dir != 0 && menu.MoveCursor(dir, wrap)) dmTitleSoundPlay("Cursol");
  listCursor.row = static_cast<uint32_t>(menu.cursor.current);
  return false;
}

int32_t dmLobby::PadUpDown(bool& wrap) const {
  const uint32_t repeat = aoPadMainRepeat();
  int32_t dir = 0;
  if (repeat & gsButtonUp) dir = -1;
  if (repeat & gsButtonDown) dir = 1;
  // With two rows and the cursor on row 1, a fresh press of down wraps to row 0, while a held
  // button's repeat stops at row 1.
  wrap = dir != 0 && (aoPadMainPressedAny() & (dir < 0 ? gsButtonUp : gsButtonDown)) != 0;
  return dir;
}

void dmLobby::BeginTeardown() {
  // Does nothing before StReady or once the teardown has begun. Callers that must leave in that
  // case enter StTeardownBegin themselves, without the closing bit.
  if (!(flags & kDmLobbyActive)) return;
  flags |= kDmLobbyClosing;
  state.Set(&dmLobby::StTeardownBegin);
}

void dmLobby::StartExitFade() {
  // A fade still running is retired first, so StExitWait waits on the new one.
  if (dmFadeTask()) dmFadeRetire();
  dmFadeStartEx(kDmFadeOutToBlack, 0xffff, 1, static_cast<float>(kDmLobbyFadeFrames));
}

// --- loading ---

void dmLobby::StStart() {
  dmMenuFrameGet()->MoveTo(121, 121);
  files.Load();
  state.Set(&dmLobby::StWaitFiles);
}

void dmLobby::StWaitFiles() {
  if (files.IsReady()) state.Set(&dmLobby::StLoadTextures);
}

void dmLobby::StLoadTextures() {
  // The texture lists draw on the loaded files, hence the separate wait before this state and the
  // reverse order on release.
  texLists.SetFiles(&files);
  texLists.Load();
  notice.box.Build();
  state.Set(&dmLobby::StWaitTextures);
}

void dmLobby::StWaitTextures() {
  if (!texLists.IsReady() || !notice.box.IsBuilt() || !dmMenuFrameGet()->IsArrived()) return;
  notice.box.drawKey = static_cast<int32_t>(kDmLobbyKeyNotice);
  state.Set(&dmLobby::StReady);
}

void dmLobby::StReady() {
  backdrop.Load(files, texLists);
  // highlighted records that the panel was pushed, so that the push is matched by a single pop,
  // either on cancel or in StTeardownBegin.
  if (backdrop.IsLoaded() && !backdrop.highlighted) {
    dmMenuPanelStackGet()->Push(&backdrop.panel);
    backdrop.highlighted = true;
  }
  // From here on a release request from the layer takes effect.
  flags |= kDmLobbyActive;
  flags &= ~kDmLobbyInvite;
  const int net = dmLobbyNetState();
  if (net == 2) {
    AO_CONTEXT& c = aoCtx();
    flags |= kDmLobbyInvite;
    invitedLobby = c.invitedLobby;
    // The request is cleared once its lobby id has been copied, so the invitation is taken once.
    // lobbyActive must be set here because StSignIn moves on only when it is.
    c.joinInvitation = 0;
    c.lobbyActive = 1;
    ShowNotice("ONLINE006", true);
    state.Set(&dmLobby::StSignIn);
    return;
  }
  if (net == 1) gmGameFlags &= ~kGmGfOnline;
  state.Set(&dmLobby::StMenuOpen);
}

// --- the first menu ---

void dmLobby::StMenuOpen() {
  dmMenuFrameGet()->MoveTo(121, 121);
  listCursor = {0, 2, 0};
  // The lines above repeat each frame until the closing clips of the previous menu have ended.
  // Only then are the old rows cleared and new ones added.
  if (!menu.IsIdle()) return;
  menu.Clear();
  for (const DM_LOBBY_ROW_DESC& row : dmLobbyMenuRows) AddRow(row);
  menu.Open();
  state.Set(&dmLobby::StMenuWaitOpen);
}

void dmLobby::StMenuWaitOpen() {
  if (menu.IsIdle()) state.Set(&dmLobby::StMenuInput);
}

void dmLobby::StMenuInput() {
  if (state.frame == 0) kyTrace("lobby takes input");
  if (MenuChoice()) state.Set(&dmLobby::StMenuDecide);
}

// Row 1 goes online and closes the menu with the chosen clips. Row 0, two players on one machine,
// leaves the menu standing behind the notice, and StMenuOpen rebuilds it if the player backs out.
void dmLobby::StMenuDecide() {
  if (result == kDmLobbyResultCancel) {
    if (backdrop.highlighted) {
      dmMenuPanelStackGet()->Pop();
      backdrop.highlighted = false;
    }
    menu.CloseCancel();
  } else if (result == 1) {
    menu.CloseOk();
  } else {
    state.Set(&dmLobby::StLocalOpen);
    return;
  }
  state.Set(&dmLobby::StMenuWaitClose);
}

void dmLobby::StMenuWaitClose() {
  if (!menu.IsIdle()) return;
  menu.Release();
  if (result == kDmLobbyResultCancel) {
    // Left at 0, which tells the main menu that the lobby was cancelled and no game follows.
    dmLobbyDone = 0;
    if (flags & kDmLobbyActive) {
      BeginTeardown();
    } else {
      state.Set(&dmLobby::StTeardownBegin);
    }
    return;
  }
  aoCtx().lobbyActive = 1;
  ShowNotice("ONLINE006", true);
  state.Set(&dmLobby::StSignIn);
}

// --- two players on one machine ---

void dmLobby::StLocalOpen() {
  listCursor = {0, 1, 0};
  // A second pad left from earlier is forgotten, since StLocalWaitSetup takes a valid index as
  // proof that someone has just joined.
  if (gsSubPadIndex >= 0) gsSubPadIndex = -1;
  ShowNotice("MULTIPLAY003");
  state.Set(&dmLobby::StLocalWaitNotice);
}

void dmLobby::StLocalWaitNotice() {
  if (notice.IsShown()) state.Set(&dmLobby::StLocalWaitPad);
}

void dmLobby::StLocalWaitPad() {
  const int32_t pad = aoPadFindStartHeld();
  // Start on the main pad is ignored, so the first player can't join as the second.
  if (pad >= 0 && pad != gsMainPadIndex) {
    gsUserSetupCreate(pad, 1);
    dmTitleSoundPlay("Ok");
    state.Set(&dmLobby::StLocalWaitSetup);
    return;
  }
  if (cancelPressed()) {
    dmTitleSoundPlay("Cancel");
    result = kDmLobbyResultCancel;
    state.Set(&dmLobby::StLocalCancel);
  }
}

void dmLobby::StLocalWaitSetup() {
  // The setup object disappears when its dialogue ends. A pad index from 0 to 3 means the second
  // player finished it; otherwise the wait for start resumes under the same notice.
  if (gsUserSetupObject[1]) return;
  if (gsSubPadIndex >= 0 && gsSubPadIndex <= 3) {
    state.Set(&dmLobby::StLocalStart);
  } else {
    state.Set(&dmLobby::StLocalWaitPad);
  }
}

void dmLobby::StLocalStart() {
  result = 0;
  gmNetProgressResetOnline();
  result = kDmLobbyResultLocal;
  state.Set(&dmLobby::StExitFade);
}

void dmLobby::StLocalCancel() {
  notice.Close();
  state.Set(&dmLobby::StLocalWaitClose);
}

void dmLobby::StLocalWaitClose() {
  if (notice.IsClosed()) state.Set(&dmLobby::StMenuOpen);
}

// --- signing in ---

void dmLobby::StSignIn() {
  // Tested before lobbyActive, so a sign-out or a cancel in the same frame stops the entry. Both
  // go to StSignInAbort, which tells them apart by asking again whether the player is signed in.
  if (!signedIn() || cancelPressed()) {
    state.Set(&dmLobby::StSignInAbort);
    return;
  }
  if (aoCtx().lobbyActive) state.Set(&dmLobby::StOnlineEnter);
}

void dmLobby::StSignInAbort() {
  if (state.frame == 0) notice.Close();
  // A signed-out player gets the reason and skips the disconnect notice. One who is still signed
  // in waits for the first notice to close, then sees it in StSignInLost.
  if (!signedIn()) {
    SayWhySignedOut();
    state.Set(&dmLobby::StSignInClose);
    return;
  }
  if (notice.IsClosed()) state.Set(&dmLobby::StSignInLost);
}

void dmLobby::StSignInLost() {
  if (state.frame == 0) ShowNotice("DISCONNECT", true);
  if (!signedIn()) {
    state.Set(&dmLobby::StSignInClose);
  } else if (aoCtx().lobbyActive) {
    state.Set(&dmLobby::StSignInForget);
  } else {
    // Nothing to forget: the flag is already clear.
    state.Set(&dmLobby::StSignInClose);
  }
}

void dmLobby::StSignInForget() {
  if (state.frame == 0) aoCtx().lobbyActive = 0;
  if (!aoCtx().lobbyActive) state.Set(&dmLobby::StSignInClose);
}

void dmLobby::StSignInClose() {
  if (state.frame == 0) notice.Close();
  // A signed-in player returns to the menu at once; otherwise the notice must have closed first.
  if (signedIn() || notice.IsClosed()) state.Set(&dmLobby::StMenuOpen);
}

// --- the online menu ---

void dmLobby::StOnlineEnter() {
  // An invitation goes straight to the quick match states with the notice still up and no online
  // menu built.
  if (flags & kDmLobbyInvite) {
    state.Set(&dmLobby::StQuickOpen);
    return;
  }
  notice.Close();
  state.Set(&dmLobby::StOnlineOpen);
  StOnlineOpen();
}

void dmLobby::StOnlineOpen() {
  // Takes in the direct call from StOnlineEnter, made before the dispatcher has run this state, as
  // well as its first dispatched frame.
  if (state.frame <= 0) {
    dmMenuFrameGet()->MoveTo(151, 151);
    listCursor = {0, 3, 0};
  }
  if (!menu.IsIdle()) return;
  menu.Clear();
  for (const DM_LOBBY_ROW_DESC& row : dmLobbyOnlineRows) AddRow(row);
  menu.Open();
  state.Set(&dmLobby::StOnlineWaitOpen);
}

void dmLobby::StOnlineWaitOpen() {
  if (menu.IsIdle() && dmMenuFrameGet()->IsArrived()) state.Set(&dmLobby::StOnlineInput);
}

void dmLobby::StOnlineInput() {
  if (!signedIn()) {
    state.Set(&dmLobby::StSignedOut);
    return;
  }
  if (MenuChoice()) state.Set(&dmLobby::StOnlineDecide);
}

void dmLobby::StOnlineDecide() {
  if (result == 0) {
    // Bits left by an earlier search or invitation are cleared, so the quick match states don't
    // take this for either.
    flags &= ~(kDmLobbySearch | kDmLobbyInvite);
    state.Set(&dmLobby::StQuickOpen);
    return;
  }
  if (result == kDmLobbyResultCancel) {
    menu.CloseCancel();
  } else {
    menu.CloseOk();
  }
  state.Set(&dmLobby::StOnlineWaitClose);
}

void dmLobby::StOnlineWaitClose() {
  if (!menu.IsIdle()) return;
  menu.Release();
  if (result == kDmLobbyResultCancel) {
    aoCtx().lobbyActive = 0;
    state.Set(&dmLobby::StOnlineLeave);
    return;
  }
  // Row 1 searches and row 2 hosts. Both open the same settings window, and the search bit is what
  // tells them apart afterwards.
  if (result == 1) {
    flags |= kDmLobbySearch;
  } else {
    flags &= ~kDmLobbySearch;
  }
  state.Set(&dmLobby::StSettingsOpen);
}

void dmLobby::StOnlineLeave() {
  if (!aoCtx().lobbyActive) state.Set(&dmLobby::StMenuOpen);
}

// --- exits ---

void dmLobby::StSignedOut() {
  result = kDmLobbyResultSignedOut;
  SayWhySignedOut();
  StartExitFade();
  if (notice.BoxShown() || notice.HasPending()) notice.Close();
  state.Set(&dmLobby::StExitWait);
}

void dmLobby::StExitFade() {
  StartExitFade();
  state.Set(&dmLobby::StExitWait);
}

void dmLobby::StExitWait() {
  // With no fade task the wait counts as over, so a missing fade can't hold the lobby here.
  if (dmFadeTask() && !dmFadeIsDone()) return;
  switch (result) {
    case kDmLobbyResultLocal:
    case kDmLobbyResultOnline:
    case kDmLobbyResultSpecial:
      // Set for the local result too, so it marks two-player play in general and not just play
      // over the network.
      gmOnlinePlay = 1;
      gsSeqExit(result);
      dmLobbyDone = 1;
      break;
    case kDmLobbyResultSignedOut:
      // The scene is set as pending directly, and only when the table is long enough to hold that
      // entry.
      if (gsSeqState.table && gsSeqState.count > kGsSceneSessionStart) {
        gsSeqState.pendingNo = kGsSceneSessionStart;
        gsSeqState.pending = &gsSeqState.table[kGsSceneSessionStart];
      }
      dmLobbyDone = 1;
      break;
    default:
      break;
  }
  if (flags & kDmLobbyActive) {
    BeginTeardown();
  } else {
    state.Set(&dmLobby::StTeardownBegin);
  }
}

// --- teardown ---

void dmLobby::StTeardownBegin() {
  // Cleared first, so a further release request can't start the teardown again.
  flags &= ~kDmLobbyActive;
  if (backdrop.highlighted) {
    dmMenuPanelStackGet()->Pop();
    backdrop.highlighted = false;
  }
  backdrop.Release();
  menu.Release();
  link.Release();
  hostRoom.Release();
  guestRoom.Release();
  settingsWin.Release();
  stagePicker.Release();
  listWin.Release();
  // Arms the fence: any value but 0 means the render thread hasn't yet caught up.
  drawFence.store(-1);
  state.Set(&dmLobby::StTeardown);
}

void dmLobby::StTeardown() {
  if ((flags & kDmLobbyClosing) && (flags & kDmLobbyNoticeUp)) lobbyPass(0xffff, kDmLobbyKeyNotice);
  // Queues a store of 0 behind the draw work already recorded and returns until the render thread
  // has carried it out. Going on sooner could free textures or layouts that are still being drawn.
  if (drawFence.load() != 0) {
    gmDeferredStore(&drawFence, 0);
    return;
  }
  // The highlight lets go of the backdrop's panel once its leave has
  // played; without the kit's program running nobody else steps it.
  if (panelInStack(&backdrop.panel) && !dmMenuKitIsReady()) dmMenuPanelStackGet()->Update();
  // The panel must also have left the stack, as it is a member of this object and the stack would
  // otherwise point into freed memory.
  const bool released = menu.IsReleased() && link.IsReleased() && hostRoom.IsReleased() &&
                        guestRoom.IsReleased() && settingsWin.IsReleased() && stagePicker.IsReleased() &&
                        listWin.IsReleased() &&
                        !backdrop.IsLoaded() && !panelInStack(&backdrop.panel);
  if (released) {
    notice.Close();
    state.Set(&dmLobby::StTeardownBox);
    return;
  }
  // An equality test, so the notice is shown once, and only if a teardown marked closing is still
  // waiting at frame 10. A quicker one ends without it.
  if (state.frame == kDmLobbyDisconnectFrame && (flags & kDmLobbyClosing)) {
    ShowNotice("DISCONNECT", true);
    flags |= kDmLobbyNoticeUp;
  }
}

void dmLobby::StTeardownBox() {
  if ((flags & kDmLobbyClosing) && (flags & kDmLobbyNoticeUp)) lobbyPass(0xffff, kDmLobbyKeyNotice);
  if (state.frame == 0) notice.Close();
  if (!notice.IsClosed()) return;
  // The box goes before the texture lists and the lists before the files, each in its own state,
  // because each release has to be seen complete before the next begins.
  notice.box.Release();
  state.Set(&dmLobby::StTeardownWaitBox);
}

void dmLobby::StTeardownWaitBox() {
  if (!notice.box.IsReleased()) return;
  texLists.Release();
  state.Set(&dmLobby::StTeardownTextures);
}

void dmLobby::StTeardownTextures() {
  if (!texLists.IsReleased()) return;
  files.Release();
  state.Set(&dmLobby::StFinished);
}

void dmLobby::StFinished() {
  if (!files.IsReleased()) return;
  flags &= ~kDmLobbyAlive;
  // Makes Update delete the lobby as soon as this state returns.
  flags |= kDmLobbyFinished;
  const char* why = dmLobbyDone != 1 ? "cancelled" : result == kDmLobbyResultSignedOut ? "signed out" : "a game starts";
  kyTrace("lobby closed: %s", why);
  // The game flags are reset only when a start was made and the next scene is the game; a cancel
  // or a sign-out to another scene leaves them alone.
  if (dmLobbyDone == 1 && gsSeqState.pendingNo == kGsSceneGame) gmGameFlagsReset();
}
