#pragma once

#include <functional>
#include <optional>

#include "platform/UiServices.h"
#include "ui/AboutDesign.h"

namespace fettafile {

struct SysInfoServices;

// What the About window decides, whatever toolkit shows it: its keys, the
// one-window rule and what "&System Info..." runs.

// What the About window needs of the toolkit's window for the one-window
// rule.
class AboutWindow {
public:
    virtual ~AboutWindow() = default;
    // Brings the window to the front with the input, restored when it is
    // minimised.
    virtual void BringToFront() = 0;
};

// There is one About window at most. Shows it: the one open now comes to
// the front; when none is open, make builds and shows a new one, built from
// its design (null when the system refused). Returns the window shown.
AboutWindow* ShowAbout(const std::function<AboutWindow*()>& make);
// The About window open now, or null.
AboutWindow* OpenAbout();
// Each About window reports here that it has closed (it may be on its way
// out): the next ShowAbout builds a new one.
void AboutClosed(const AboutWindow* window);

enum class AboutKey { Enter, Escape };
enum class AboutKeyAction { PressOk, PressSysInfo, NewLine };

// What a key does with the focus on focus (none: on the window itself);
// control: with Ctrl held. Esc presses "OK" wherever the focus is; so does
// Enter, except on "System Info", which Enter presses, and with Ctrl in
// Text1, where it starts a new line.
AboutKeyAction AboutKeyPress(std::optional<AboutControl> focus, AboutKey key, bool control);

// "&System Info...": StartSysInfo (ui/SysInfo.h) over services, each one
// not given the system's: its registry read afresh, Launch, and the
// existence lookup of ui. True when the program was started.
bool StartSysInfo(UiServices& ui, const SysInfoServices& services);
// The same over the system's services. This header stays clear of the
// registry's names (ui/SysInfo.h), which the Windows headers take as
// macros.
bool StartSysInfo(UiServices& ui);

}  // namespace fettafile
