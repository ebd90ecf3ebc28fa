/*
 * Turns a task state and the amount done into a visible flag, a percentage and an urgent flag, and
 * broadcasts them over D-Bus. last_ holds the values of the previous change: Show compares against
 * it to drop repeats, and an error takes its percentage from it.
 */
#include "ui/qt/LauncherProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace fettafile {

LauncherProgress::LauncherProgress(QString desktopEntry)
    : appUri_(QStringLiteral("application://") + desktopEntry) {}

void LauncherProgress::Show(TaskbarState state, std::int64_t done, std::int64_t total) {
    Shown shown;
    switch (state) {
        case TaskbarState::None:
            break;
        case TaskbarState::Normal:
            shown.visible = true;
            // Multiplies before dividing and rounds down: 199 of 200 gives 99. A total of zero
            // gives 0 instead of a division by zero.
            shown.percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
            break;
        case TaskbarState::Error:
            // The launcher has no error colour: it asks for attention, and
            // keeps the progress where it stopped.
            shown.visible = last_ && last_->visible;
            shown.percent = last_ ? last_->percent : 0;
            shown.urgent = true;
            break;
    }
    // A first None is dropped too, as there is no progress to clear.
    if (last_ == shown || (!last_ && !shown.visible))
        return;
    last_ = shown;
    Send(shown);
}

void LauncherProgress::Send(const Shown& shown) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/fettafile"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress-visible"), shown.visible);
    // The signal carries a fraction, so 45 percent goes out as 0.45.
    properties.insert(QStringLiteral("progress"), shown.percent / 100.0);
    properties.insert(QStringLiteral("urgent"), shown.urgent);
    signal << appUri_ << properties;
    bus.send(signal);
}

}  // namespace fettafile
