// The SDL2 backend: real windows, SDL's events turned into window messages,
// SDL's message box.
//
// SDL reports no start or end of a move or size loop and no click on the
// frame, so EnterSizeMove, ExitSizeMove and NcLButtonDown never come from
// here; a click on the close button arrives as Close.
//
// Every call that can reach the display runs through plDisplayCall
// (platform/plDisplayLoss.h); once the display is lost nothing here calls SDL
// again (its window calls would wait for ever on the dead connection): a
// window is then only forgotten, and a question gets its default answer.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/plDebug.h"
#include "platform/plDisplayLoss.h"
#include "platform/plInput.h"
#include "platform/plKeepLoaded.h"
#include "platform/plSdl.h"
#include "platform/plWindowLocal.h"

namespace {

SDL_Window* sdlOf(PlWindowRec& rec) {
  return static_cast<SDL_Window*>(rec.native);
}

// The ASCII character a key gives with the modifiers held, 0 when none (as
// the system's key-to-character translation for a US layout does for the
// keys the game can see: letters follow Shift and Caps Lock, Ctrl turns a
// letter into its control code; other keys keep their unshifted character).
int32_t keyChar(const SDL_Keysym& k) {
  SDL_Keycode sym = k.sym;
  if (sym <= 0 || sym >= 127) return 0;
  if (sym >= 'a' && sym <= 'z') {
    if (k.mod & KMOD_CTRL) return sym & 0x1F;
    bool upper = ((k.mod & KMOD_SHIFT) != 0) != ((k.mod & KMOD_CAPS) != 0);
    return upper ? std::toupper(sym) : sym;
  }
  return sym;
}

// Drops the mnemonic marks of a button label: "&Yes" -> "Yes", "&&" -> "&".
std::string plainLabel(const char* label) {
  std::string out;
  for (const char* p = label ? label : ""; *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') {
        out += '&';
        ++p;
      }
      continue;
    }
    out += *p;
  }
  return out;
}

class SdlBackend final : public PlWindowBackendImpl {
 public:
  ~SdlBackend() override {
    plDisplayCall(
        [](void*) {
          plSdl().QuitSubSystem(SDL_INIT_VIDEO);
          plSdl().Quit();
        },
        nullptr);
  }

  PlWindowBackend kind() const override { return PlWindowBackend::Sdl; }

  bool create(PlWindowRec& rec, const PlWindowDesc& desc) override {
    // Hidden until shown, as the game shows its window itself.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    SDL_Window* w = nullptr;
    if (desc.openGl) {
      // The device draws with a depth and stencil buffer of its own size,
      // double-buffered, into a core-profile context of at least 3.3.
      plSdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      plSdl().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      plSdl().GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
      plSdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      plSdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      plSdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    }
    if (desc.openGl) {
      w = plSdl().CreateWindow(rec.info.title.c_str(), desc.x, desc.y, desc.width, desc.height, flags | SDL_WINDOW_OPENGL);
      // A display that cannot draw with OpenGL (a screen of 256 colours, a
      // server without GLX) still gets its window, but nothing is ever drawn
      // into it: said once, so a window that stays black is not taken for a
      // picture lost on the way.
      if (!w)
        plDebugOutput((std::string("plWindow: this display cannot draw with OpenGL (") + plSdl().GetError() +
                       "); the window shows no picture (a screen of 16 or 24 bits can)\n")
                          .c_str());
    }
    if (!w) w = plSdl().CreateWindow(rec.info.title.c_str(), desc.x, desc.y, desc.width, desc.height, flags);
    if (!w) return false;
    plKeepLoadedLibraries();
    plDisplayLossWatch(w);
    rec.native = w;
    byId_[plSdl().GetWindowID(w)] = rec.handle;
    return true;
  }

  void destroy(PlWindowRec& rec) override {
    if (!rec.native) return;
    byId_.erase(plSdl().GetWindowID(sdlOf(rec)));
    if (rec.info.captured) capture(rec, false);
    plDisplayCall([](void* w) { plSdl().DestroyWindow(static_cast<SDL_Window*>(w)); }, rec.native);
    rec.native = nullptr;
  }

  void show(PlWindowRec& rec, PlShow how) override {
    static constexpr auto kHide = [](void* w) { plSdl().HideWindow(static_cast<SDL_Window*>(w)); };
    static constexpr auto kShow = [](void* w) { plSdl().ShowWindow(static_cast<SDL_Window*>(w)); };
    static constexpr auto kRaise = [](void* w) {
      plSdl().ShowWindow(static_cast<SDL_Window*>(w));
      plSdl().RaiseWindow(static_cast<SDL_Window*>(w));
    };
    plDisplayCall(how == PlShow::Hide ? +kHide : how == PlShow::Normal ? +kRaise : +kShow, rec.native);
  }

  void acceptFiles(PlWindowRec&, bool on) override {
    // SDL switches drops on for all windows at once; the core keeps the
    // per-window choice and poll() drops what a window does not accept.
    if (on && !plDisplayLost()) plSdl().EventState(SDL_DROPFILE, SDL_ENABLE);
  }

  void capture(PlWindowRec&, bool on) override {
    plDisplayCall(on ? +[](void*) { plSdl().CaptureMouse(SDL_TRUE); } : +[](void*) { plSdl().CaptureMouse(SDL_FALSE); },
                  nullptr);
  }

  void setFullScreen(PlWindowRec& rec, bool on) override {
    plDisplayCall(on ? +[](void* w) { plSdl().SetWindowFullscreen(static_cast<SDL_Window*>(w), SDL_WINDOW_FULLSCREEN); }
                     : +[](void* w) { plSdl().SetWindowFullscreen(static_cast<SDL_Window*>(w), 0); },
                  rec.native);
  }

  void refreshInfo(PlWindowRec& rec) override {
    SDL_Window* w = sdlOf(rec);
    if (!w || plDisplayLost()) return;
    rec.info.title = plSdl().GetWindowTitle(w);
    plSdl().GetWindowPosition(w, &rec.info.x, &rec.info.y);
    plSdl().GetWindowSize(w, &rec.info.width, &rec.info.height);
    rec.info.visible = (plSdl().GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
  }

  void poll() override {
    struct Polled {
      SDL_Event event;
      int got;
    } polled{};
    const auto pollOne = [](void* p) {
      auto* one = static_cast<Polled*>(p);
      one->got = plSdl().PollEvent(&one->event);
    };
    while (plDisplayCall(pollOne, &polled) && polled.got) translate(polled.event);
  }

  void cursorShow(bool on) override {
    plDisplayCall(on ? +[](void*) { plSdl().ShowCursor(SDL_ENABLE); } : +[](void*) { plSdl().ShowCursor(SDL_DISABLE); },
                  nullptr);
  }

  PlAnswer messageBox(const PlMessageBoxDesc& desc) override {
    if (plDisplayLost()) return desc.defaultNo ? PlAnswer::No : PlAnswer::Yes;
    std::string yes = plainLabel(desc.yesLabel);
    std::string no = plainLabel(desc.noLabel);
    Uint32 noFlags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    Uint32 yesFlags = 0;
    if (desc.defaultNo) {
      noFlags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    } else {
      yesFlags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    }
    const SDL_MessageBoxButtonData buttons[2] = {
        {yesFlags, 1, yes.c_str()},
        {noFlags, 0, no.c_str()},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    PlWindowRec* owner = plWindowFind(desc.owner);
    data.window = owner ? sdlOf(*owner) : nullptr;
    data.title = desc.caption;
    data.message = desc.text;
    data.numbuttons = 2;
    data.buttons = buttons;
    int hit = -1;
    if (plSdl().ShowMessageBox(&data, &hit) != 0) return PlAnswer::No;
    return hit == 1 ? PlAnswer::Yes : PlAnswer::No;
  }

 private:
  PlWindowRec* recOf(Uint32 sdlId) {
    auto it = byId_.find(sdlId);
    return it == byId_.end() ? nullptr : plWindowFind(it->second);
  }

  static void place(PlWindowRec& rec, PlMessage& m) {
    plSdl().GetWindowPosition(sdlOf(rec), &m.x, &m.y);
    plSdl().GetWindowSize(sdlOf(rec), &m.width, &m.height);
  }

  void translate(const SDL_Event& e) {
    PlMessage m;
    PlWindowRec* rec = nullptr;
    switch (e.type) {
      case SDL_WINDOWEVENT:
        rec = recOf(e.window.windowID);
        if (!rec) return;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MOVED:
            m.type = PlMsg::Move;
            place(*rec, m);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: {
            m.type = PlMsg::Size;
            place(*rec, m);
            Uint32 f = plSdl().GetWindowFlags(sdlOf(*rec));
            m.sizeKind = (f & SDL_WINDOW_MAXIMIZED) ? PlSizeKind::Maximised : PlSizeKind::Restored;
            break;
          }
          case SDL_WINDOWEVENT_MINIMIZED:
            m.type = PlMsg::Size;
            place(*rec, m);
            m.width = 0;
            m.height = 0;
            m.sizeKind = PlSizeKind::Minimised;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: m.type = PlMsg::SetFocus; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: m.type = PlMsg::KillFocus; break;
          case SDL_WINDOWEVENT_CLOSE: m.type = PlMsg::Close; break;
          case SDL_WINDOWEVENT_LEAVE: m.type = PlMsg::MouseLeave; break;
          default: return;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        rec = recOf(e.key.windowID);
        if (!rec) return;
        bool down = e.type == SDL_KEYDOWN;
        if (down && !e.key.repeat) plKeyNotePressed(int(e.key.keysym.scancode));
        m.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        bool sys = m.alt || e.key.keysym.sym == SDLK_F10;
        m.type = down ? (sys ? PlMsg::SysKeyDown : PlMsg::KeyDown) : (sys ? PlMsg::SysKeyUp : PlMsg::KeyUp);
        m.keyCode = e.key.keysym.sym;
        m.ch = keyChar(e.key.keysym);
        break;
      }
      case SDL_MOUSEMOTION:
        rec = recOf(e.motion.windowID);
        if (!rec) return;
        m.type = PlMsg::MouseMove;
        m.x = e.motion.x;
        m.y = e.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        rec = recOf(e.button.windowID);
        if (!rec) return;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT) {
          m.type = down ? PlMsg::LButtonDown : PlMsg::LButtonUp;
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          m.type = down ? PlMsg::RButtonDown : PlMsg::RButtonUp;
        } else {
          return;
        }
        m.x = e.button.x;
        m.y = e.button.y;
        break;
      }
      case SDL_DROPFILE:
        rec = recOf(e.drop.windowID);
        if (rec && rec->info.acceptsFiles && e.drop.file) {
          m.type = PlMsg::DropFiles;
          m.files.emplace_back(e.drop.file);
        }
        plSdl().free(e.drop.file);
        if (m.type != PlMsg::DropFiles) return;
        break;
      default:
        // SDL_QUIT follows the close request of the last window; the game
        // answers the close request itself, so the quit event is not needed.
        return;
    }
    plWindowQueue(rec->handle, std::move(m));
  }

  std::unordered_map<Uint32, PlWindowHandle> byId_;
};

}  // namespace

std::unique_ptr<PlWindowBackendImpl> plWindowSdlBackendStart() {
  std::string why;
  if (!plSdlOpen(&why)) {
    plDebugOutput(("plWindow: " + why + "\n").c_str());
    return nullptr;
  }
  // SIGINT and SIGTERM stay the program's own (platform/plStopSignal.h).
  plSdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (plSdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    plSdl().Quit();
    std::fprintf(stderr, "%s\n", kPlNoDisplayLine);
    return nullptr;
  }
  // SDL falls back to drivers that show nothing when no display answers;
  // the headless backend serves that case.
  const char* driver = plSdl().GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    plSdl().QuitSubSystem(SDL_INIT_VIDEO);
    plSdl().Quit();
    std::fprintf(stderr, "%s\n", kPlNoDisplayLine);
    return nullptr;
  }
  // Drops stay off until a window accepts files.
  plSdl().EventState(SDL_DROPFILE, SDL_DISABLE);
  return std::make_unique<SdlBackend>();
}

void plWindowSdlNotice(const PlMessageBoxDesc& desc) {
  // The text is on standard error already.
  if (!plSdlOpen(nullptr) || plDisplayLost()) return;
  PlWindowRec* owner = plWindowFind(desc.owner);
  SDL_Window* window = (owner && owner->native) ? sdlOf(*owner) : nullptr;
  plSdl().ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, desc.caption, desc.text, window);
}
