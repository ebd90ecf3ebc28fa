#include "platform/qt/QtUserInterface.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace fettafile {
namespace {

QMessageBox::Icon IconOf(int style) {
    switch (MbIcon(style)) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

QtUserInterface::QtUserInterface()
    : throttle_([this](const std::string& text) { ShowCaption(text); }) {
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { FlushCaption(); });
}

QtUserInterface::~QtUserInterface() = default;

int QtUserInterface::MessageBox(const std::string& prompt, int style,
                                const std::optional<std::string>& title) {
    FlushCaption();

    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr)
        parent = window_;
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromStdString(title.value_or(kAppTitle)));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(prompt));
    box.setIcon(IconOf(style));

    QPushButton* first = nullptr;
    QPushButton* no = nullptr;
    if (MbButtons(style) == MB_YESNO) {
        first = box.addButton(QStringLiteral("Sì"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        // Esc, and closing the box from its title bar, answer No.
        box.setEscapeButton(no);
        box.setDefaultButton(MbDefaultButton(style) == MB_DEFBUTTON2 ? no : first);
    } else {
        first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setEscapeButton(first);
        box.setDefaultButton(first);
    }
    box.exec();

    if (no == nullptr)
        return IDOK;
    return box.clickedButton() == first ? IDYES : IDNO;
}

void QtUserInterface::SetCaption(const std::string& text) {
    if (!throttle_.Offer(text) && !flushTimer_.isActive())
        flushTimer_.start();
}

void QtUserInterface::Refresh() {
    if (repaintDue_) {
        repaintDue_ = false;
        if (window_)
            window_->repaint();
    }
    HandPendingEvents();
}

// The splitter and the joiner run on the window's thread for as long as the
// file takes. Handing the window system's events to Qt now and then keeps the
// window alive for the desktop: it answers the window manager's liveness
// check, repaints what other windows uncovered and serves accessibility
// requests. Clicks and key presses stay queued until the command returns.
void QtUserInterface::HandPendingEvents() {
    const auto now = std::chrono::steady_clock::now();
    if (lastEvents_ && now - *lastEvents_ < eventInterval_)
        return;
    lastEvents_ = now;
    // The caption still waiting is for when the command has returned, not for
    // the next hand-over.
    const bool flushWaiting = flushTimer_.isActive();
    flushTimer_.stop();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (flushWaiting)
        flushTimer_.start();
}

void QtUserInterface::FlushCaption() {
    flushTimer_.stop();
    if (throttle_.Flush())
        Refresh();
}

void QtUserInterface::ShowCaption(const std::string& text) {
    repaintDue_ = true;
    if (window_)
        window_->setWindowTitle(QString::fromStdString(text));
}

}  // namespace fettafile
