/*
 * Builds the main window from the design tables and passes what the user does to logic_, which
 * reads and changes the controls through the Form1Window overrides. Menu entries and buttons reach
 * it through Run, while Esc, closing and dragged files have paths of their own. Drags arrive
 * either at the window's handlers or, over a text field, at eventFilter, and both ways meet in
 * AcceptDrop. While work runs, SetWorking blocks input and later gives the focus back.
 */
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
#include <QTimer>
#include <QUrl>
#include <limits>
#include <utility>
#include <vector>

#include "ui/Form1Design.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/DesignedControls.h"
#include "ui/qt/frmAbout.h"

namespace fettafile {
namespace {

// The paths of the local files a drag carries; none when it carries any
// other address.
std::vector<std::string> LocalPathsOf(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        // One address that is not local empties the whole result: a drag of two local files and a
        // web link gives no paths, not two.
        if (!url.isLocalFile())
            return {};
        paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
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
        // The keypad's Enter carries KeypadModifier, so that bit is masked out first; Enter with
        // Ctrl, Shift or Alt is left to the button.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier) {
            return false;
        }
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || !button->isEnabled())
            return false;
        // A held key sends repeats. Just the first press clicks, but the repeats are consumed as
        // well.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

}  // namespace

// logic_ receives this window before the control pointers are set, so its constructor must not
// call back into the window.
Form1::Form1(UiServices& ui, OpenFileDialog& dialog, EngineCalls engine, QWidget* parent)
    : QMainWindow(parent), ui_(ui), logic_(*this, ui, dialog, std::move(engine)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    CreateMenus();
    CreateControls();
    // Comes after both Create calls, because the window's overrides use the control pointers
    // without a null check.
    logic_.Form_Load();

    // The client area below the menu bar; the window may be resized, its
    // controls keep their places.
    // Esc starts nothing, but asks whether to stop a split or a join.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escape"));
    connect(escape, &QShortcut::activated, this, [this] { logic_.EscapePressed(); });

    // The design's height covers the client area alone, so the menu bar's height is added to it.
    resize(QtPixels(kForm1Design.clientWidth),
           QtPixels(kForm1Design.clientHeight) + menuBar()->sizeHint().height());
    // Centres on the area that panels and taskbars leave free. It needs the size set just above;
    // without a screen the window stays where the system puts it.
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

    const std::vector<QWidget*> controls = MakeControls(client, kForm1Design);
    auto control = [&controls](Form1Control id) { return controls[static_cast<std::size_t>(id)]; };
    // These casts are unchecked: each class must match the widget MakeControls creates for the
    // kind the design gives that control.
    Frame2 = static_cast<QGroupBox*>(control(Form1Control::Frame2));
    Text1 = static_cast<QLineEdit*>(control(Form1Control::Text1));
    Command1 = static_cast<QPushButton*>(control(Form1Control::Command1));
    Frame3 = static_cast<QGroupBox*>(control(Form1Control::Frame3));
    Combo1 = static_cast<QComboBox*>(control(Form1Control::Combo1));
    Command2 = static_cast<QPushButton*>(control(Form1Control::Command2));
    Command3 = static_cast<QPushButton*>(control(Form1Control::Command3));

    QPalette fieldPalette = palette();
    fieldPalette.setColor(QPalette::Base, fieldPalette.color(QPalette::Light));
    Text1->setPalette(fieldPalette);
    // QLineEdit stops at 32767 characters by default, which would cut a longer text short.
    Text1->setMaxLength(std::numeric_limits<int>::max());
    Text1->installEventFilter(this);
    Combo1->setPalette(fieldPalette);
    Combo1->lineEdit()->setPalette(fieldPalette);
    // The editable part of a combo box is a line edit of its own, which gets the drag events, so
    // the filter goes there and not on Combo1.
    Combo1->lineEdit()->installEventFilter(this);

    // No button is the window's default: Enter starts no command, unless a
    // button has the focus.
    auto* enterClicks = new EnterClicksButton(this);
    for (QPushButton* button : {Command1, Command2, Command3})
        button->installEventFilter(enterClicks);

    connect(Command1, &QPushButton::clicked, this, [this] { Run(&Form1Logic::Command1_Click); });
    connect(Command2, &QPushButton::clicked, this, [this] { Run(&Form1Logic::Command2_Click); });
    connect(Command3, &QPushButton::clicked, this, [this] { Run(&Form1Logic::Command3_Click); });
}

void Form1::CreateMenus() {
    auto handlerOf = [](Form1Menu entry) {
        switch (entry) {
            case Form1Menu::mnuSeleziona:
                return &Form1Logic::mnuSeleziona_Click;
            case Form1Menu::mnuSuddividi:
                return &Form1Logic::mnuSuddividi_Click;
            case Form1Menu::mnuUnisci:
                return &Form1Logic::mnuUnisci_Click;
            case Form1Menu::mnuChiudi:
                return &Form1Logic::mnuChiudi_Click;
            case Form1Menu::mnuAbout:
                // Leaves the switch for the return below it, so that the lambda returns a handler
                // on every path.
                break;
        }
        return &Form1Logic::mnuAbout_Click;
    };
    std::vector<QMenu*> menus;
    for (const MenuDesign<Form1Menu>& design : kForm1Menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(design.caption));
        menu->setObjectName(QString::fromLatin1(design.name));
        menus.push_back(menu);
        for (const MenuEntryDesign<Form1Menu>& entry : design.entries) {
            QAction* action = menu->addAction(QString::fromUtf8(entry.caption));
            action->setObjectName(QString::fromLatin1(entry.name));
            // The handler is looked up now and captured by value; entry is not needed when the
            // action triggers.
            connect(action, &QAction::triggered, this,
                    [this, handler = handlerOf(entry.id)] { Run(handler); });
        }
    }
    // Relies on the order of kForm1Menus: mnuFile first, mnuInfo second. With fewer than two menus
    // at() throws.
    mnuFile = menus.at(0);
    mnuInfo = menus.at(1);
}

// The title bar's close button and Close() both end here, so the logic can veto either by setting
// cancel.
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

// The size travels as the entry's item data, beside the text the user sees.
void Form1::AddSizeEntry(const std::string& text, int kilobytes) {
    Combo1->addItem(QString::fromStdString(text), kilobytes);
}
void Form1::SelectSizeEntry(int index) {
    Combo1->setCurrentIndex(index);
}
// For an editable combo box this is the text in its field, so a typed size comes back as well as a
// chosen one.
std::string Form1::SizeText() {
    return Combo1->currentText().toStdString();
}

WindowHandle Form1::Handle() {
    // The open-file dialog casts the handle back to QWidget*. Form1 has several bases, so the
    // pointer must be converted to that very type before it becomes a handle.
    return static_cast<QWidget*>(this);
}
void Form1::ShowAbout() {
    ShowAboutWindow(ui_);
}
void Form1::Close() {
    close();
}
// Queued even when called on the window's own thread: the task runs later from the event loop, not
// inside the caller. If the window is destroyed first, the task is dropped.
void Form1::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

// With this as the context, the task runs on the window's thread, and not at all once the window
// is gone.
void Form1::PostAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(task));
}

// The order counts both ways. The focus is noted before the controls are disabled, since disabling
// takes it from them, and given back after they are enabled, since a disabled widget does not
// accept it.
void Form1::SetWorking(bool working) {
    if (working)
        focusBeforeWork_ = focusWidget();
    // The controls and the menus' commands take no input; "Chiudi" stays,
    // for it asks whether to stop, as the window's close button does.
    centralWidget()->setEnabled(!working);
    for (QMenu* menu : {mnuFile, mnuInfo}) {
        for (QAction* action : menu->actions()) {
            // Compares the name CreateMenus took from the design table; renaming the entry there
            // would disable it along with the others.
            if (action->objectName() != QLatin1String("mnuChiudi"))
                action->setEnabled(!working);
        }
    }
    if (working) {
        setCursor(Qt::BusyCursor);
        // Esc reaches the window while its controls take no focus.
        setFocus();
    } else {
        unsetCursor();
        // The QPointer is null if nothing had the focus or if that widget has since been
        // destroyed.
        if (focusBeforeWork_)
            focusBeforeWork_->setFocus();
    }
}

void Form1::ShowProgress(TaskbarState state, std::int64_t done, std::int64_t total) {
    progress_.Show(state, done, total);
}

// Files dropped from a file manager anywhere on the window: the logic
// decides whether they go into Text1. Addresses that are not local files
// are refused.
bool Form1::AcceptDrop(QEvent* event) {
    // Qt derives the drag-enter and drag-move events from QDropEvent, so one cast serves all three
    // kinds.
    auto* drop = static_cast<QDropEvent*>(event);
    std::vector<std::string> paths = LocalPathsOf(drop->mimeData());
    // Entering and moving just ask whether the paths would be taken; the drop itself hands them
    // over.
    const bool taken = event->type() == QEvent::Drop ? logic_.Drop(paths) : logic_.TakesDrop(paths);
    if (taken) {
        drop->acceptProposedAction();
    } else {
        drop->ignore();
    }
    return taken;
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
            // Plain text goes on to the field, which inserts it at the drop position.
            if (mime == nullptr || !mime->hasUrls())
                break;
            AcceptDrop(event);
            // Consumed even when the logic refuses the drop; otherwise the field would insert the
            // address as text.
            return true;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace fettafile
