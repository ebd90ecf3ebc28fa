#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace fettafile::testing {

// Runs `answer` on the modal widget (a message box, a file dialog) as soon
// as one is shown, from a timer, the way a user would answer it.
inline void WhenModalShown(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

}  // namespace fettafile::testing
