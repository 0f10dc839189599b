// The icon an X11 window shows, as the X server holds it (_NET_WM_ICON):
// apart from the tests, since Xlib's macros clash with GoogleTest's names.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct WindowIcon {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // row by row
};

// False with the reason in `error` when the window is not an X11 one, or
// it has no icon.
bool readWindowIcon(SDL_Window* window, WindowIcon& out, std::string& error);

}  // namespace testsupport
