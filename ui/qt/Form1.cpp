#include "ui/qt/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <limits>
#include <utility>

#include "ui/qt/AppIcon.h"
#include "ui/qt/Twips.h"
#include "ui/qt/frmAbout.h"

namespace fettafile {
namespace {

// The path of the first local file a drag carries, or empty text.
QString LocalPathOf(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

// Enter, and the keypad's Enter, on a focused push button press it, as
// Space does. Qt leaves them to buttons that can be the default, and no
// button of the window may be.
class EnterClicksButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier) {
            return false;
        }
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || !button->isEnabled())
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

}  // namespace

Form1::Form1(UiServices& ui, OpenFileDialog& dialog, EngineCalls engine, QWidget* parent)
    : QMainWindow(parent), ui_(ui), logic_(*this, ui, dialog, std::move(engine)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    CreateMenus();
    CreateControls();
    logic_.Form_Load();

    // The client area below the menu bar; the window may be resized, its
    // controls keep their places.
    // Esc starts nothing, but asks whether to stop a split or a join.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escape"));
    connect(escape, &QShortcut::activated, this, [this] { logic_.EscapePressed(); });

    resize(Px(3486), Px(2016) + menuBar()->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
    Text1->setFocus();
}

void Form1::SetFileName(const QString& path) {
    Text1->setText(path);
}

void Form1::Run(void (Form1Logic::*handler)()) {
    (logic_.*handler)();
}

void Form1::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    QPalette fieldPalette = palette();
    fieldPalette.setColor(QPalette::Base, fieldPalette.color(QPalette::Light));

    Frame2 = new QGroupBox(QStringLiteral("Seleziona il file"), client);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipsRect(126, 0, 3290, 644));

    Text1 = new QLineEdit(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(126, 252, 2534, 266));
    Text1->setToolTip(QStringLiteral("Seleziona il file da suddividere o da ricomporre"));
    Text1->setPalette(fieldPalette);
    Text1->setMaxLength(std::numeric_limits<int>::max());
    Text1->installEventFilter(this);

    Command1 = new QPushButton(QStringLiteral("..."), Frame2);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(2646, 252, 518, 266));
    Command1->setToolTip(
        QStringLiteral("Clicca qui per cercare il file da suddividere o da ricomporre"));

    Frame3 = new QGroupBox(QStringLiteral("Seleziona le dimensioni"), client);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(TwipsRect(126, 756, 3290, 644));

    Combo1 = new QComboBox(Frame3);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(TwipsRect(126, 252, 3038, 294));
    Combo1->setToolTip(QStringLiteral("Seleziona la grandezza dei nuovi files"));
    Combo1->setEditable(true);
    // Typing never adds an entry and completes nothing: the field's text is
    // what the split command reads.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setCompleter(nullptr);
    Combo1->setPalette(fieldPalette);
    Combo1->lineEdit()->setPalette(fieldPalette);
    Combo1->lineEdit()->installEventFilter(this);

    Command2 = new QPushButton(QStringLiteral("Suddividi"), client);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(TwipsRect(126, 1512, 1652, 392));
    Command2->setToolTip(QStringLiteral("Clicca qui per iniziare la suddivisione"));

    Command3 = new QPushButton(QStringLiteral("Unisci"), client);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(TwipsRect(1890, 1512, 1526, 392));
    Command3->setToolTip(QStringLiteral("Clicca qui per riassemblare il file"));

    // No button is the window's default: Enter starts no command, unless a
    // button has the focus.
    auto* enterClicks = new EnterClicksButton(this);
    for (QPushButton* button : {Command1, Command2, Command3}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(enterClicks);
    }

    connect(Command1, &QPushButton::clicked, this, [this] { Run(&Form1Logic::Command1_Click); });
    connect(Command2, &QPushButton::clicked, this, [this] { Run(&Form1Logic::Command2_Click); });
    connect(Command3, &QPushButton::clicked, this, [this] { Run(&Form1Logic::Command3_Click); });

    // The size list comes after the two command buttons, although it stands
    // above them.
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Combo1);
}

void Form1::CreateMenus() {
    auto addAction = [this](QMenu* menu, const char* name, const QString& caption,
                            void (Form1Logic::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] { Run(handler); });
        return action;
    };

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuSeleziona = addAction(mnuFile, "mnuSeleziona", QStringLiteral("Seleziona File"),
                             &Form1Logic::mnuSeleziona_Click);
    mnuSuddividi = addAction(mnuFile, "mnuSuddividi", QStringLiteral("Suddividi"),
                             &Form1Logic::mnuSuddividi_Click);
    mnuUnisci =
        addAction(mnuFile, "mnuUnisci", QStringLiteral("Unisci"), &Form1Logic::mnuUnisci_Click);
    mnuChiudi =
        addAction(mnuFile, "mnuChiudi", QStringLiteral("Chiudi"), &Form1Logic::mnuChiudi_Click);

    mnuInfo = menuBar()->addMenu(QStringLiteral("&?"));
    mnuInfo->setObjectName(QStringLiteral("mnuInfo"));
    mnuAbout = addAction(mnuInfo, "mnuAbout", QStringLiteral("&Informazioni su.."),
                         &Form1Logic::mnuAbout_Click);
}

void Form1::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    logic_.Form_Unload(cancel);
    if (cancel) {
        event->ignore();
    } else {
        event->accept();
    }
}

std::string Form1::FileName() {
    return Text1->text().toStdString();
}
void Form1::SetFileName(const std::string& text) {
    Text1->setText(QString::fromStdString(text));
}

void Form1::AddSizeEntry(const std::string& text, int kilobytes) {
    Combo1->addItem(QString::fromStdString(text), kilobytes);
}
void Form1::SelectSizeEntry(int index) {
    Combo1->setCurrentIndex(index);
}
int Form1::SelectedSize() {
    // The field's text decides: an entry counts as selected only while the
    // field shows its text.
    const int index =
        Combo1->findText(Combo1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index >= 0 ? Combo1->itemData(index).toInt() : 0;
}
std::string Form1::SizeText() {
    return Combo1->currentText().toStdString();
}

WindowHandle Form1::Handle() {
    return static_cast<QWidget*>(this);
}
void Form1::ShowAbout() {
    ShowAboutWindow(ui_);
}
void Form1::Close() {
    close();
}
void Form1::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void Form1::SetWorking(bool working) {
    if (working)
        focusBeforeWork_ = focusWidget();
    // The controls and the menus' commands take no input; "Chiudi" stays,
    // for it asks whether to stop, as the window's close button does.
    centralWidget()->setEnabled(!working);
    for (QAction* action : {mnuSeleziona, mnuSuddividi, mnuUnisci, mnuAbout})
        action->setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
        // Esc reaches the window while its controls take no focus.
        setFocus();
    } else {
        unsetCursor();
        if (focusBeforeWork_)
            focusBeforeWork_->setFocus();
    }
}

void Form1::ShowProgress(TaskbarState state, std::int64_t done, std::int64_t total) {
    progress_.Show(state, done, total);
}

// A file dropped from a file manager anywhere on the window puts its path
// into Text1; drops of other addresses are refused.
bool Form1::AcceptDrop(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    // The window system delivers drops during a command too; the field stays
    // as the command read it.
    const QString path = logic_.Working() ? QString() : LocalPathOf(drop->mimeData());
    if (path.isEmpty()) {
        drop->ignore();
        return false;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        Text1->setText(path);
    return true;
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    AcceptDrop(event);
}
void Form1::dragMoveEvent(QDragMoveEvent* event) {
    AcceptDrop(event);
}
void Form1::dropEvent(QDropEvent* event) {
    AcceptDrop(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // The text fields take dragged text themselves; dragged addresses
            // are the window's business.
            const QMimeData* mime = static_cast<QDropEvent*>(event)->mimeData();
            if (mime == nullptr || !mime->hasUrls())
                break;
            AcceptDrop(event);
            return true;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace fettafile
