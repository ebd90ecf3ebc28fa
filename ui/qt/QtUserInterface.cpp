/*
 * Talks to the user through Qt: MessageBox turns an MbStyle into a modal box and the clicked
 * button into an answer, blocking its caller meanwhile. SetCaption and Refresh share repaintDue_,
 * so that Refresh schedules a repaint just once after a caption change.
 */
#include "ui/qt/QtUserInterface.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace fettafile {
namespace {

QMessageBox::Icon IconOf(MbStyle style) {
    switch (MbIcon(style)) {
        case MbStyle::IconHand:
            return QMessageBox::Critical;
        case MbStyle::IconQuestion:
            return QMessageBox::Question;
        case MbStyle::IconExclamation:
            return QMessageBox::Warning;
        case MbStyle::IconAsterisk:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

MbAnswer QtUserInterface::MessageBox(const std::string& prompt, MbStyle style,
                                     const std::optional<std::string>& title) {
    // A box raised while a dialog is active belongs to that dialog; window_ steps in when no
    // window of the program is active.
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr)
        parent = window_;
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromStdString(title.value_or(kAppTitle)));
    // Keeps markup characters in a prompt, such as a file name with "<b>", from being read as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(prompt));
    box.setIcon(IconOf(style));

    QPushButton* first = nullptr;
    QPushButton* no = nullptr;
    // Any button style other than YesNo gets a single OK button.
    if (MbButtons(style) == MbStyle::YesNo) {
        first = box.addButton(QStringLiteral("Sì"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        // Esc, and closing the box from its title bar, answer No.
        box.setEscapeButton(no);
        box.setDefaultButton(MbDefaultButton(style) == MbStyle::DefButton2 ? no : first);
    } else {
        first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setEscapeButton(first);
        box.setDefaultButton(first);
    }
    box.exec();

    // no is set just for a Yes/No box, so null means the OK box, whichever way it was closed.
    if (no == nullptr)
        return MbAnswer::Ok;
    return box.clickedButton() == first ? MbAnswer::Yes : MbAnswer::No;
}

void QtUserInterface::SetCaption(const std::string& text) {
    repaintDue_ = true;
    if (window_)
        window_->setWindowTitle(QString::fromStdString(text));
}

void QtUserInterface::Refresh() {
    if (repaintDue_) {
        repaintDue_ = false;
        if (window_)
            window_->update();
    }
}

}  // namespace fettafile
