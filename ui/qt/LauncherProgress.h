#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "ui/Form1Logic.h"

namespace fettafile {

// The work's progress on the desktop's launcher or taskbar button: the
// launcher-entry signal on the session bus ("com.canonical.Unity.
// LauncherEntry", "Update"), which KDE Plasma's task manager and GNOME's
// docks draw for the program's desktop entry. Without a session bus nothing
// happens and nothing fails. A signal goes only when what it shows changes:
// the state, or the whole percent done.
class LauncherProgress {
public:
    explicit LauncherProgress(QString desktopEntry = QStringLiteral("fettafile.desktop"));

    void Show(TaskbarState state, std::int64_t done, std::int64_t total);

private:
    // What a signal carries: shown or not, and the fraction done.
    struct Shown {
        bool visible = false;
        int percent = 0;
        bool urgent = false;
        bool operator==(const Shown&) const = default;
    };
    void Send(const Shown& shown);

    QString appUri_;
    std::optional<Shown> last_;
};

}  // namespace fettafile
