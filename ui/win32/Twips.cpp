/*
 * Creates fonts sized for a given pixel density, and finds that density for a window or, without
 * one, for the screen.
 */
#include "ui/win32/Twips.h"

#include <cwchar>

namespace fettafile::win32 {

HFONT CreateDialogFont(UINT dpi, double points, bool bold, const wchar_t* face) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    LOGFONTW font = metrics.lfMessageFont;
    // A negative height asks for character height without internal leading: 8 points at 96 dpi
    // give 10.67, rounded to -11.
    font.lfHeight = -static_cast<LONG>(points * dpi / 72.0 + 0.5);
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    if (face != nullptr)
        wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

UINT DpiOf(HWND window) {
    if (window != nullptr)
        return GetDpiForWindow(window);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

}  // namespace fettafile::win32
