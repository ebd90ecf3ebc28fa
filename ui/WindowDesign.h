#pragma once

#include <optional>
#include <span>

namespace fettafile {

// How the program's windows are drawn, whatever toolkit draws them: each
// window is a table of its controls, in twips (1/1440 of an inch), that the
// Qt and the Windows windows both build their controls from.

// What a control is; each toolkit makes its own widget for each kind.
enum class ControlKind {
    Frame,             // a group box with an optional caption
    TextBox,           // one line of editable text
    MultiLineTextBox,  // editable text with a vertical scroll bar
    ComboBox,          // an editable drop-down list
    PushButton,
    Label,
    Image,       // a picture that takes no focus
    PictureBox,  // a picture that takes the focus
};

// Frames, labels and images never take the keyboard focus.
constexpr bool TakesFocus(ControlKind kind) {
    return kind != ControlKind::Frame && kind != ControlKind::Label && kind != ControlKind::Image;
}

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect&) const = default;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct FontDesign {
    const char* face;
    double points;
    bool bold;
};

inline constexpr int kNoTabIndex = -1;

// One control of a window. Id is the window's enumeration of its controls.
template <class Id>
struct ControlDesign {
    Id id;
    const char* name;  // the control's name, also its object name in Qt
    ControlKind kind;
    std::optional<Id> container;  // the frame it stands in; none: the window
    TwipsRect place;              // in its container
    const char* text = "";        // a caption, a label's or a field's text
    const char* tooltip = nullptr;
    int tabIndex = kNoTabIndex;
    const FontDesign* font = nullptr;  // null: the window's font
};

// A window: its client area and its controls. The controls are listed in
// the order they are made on Windows, front to back: the system stacks each
// new control beneath the ones before it and moves the focus in that order,
// so the controls that take the focus come first, in the order of their tab
// index, and each frame comes after the controls it holds.
template <class Id>
struct WindowDesign {
    const char* name;
    int clientWidth;
    int clientHeight;
    std::span<const ControlDesign<Id>> controls;
    // The buttons Enter and Esc press wherever the focus is; none: Enter
    // and Esc press nothing.
    std::optional<Id> defaultButton;
    std::optional<Id> cancelButton;

    constexpr const ControlDesign<Id>& operator[](Id id) const {
        for (const ControlDesign<Id>& control : controls) {
            if (control.id == id)
                return control;
        }
        return controls.front();  // never: every id has its row
    }
};

// Twips to pixels at dpi dots per inch, to the nearest pixel (halves away
// from zero): 15 twips make one pixel at 96 dpi.
constexpr int TwipsToPixels(int twips, int dpi) {
    const long long scaled = static_cast<long long>(twips) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + 720) / 1440 : -((-scaled + 720) / 1440));
}

// A control's place in the window's client area, in twips: the places of
// the frames around it added to its own.
template <class Id>
constexpr TwipsRect PlaceInWindow(const WindowDesign<Id>& window, Id id) {
    TwipsRect place = window[id].place;
    for (std::optional<Id> frame = window[id].container; frame; frame = window[*frame].container) {
        place.left += window[*frame].place.left;
        place.top += window[*frame].place.top;
    }
    return place;
}

// A control's place in the window's client area in pixels at dpi: the
// twips added up first, then converted once. Every toolkit places its
// controls from this, so a control stands at the same pixel in each.
template <class Id>
constexpr PixelRect ToPixels(const WindowDesign<Id>& window, Id id, int dpi) {
    const TwipsRect place = PlaceInWindow(window, id);
    return {TwipsToPixels(place.left, dpi), TwipsToPixels(place.top, dpi),
            TwipsToPixels(place.width, dpi), TwipsToPixels(place.height, dpi)};
}

// The same place counted from the corner of the control's container, for
// toolkits whose controls stand inside their frames.
template <class Id>
constexpr PixelRect ToPixelsInContainer(const WindowDesign<Id>& window, Id id, int dpi) {
    PixelRect place = ToPixels(window, id, dpi);
    if (const std::optional<Id> frame = window[id].container) {
        const PixelRect outer = ToPixels(window, *frame, dpi);
        place.left -= outer.left;
        place.top -= outer.top;
    }
    return place;
}

// An entry of a menu of the menu bar.
template <class Id>
struct MenuEntryDesign {
    Id id;
    const char* name;
    const char* caption;  // "&" marks the access key
};

template <class Id>
struct MenuDesign {
    const char* name;
    const char* caption;
    std::span<const MenuEntryDesign<Id>> entries;
};

}  // namespace fettafile
