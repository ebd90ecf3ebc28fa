#include "ui/qt/frmAbout.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "platform/Launch.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/Twips.h"

namespace fettafile {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QPointer<frmAbout>& OpenAboutWindow() {
    static QPointer<frmAbout> window;
    return window;
}

}  // namespace

frmAbout::frmAbout(UiServices& ui, SysInfoServices services)
    : QWidget(nullptr), ui_(ui), services_(std::move(services)) {
    RegisterUiResources();
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed frame with only the close button, and no taskbar button: a
    // tool window. Tool windows do not count as the program's last window,
    // which keepRunning_ makes up for.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Text(kAboutCaption));
    setWindowIcon(AppIcon());
    setFixedSize(Px(5922), Px(3724));
    // The controls are sized for a dialog font of 8.25 points.
    QFont dialogFont = font();
    dialogFont.setPointSizeF(8.25);
    setFont(dialogFont);
    CreateControls();
}

frmAbout::~frmAbout() = default;

void frmAbout::CreateControls() {
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipsRect(126, 0, 5684, 3668));

    Image1 = new QLabel(Frame2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(TwipsRect(126, 126, 448, 448));
    Image1->setPixmap(AppIcon().pixmap(Image1->size()));

    Label1 = new QLabel(Text(kAboutCaption), Frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(630, 126, 4172, 392));
    QFont titleFont = Label1->font();
    titleFont.setFamilies({QStringLiteral("MS Sans Serif"), titleFont.family()});
    titleFont.setPointSizeF(12.96);
    titleFont.setBold(true);
    Label1->setFont(titleFont);

    Label2 = new QLabel(Text(kAboutMadeBy), Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(TwipsRect(630, 504, 3920, 266));

    Label3 = new QLabel(Text(kAboutAuthor.c_str()), Frame2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(TwipsRect(630, 756, 3794, 266));

    Label4 = new QLabel(Text(kAboutDedication), Frame2);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(TwipsRect(630, 1008, 3668, 266));

    Frame1 = new QGroupBox(Text(kCommunityAddress), Frame2);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(3906, 126, 1652, 770));
    Frame1->setToolTip(Text(kCommunityTip));

    Picture1 = new QLabel(Frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(TwipsRect(252, 252, 1148, 392));
    Picture1->setPixmap(QPixmap(QStringLiteral(":/about/AboutLogo.xpm")));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setToolTip(Text(kCommunityTip));
    Picture1->setFocusPolicy(Qt::StrongFocus);

    cmdOK = new QPushButton(QStringLiteral("OK"), Frame2);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(4410, 2394, 1134, 345));
    cmdOK->setDefault(true);

    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), Frame2);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(TwipsRect(4410, 2898, 1120, 345));

    // Text1 lies on the window, over the lower left of Frame2 and in front.
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(252, 1890, 4172, 1652));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setTabChangesFocus(true);
    Text1->setPlainText(Text(kGreetingText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Text1->raise();

    for (QWidget* w : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame1),
                       static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Label4)}) {
        w->setFocusPolicy(Qt::NoFocus);
    }
    setTabOrder(Picture1, cmdSysInfo);
    setTabOrder(cmdSysInfo, cmdOK);
    setTabOrder(cmdOK, Text1);
    for (QWidget* w : {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(cmdSysInfo),
                       static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(Text1)}) {
        w->installEventFilter(this);
    }
    Picture1->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

// Esc presses OK wherever the focus is; so does Enter, except on "System
// Info", which Enter presses, and with Ctrl in Text1, where it starts a new
// line.
bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            cmdOK->click();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Text1 && (key->modifiers() & Qt::ControlModifier)) {
                Text1->insertPlainText(QStringLiteral("\n"));
            } else if (watched == cmdSysInfo) {
                cmdSysInfo->click();
            } else {
                cmdOK->click();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cmdOK->click();
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void frmAbout::cmdOK_Click() {
    close();
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

Registry& frmAbout::ActiveRegistry() {
    if (services_.registry)
        return *services_.registry;
    if (!systemRegistry_)
        systemRegistry_ = OpenSystemRegistry();
    return *systemRegistry_;
}

Status frmAbout::LaunchProgram(const std::string& path) {
    return services_.launch ? services_.launch(path) : Launch(path);
}

void frmAbout::StartSysInfo() {
    systemRegistry_.reset();  // the system's registry is read afresh each time
    auto launch = [this](const std::string& path) { return LaunchProgram(path); };
    auto exists = [this](const std::string& path) {
        return services_.exists ? services_.exists(path) : ui_.Exists(path);
    };
    if (fettafile::StartSysInfo(ui_.user, ActiveRegistry(), launch, exists))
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
    return fettafile::GetKeyValue(ActiveRegistry(), KeyRoot, KeyName, SubKeyRef, KeyVal);
}

void ShowAboutWindow(UiServices& ui) {
    ShowAboutWindow(ui, {});
}

void ShowAboutWindow(UiServices& ui, SysInfoServices services) {
    QPointer<frmAbout>& open = OpenAboutWindow();
    // A window that has closed is on its way out (deleted later): build a
    // new one then.
    if (open && open->isVisible()) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* window = new frmAbout(ui, std::move(services));
    QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                   : QApplication::primaryScreen();
    if (screen) {
        window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                         screen->availableGeometry())
                         .topLeft());
    }
    open = window;
    window->show();
    window->raise();
    window->activateWindow();
}

frmAbout* CurrentAboutWindow() {
    QPointer<frmAbout>& open = OpenAboutWindow();
    return open && open->isVisible() ? open.data() : nullptr;
}

}  // namespace fettafile
