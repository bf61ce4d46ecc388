// The configuration's key indices: 0 to 25 the letters, 26 to 35 the digits,
// then the other keys in a fixed order. Each names the key at the same place
// of the keyboard, which is what a scancode names.
//
// Four keys of Japanese keyboards have no scancode of their own: the "at",
// circumflex and colon keys sit where a US layout has its left bracket,
// equals and apostrophe keys, and report those scancodes, so their indices
// name those keys as well.
#include <SDL_scancode.h>

#include "platform/plInput.h"

namespace {

constexpr SDL_Scancode kKeyIndexScancodes[kPlKeyIndexCount] = {
    // 0-25: A to Z
    SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E, SDL_SCANCODE_F,
    SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
    SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_Q, SDL_SCANCODE_R,
    SDL_SCANCODE_S, SDL_SCANCODE_T, SDL_SCANCODE_U, SDL_SCANCODE_V, SDL_SCANCODE_W, SDL_SCANCODE_X,
    SDL_SCANCODE_Y, SDL_SCANCODE_Z,
    // 26-35: 0 to 9
    SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
    SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9,
    // 36-51
    SDL_SCANCODE_APOSTROPHE,     // apostrophe
    SDL_SCANCODE_LEFTBRACKET,    // at (Japanese layout)
    SDL_SCANCODE_BACKSLASH,      // backslash
    SDL_SCANCODE_EQUALS,         // circumflex (Japanese layout)
    SDL_SCANCODE_APOSTROPHE,     // colon (Japanese layout)
    SDL_SCANCODE_COMMA,          // comma
    SDL_SCANCODE_EQUALS,         // equals
    SDL_SCANCODE_GRAVE,          // grave
    SDL_SCANCODE_LEFTBRACKET,    // left bracket
    SDL_SCANCODE_MINUS,          // minus
    SDL_SCANCODE_PERIOD,         // period
    SDL_SCANCODE_RIGHTBRACKET,   // right bracket
    SDL_SCANCODE_SEMICOLON,      // semicolon
    SDL_SCANCODE_SLASH,          // slash
    SDL_SCANCODE_SPACE,          // space
    SDL_SCANCODE_INTERNATIONAL3, // yen
    // 52-67
    SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LSHIFT,
    SDL_SCANCODE_RSHIFT,
    SDL_SCANCODE_LGUI,           // left Windows
    SDL_SCANCODE_RGUI,           // right Windows
    SDL_SCANCODE_APPLICATION,    // applications
    SDL_SCANCODE_BACKSPACE,
    SDL_SCANCODE_CAPSLOCK,
    SDL_SCANCODE_INTERNATIONAL4, // convert
    SDL_SCANCODE_DELETE,
    SDL_SCANCODE_DOWN,
    SDL_SCANCODE_END,
    SDL_SCANCODE_RETURN,
    // 68-83
    SDL_SCANCODE_ESCAPE,
    SDL_SCANCODE_HOME,
    SDL_SCANCODE_INSERT,
    SDL_SCANCODE_INTERNATIONAL2, // kana
    SDL_SCANCODE_LANG5,          // kanji (half-width / full-width)
    SDL_SCANCODE_LEFT,
    SDL_SCANCODE_INTERNATIONAL5, // no-convert
    SDL_SCANCODE_NUMLOCKCLEAR,
    SDL_SCANCODE_PAGEDOWN,
    SDL_SCANCODE_PAGEUP,
    SDL_SCANCODE_PAUSE,
    SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_SCROLLLOCK,
    SDL_SCANCODE_PRINTSCREEN,    // print screen (SysRq)
    SDL_SCANCODE_TAB,
    SDL_SCANCODE_UP,
    // 84-95: F1 to F12
    SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6,
    SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12,
    // 96-105: numeric pad 0 to 9
    SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
    SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
    // 106-112: numeric pad enter, equals, minus, decimal, plus, divide, multiply
    SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_PERIOD,
    SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_MULTIPLY,
};

static_assert(sizeof(kKeyIndexScancodes) / sizeof(kKeyIndexScancodes[0]) == 113);
// Anchors at the ends of the groups: a key left out or doubled moves them.
static_assert(kKeyIndexScancodes[35] == SDL_SCANCODE_9 && kKeyIndexScancodes[51] == SDL_SCANCODE_INTERNATIONAL3 &&
              kKeyIndexScancodes[67] == SDL_SCANCODE_RETURN && kKeyIndexScancodes[83] == SDL_SCANCODE_UP &&
              kKeyIndexScancodes[95] == SDL_SCANCODE_F12 && kKeyIndexScancodes[105] == SDL_SCANCODE_KP_9 &&
              kKeyIndexScancodes[112] == SDL_SCANCODE_KP_MULTIPLY);
static_assert(SDL_NUM_SCANCODES == kPlScancodeCount);

}  // namespace

int plKeyIndexScancode(int index) {
  if (index < 0 || index >= kPlKeyIndexCount) return 0;
  return static_cast<int>(kKeyIndexScancodes[index]);
}
