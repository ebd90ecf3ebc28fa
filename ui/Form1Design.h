#pragma once

#include <array>

#include "ui/WindowDesign.h"

namespace fettafile {

// The main window, Form1: the file-name field with its "..." button, the
// size list, the "Suddividi" and "Unisci" buttons, and the menus.

enum class Form1Control { Frame2, Text1, Command1, Frame3, Combo1, Command2, Command3 };

// Front to back (WindowDesign): the size list comes after the two command
// buttons in the tab order, although it stands above them.
inline constexpr std::array<ControlDesign<Form1Control>, 7> kForm1Controls{{
    {Form1Control::Text1,
     "Text1",
     ControlKind::TextBox,
     Form1Control::Frame2,
     {126, 252, 2534, 266},
     "",
     "Seleziona il file da suddividere o da ricomporre",
     1},
    {Form1Control::Command1,
     "Command1",
     ControlKind::PushButton,
     Form1Control::Frame2,
     {2646, 252, 518, 266},
     "...",
     "Clicca qui per cercare il file da suddividere o da ricomporre",
     2},
    {Form1Control::Command2,
     "Command2",
     ControlKind::PushButton,
     std::nullopt,
     {126, 1512, 1652, 392},
     "Suddividi",
     "Clicca qui per iniziare la suddivisione",
     3},
    {Form1Control::Command3,
     "Command3",
     ControlKind::PushButton,
     std::nullopt,
     {1890, 1512, 1526, 392},
     "Unisci",
     "Clicca qui per riassemblare il file",
     4},
    {Form1Control::Combo1,
     "Combo1",
     ControlKind::ComboBox,
     Form1Control::Frame3,
     {126, 252, 3038, 294},
     "1440 Kb",
     "Seleziona la grandezza dei nuovi files",
     6},
    {Form1Control::Frame2,
     "Frame2",
     ControlKind::Frame,
     std::nullopt,
     {126, 0, 3290, 644},
     "Seleziona il file",
     nullptr,
     0},
    {Form1Control::Frame3,
     "Frame3",
     ControlKind::Frame,
     std::nullopt,
     {126, 756, 3290, 644},
     "Seleziona le dimensioni",
     nullptr,
     5},
}};

// The client area below the menu bar is 3486 x 2016 twips. No button is the
// default or the cancel button: Enter and Esc start no command.
inline constexpr WindowDesign<Form1Control> kForm1Design{
    "Form1", 3486, 2016, kForm1Controls, std::nullopt, std::nullopt};

enum class Form1Menu { mnuSeleziona, mnuSuddividi, mnuUnisci, mnuChiudi, mnuAbout };

inline constexpr std::array<MenuEntryDesign<Form1Menu>, 4> kFileMenuEntries{{
    {Form1Menu::mnuSeleziona, "mnuSeleziona", "Seleziona File"},
    {Form1Menu::mnuSuddividi, "mnuSuddividi", "Suddividi"},
    {Form1Menu::mnuUnisci, "mnuUnisci", "Unisci"},
    {Form1Menu::mnuChiudi, "mnuChiudi", "Chiudi"},
}};
inline constexpr std::array<MenuEntryDesign<Form1Menu>, 1> kInfoMenuEntries{{
    {Form1Menu::mnuAbout, "mnuAbout", "&Informazioni su.."},
}};
// In the menu bar's order. No entry has a shortcut key, a check mark or a
// separator. Every entry is enabled while no work runs; during a split or a
// join every entry but "Chiudi" is greyed, as the controls are (a close asks
// whether to stop).
inline constexpr std::array<MenuDesign<Form1Menu>, 2> kForm1Menus{{
    {"mnuFile", "&File", kFileMenuEntries},
    {"mnuInfo", "&?", kInfoMenuEntries},
}};

}  // namespace fettafile
