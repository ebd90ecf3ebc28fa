#pragma once

// What a message box is made of, as data: its style and its answers, with
// the values Windows gives them. The engine names the boxes of its refusals
// with them; the user-interface port shows them.

namespace fettafile {

inline constexpr const char* kAppTitle = "Fettafile";

// Message-box styles, with the values Windows gives them. A style is made
// of three fields: which buttons, which icon, and which button is the
// default; combine them with |.
enum class MbStyle : unsigned {
    Ok = 0,
    YesNo = 4,
    IconHand = 16,
    IconQuestion = 32,
    IconExclamation = 48,
    IconAsterisk = 64,
    DefButton2 = 256,
};

// The answers of a box, with the values Windows gives them.
enum class MbAnswer : int {
    Ok = 1,
    Yes = 6,
    No = 7,
};

constexpr MbStyle operator|(MbStyle a, MbStyle b) {
    return static_cast<MbStyle>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

inline constexpr unsigned kMbButtonsMask = 0xF;
inline constexpr unsigned kMbIconMask = 0xF0;
inline constexpr unsigned kMbDefaultButtonMask = 0xF00;

// The fields of a style.
constexpr MbStyle MbButtons(MbStyle style) {
    return static_cast<MbStyle>(static_cast<unsigned>(style) & kMbButtonsMask);
}
constexpr MbStyle MbIcon(MbStyle style) {
    return static_cast<MbStyle>(static_cast<unsigned>(style) & kMbIconMask);
}
constexpr MbStyle MbDefaultButton(MbStyle style) {
    return static_cast<MbStyle>(static_cast<unsigned>(style) & kMbDefaultButtonMask);
}

}  // namespace fettafile
