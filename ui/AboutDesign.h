#pragma once

#include <array>

#include "ui/AboutTexts.h"
#include "ui/WindowDesign.h"

namespace fettafile {

// The About window, frmAbout.

enum class AboutControl {
    Frame2,
    Image1,
    Label1,
    Label2,
    Label3,
    Label4,
    Frame1,
    Picture1,
    cmdOK,
    cmdSysInfo,
    Text1,
};

inline constexpr FontDesign kAboutTitleFont{"MS Sans Serif", 12.96, true};

// Front to back (WindowDesign): Text1 lies on the window in front of
// Frame2, over its lower left part; the logo in front of Frame1, and Frame1
// in front of the title, which reaches under it.
inline constexpr std::array<ControlDesign<AboutControl>, 11> kAboutControls{{
    {AboutControl::Picture1,
     "Picture1",
     ControlKind::PictureBox,
     AboutControl::Frame1,
     {252, 252, 1148, 392},
     "",
     kCommunityTip,
     2},
    {AboutControl::cmdSysInfo,
     "cmdSysInfo",
     ControlKind::PushButton,
     AboutControl::Frame2,
     {4410, 2898, 1120, 345},
     "&System Info...",
     nullptr,
     3},
    {AboutControl::cmdOK,
     "cmdOK",
     ControlKind::PushButton,
     AboutControl::Frame2,
     {4410, 2394, 1134, 345},
     "OK",
     nullptr,
     4},
    {AboutControl::Text1,
     "Text1",
     ControlKind::MultiLineTextBox,
     std::nullopt,
     {252, 1890, 4172, 1652},
     kGreetingText,
     nullptr,
     5},
    {AboutControl::Frame1,
     "Frame1",
     ControlKind::Frame,
     AboutControl::Frame2,
     {3906, 126, 1652, 770},
     kCommunityAddress,
     kCommunityTip,
     1},
    {AboutControl::Image1,
     "Image1",
     ControlKind::Image,
     AboutControl::Frame2,
     {126, 126, 448, 448},
     "",
     nullptr,
     kNoTabIndex},
    {AboutControl::Label1,
     "Label1",
     ControlKind::Label,
     AboutControl::Frame2,
     {630, 126, 4172, 392},
     kAboutCaption,
     nullptr,
     8,
     &kAboutTitleFont},
    {AboutControl::Label2,
     "Label2",
     ControlKind::Label,
     AboutControl::Frame2,
     {630, 504, 3920, 266},
     kAboutMadeBy,
     nullptr,
     7},
    {AboutControl::Label3,
     "Label3",
     ControlKind::Label,
     AboutControl::Frame2,
     {630, 756, 3794, 266},
     kAboutAuthor,
     nullptr,
     6},
    {AboutControl::Label4,
     "Label4",
     ControlKind::Label,
     AboutControl::Frame2,
     {630, 1008, 3668, 266},
     kAboutDedication,
     nullptr,
     9},
    {AboutControl::Frame2,
     "Frame2",
     ControlKind::Frame,
     std::nullopt,
     {126, 0, 5684, 3668},
     "",
     nullptr,
     0},
}};

// The client area is 5922 x 3724 twips. "OK" is both the default and the
// cancel button.
inline constexpr WindowDesign<AboutControl> kAboutDesign{
    "frmAbout", 5922, 3724, kAboutControls, AboutControl::cmdOK, AboutControl::cmdOK};

}  // namespace fettafile
