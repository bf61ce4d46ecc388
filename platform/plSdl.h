// SDL2, opened on first use rather than linked: linking it loads its sound
// and window-system libraries (about forty-five) at start-up, which a
// headless run never needs. The window, pad, sound-device and OpenGL
// backends call it through this table.
#pragma once

#include <SDL.h>

#include <string>

// The calls the backends make, each the SDL function of the same name with
// "SDL_" in front.
#define PL_SDL_CALLS(X)                                                                                         \
  X(CaptureMouse) X(CloseAudioDevice) X(CreateWindow) X(DestroyWindow) X(EventState) X(free)                    \
  X(GameControllerClose) X(GameControllerGetAttached) X(GameControllerGetAxis) X(GameControllerGetButton)       \
  X(GameControllerGetJoystick) X(GameControllerOpen) X(GameControllerRumble) X(GetAudioDeviceStatus)            \
  X(GetCurrentVideoDriver) X(GetError) X(GetKeyboardState) X(GetWindowFlags) X(GetWindowID)                     \
  X(GetWindowPosition) X(GetWindowSize) X(GetWindowTitle) X(GL_CreateContext) X(GL_DeleteContext)               \
  X(GL_GetDrawableSize) X(GL_MakeCurrent) X(GL_SetAttribute) X(GL_SetSwapInterval) X(GL_SwapWindow)             \
  X(HideWindow) X(InitSubSystem) X(IsGameController) X(JoystickGetDeviceInstanceID) X(JoystickInstanceID)       \
  X(NumJoysticks) X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) X(Quit) X(QuitSubSystem) X(RaiseWindow)   \
  X(SetHint) X(SetWindowFullscreen) X(ShowCursor) X(ShowMessageBox) X(ShowSimpleMessageBox) X(ShowWindow)      \
  X(WasInit)

struct PlSdlApi {
#define PL_SDL_SLOT(name) decltype(&::SDL_##name) name;
  PL_SDL_CALLS(PL_SDL_SLOT)
#undef PL_SDL_SLOT
};

// The calls, the library opened on the first call from any thread; null
// when it cannot be opened or lacks a call, with the reason in *error (the
// same on every later call).
const PlSdlApi* plSdlOpen(std::string* error);

// The calls of the opened library, for code that runs only once plSdlOpen
// has answered with them (an SDL window, pad or sound device exists).
const PlSdlApi& plSdl();

// Another function of the opened library by its full name ("SDL_…"), null
// when the library is not open or lacks it: for the calls whose types live in
// headers that bring the window system's own along (SDL_syswm.h).
void* plSdlSymbol(const char* name);
