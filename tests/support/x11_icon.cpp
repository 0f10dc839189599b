/*
 * Fetches the icon property of an SDL window over SDL's own X connection, checks its shape and
 * copies it out; `out` is untouched on failure.
 */
#include "support/x11_icon.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {

bool readWindowIcon(SDL_Window* window, WindowIcon& out, std::string& error) {
    SDL_SysWMinfo info;
    // SDL checks this version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        error = std::string("no window information: ") + SDL_GetError();
        return false;
    }
    if (info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        return false;
    }
    Display* display = info.info.x11.display;
    Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // An absent property still returns Success, but with null data.
    if (XGetWindowProperty(display, info.info.x11.window, property, 0, 1L << 24, False, XA_CARDINAL, &type, &format,
                           &count, &left, &data) != Success ||
        !data) {
        error = "the window has no icon";
        return false;
    }
    // Width, height, then a pixel a long (32 bits of ARGB in each).
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    // Testing count first keeps both reads in bounds and count - 2 from wrapping; a lone 16 by 16
    // icon has 258 longs.
    bool ok = format == 32 && count >= 2 && count - 2 == longs[0] * longs[1];
    if (ok) {
        out.width = static_cast<int>(longs[0]);
        out.height = static_cast<int>(longs[1]);
        // Each long narrows to its low 32 bits.
        out.argb.assign(longs + 2, longs + count);
    } else {
        error = "the window's icon is not a picture";
    }
    XFree(data);
    return ok;
}

}  // namespace testsupport
