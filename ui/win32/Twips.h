#pragma once

#include "platform/win32/WinApi.h"

namespace fettafile::win32 {

// The windows are laid out in twips, 1/1440 of an inch: at the window's
// pixel density, twips * dpi / 1440 pixels (15 twips a pixel at 96 dpi).
inline int Px(int twips, UINT dpi) {
    return MulDiv(twips, static_cast<int>(dpi), 1440);
}

// A control's place in twips, relative to the window's client area.
struct TwipsPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline RECT PixelRect(const TwipsPlace& place, UINT dpi) {
    const int left = Px(place.left, dpi);
    const int top = Px(place.top, dpi);
    return {left, top, left + Px(place.width, dpi), top + Px(place.height, dpi)};
}

// The dialog font the windows were drawn for, 8 points, in the system's
// message face, at dpi. The caller deletes it.
HFONT CreateDialogFont(UINT dpi, double points = 8.0, bool bold = false,
                       const wchar_t* face = nullptr);

// The pixel density of window, or of the primary screen before it exists.
UINT DpiOf(HWND window);

}  // namespace fettafile::win32
