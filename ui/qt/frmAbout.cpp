/*
 * Builds the About window from the kAboutDesign table and ties it to toolkit-free logic that
 * decides what keys do and which window is open. Key presses arrive by two ways, the event filter
 * on four controls and the window's own keyPressEvent, and meet in PressKey, which turns the
 * logic's answer into button clicks or a new line. ShowAboutWindow creates the window through
 * ShowAbout; closing or destroying it reports back through AboutClosed.
 */
#include "ui/qt/frmAbout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/DesignedControls.h"

namespace fettafile {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

frmAbout::frmAbout(UiServices& ui, SysInfoServices services)
    : QWidget(nullptr), ui_(ui), services_(std::move(services)) {
    // Has to come before CreateControls, which loads the logo from a resource path.
    RegisterUiResources();
    setObjectName(QStringLiteral("frmAbout"));
    // Closing the window also frees it, so the plain new in ShowAboutWindow needs no matching
    // delete, and a pointer to the window must not be kept past its close.
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed frame with only the close button, and no taskbar button: a
    // tool window. Tool windows do not count as the program's last window,
    // which keepRunning_ makes up for.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Text(kAboutCaption));
    setWindowIcon(AppIcon());
    setFixedSize(QtPixels(kAboutDesign.clientWidth), QtPixels(kAboutDesign.clientHeight));
    // The controls are sized for a dialog font of 8.25 points.
    QFont dialogFont = font();
    dialogFont.setPointSizeF(8.25);
    setFont(dialogFont);
    CreateControls();
}

// Covers a window destroyed without a close event. After a normal close this is the second report
// for the same window, so AboutClosed has to accept a repeat.
frmAbout::~frmAbout() {
    AboutClosed(this);
}

void frmAbout::CreateControls() {
    const std::vector<QWidget*> controls = MakeControls(this, kAboutDesign);
    // The vector is indexed by the enum's value, and the casts below are unchecked: the order
    // MakeControls returns and the widget type of each entry must agree with AboutControl.
    auto control = [&controls](AboutControl id) { return controls[static_cast<std::size_t>(id)]; };
    Frame2 = static_cast<QGroupBox*>(control(AboutControl::Frame2));
    Image1 = static_cast<QLabel*>(control(AboutControl::Image1));
    Label1 = static_cast<QLabel*>(control(AboutControl::Label1));
    Label2 = static_cast<QLabel*>(control(AboutControl::Label2));
    Label3 = static_cast<QLabel*>(control(AboutControl::Label3));
    Label4 = static_cast<QLabel*>(control(AboutControl::Label4));
    Frame1 = static_cast<QGroupBox*>(control(AboutControl::Frame1));
    Picture1 = static_cast<QLabel*>(control(AboutControl::Picture1));
    cmdOK = static_cast<QPushButton*>(control(AboutControl::cmdOK));
    cmdSysInfo = static_cast<QPushButton*>(control(AboutControl::cmdSysInfo));
    Text1 = static_cast<QPlainTextEdit*>(control(AboutControl::Text1));

    Image1->setPixmap(AppIcon().pixmap(Image1->size()));
    Picture1->setPixmap(QPixmap(QStringLiteral(":/about/AboutLogo.xpm")));
    for (QWidget* w : {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(cmdSysInfo),
                       static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(Text1)}) {
        // The filter sees a key before the control does; otherwise the text field, for one, would
        // use up Enter itself and PressKey would never hear of it.
        w->installEventFilter(this);
    }
    // The focus starts on a picture, not on a button, so a first Enter reaches AboutKeyPress with
    // Picture1 as the control.
    Picture1->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

// What Enter and Esc do is the window's logic's to say (AboutKeyPress).
bool frmAbout::PressKey(QObject* focus, QKeyEvent* key) {
    AboutKey name;
    if (key->key() == Qt::Key_Escape) {
        name = AboutKey::Escape;
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        name = AboutKey::Enter;
    } else {
        return false;
    }
    // Stays empty when the window itself has the focus or the object's name is not in the design
    // table; AboutKeyPress then decides without a control. The match relies on each control's
    // object name being its row's name.
    std::optional<AboutControl> control;
    for (const ControlDesign<AboutControl>& row : kAboutDesign.controls) {
        if (focus != this && focus->objectName() == QLatin1String(row.name))
            control = row.id;
    }
    switch (AboutKeyPress(control, name, (key->modifiers() & Qt::ControlModifier) != 0)) {
        case AboutKeyAction::PressOk:
            // click() goes through the clicked signal, so a key takes the same path as the mouse,
            // and a disabled button ignores it.
            cmdOK->click();
            break;
        case AboutKeyAction::PressSysInfo:
            cmdSysInfo->click();
            break;
        case AboutKeyAction::NewLine:
            // Goes in at the text cursor, replacing a selection if there is one.
            Text1->insertPlainText(QStringLiteral("\n"));
            break;
    }
    // Enter and Esc count as handled whatever the action was, so the control with the focus does
    // not act on them as well.
    return true;
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && PressKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    if (!PressKey(this, event))
        QWidget::keyPressEvent(event);
}

void frmAbout::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // WA_DeleteOnClose deletes the window only later, from the event loop. Reporting here keeps a
    // window that has closed but still exists from being taken for the open one.
    if (event->isAccepted())
        AboutClosed(this);
}

void frmAbout::BringToFront() {
    // Raising alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void frmAbout::cmdOK_Click() {
    close();
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

void frmAbout::StartSysInfo() {
    // The qualifier is needed: inside the class the plain name means this member function, which
    // takes no arguments.
    if (fettafile::StartSysInfo(ui_, services_))
        return;
    // The window manager may hand the focus to the main window when the box
    // goes; it belongs back here, where the button was pressed.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

bool frmAbout::GetKeyValue(HKEY KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                           std::string& KeyVal) {
    // Owns a registry opened just for this call when the services bring none; it has to outlive
    // the reference below, which may point into it.
    std::unique_ptr<Registry> system;
    if (services_.registry == nullptr)
        system = OpenSystemRegistry();
    Registry& registry = services_.registry != nullptr ? *services_.registry : *system;
    return fettafile::GetKeyValue(registry, KeyRoot, KeyName, SubKeyRef, KeyVal);
}

void ShowAboutWindow(UiServices& ui) {
    ShowAboutWindow(ui, {});
}

void ShowAboutWindow(UiServices& ui, SysInfoServices services) {
    // The lambda borrows ui and services by reference, so it must run before this function
    // returns. The services are moved only when a window is really created.
    ShowAbout([&]() -> AboutWindow* {
        auto* window = new frmAbout(ui, std::move(services));
        QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                       : QApplication::primaryScreen();
        if (screen) {
            // Placed before show(), so it does not appear elsewhere first. A 400 x 300 window on a
            // free area of 1920 x 1040 starting at 0,0 goes to 760,370.
            window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                             screen->availableGeometry())
                             .topLeft());
        }
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    });
}

frmAbout* CurrentAboutWindow() {
    // AboutWindow is a private base, so this cast compiles only because the function is a friend.
    // Null stays null.
    return static_cast<frmAbout*>(OpenAbout());
}

}  // namespace fettafile
