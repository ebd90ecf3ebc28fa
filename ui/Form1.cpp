/*
 * Builds the main window and turns its buttons, menu entries, file drops and close requests into
 * split and join commands. The constructor creates menus and controls first, then Form_Load fills
 * them. A command reads its path and size from the two text fields when it starts and holds
 * working_ set until it returns. Handlers that fire meanwhile put themselves into deferred_, and
 * RunDeferred clears the flag and queues them again in the order they came. Drops are refused
 * during that time, so the path under work stays in view.
 */
#include "ui/Form1.h"

#include <QAbstractEventDispatcher>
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
#include <QUrl>
#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "engine/Commands.h"
#include "engine/Engine.h"
#include "platform/Text.h"
#include "ui/AppIcon.h"
#include "ui/Modulo1.h"
#include "ui/Twips.h"
#include "ui/frmAbout.h"

namespace fettafile {
namespace {

// The text is both the list's caption and the key that SelectedPartSize looks up; the number
// travels with it as item data.
struct SizeEntry {
    const char* text;
    int kilobytes;
};
// Order matters: Form_Load selects the last entry, so a size added after 1440 Kb would become the
// starting choice.
constexpr std::array<SizeEntry, 9> kSizeEntries{{
    {"16 Kb", 16},
    {"32 Kb", 32},
    {"64 Kb", 64},
    {"128 Kb", 128},
    {"256 Kb", 256},
    {"512 Kb", 512},
    {"720 Kb", 720},
    {"1200 Kb", 1200},
    {"1440 Kb", 1440},
}};

// Captions and patterns alternate between the bars. The second pair narrows the list to names
// ending in .000, the first part a join starts from.
const char* const kFilter = "File da suddividere *.*|*.*|File da ricomporre *.000|*.000|";

// The path of the first local file a drag carries, or empty text.
QString LocalPathOf(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls())
        return {};
    // Addresses that are not local are skipped, not fatal: a web link followed by two files gives
    // the first of the two files.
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
    // Returning true consumes the key press; returning false lets the button handle it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt marks the keypad's Enter with KeypadModifier, so that bit is removed before the
        // comparison. Shift+Enter still carries a modifier and is passed on.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier) {
            return false;
        }
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || !button->isEnabled())
            return false;
        // A held Enter clicks once. Its repeats are consumed as well, so they neither start the
        // command again nor travel on to the parent widget.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

}  // namespace

EngineCalls EngineCalls::Real() {
    return {&SplitFile, &AssembleFile};
}

Form1::Form1(UiServices& ui, OpenFileDialog& dialog, EngineCalls engine, QWidget* parent)
    : QMainWindow(parent), ui_(ui), dialog_(dialog), engine_(std::move(engine)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    // The menus come before the resize below, which adds the menu bar's height to that of the
    // client area.
    CreateMenus();
    CreateControls();
    Form_Load();

    // The client area below the menu bar; the window may be resized, its
    // controls keep their places.
    resize(Px(3486), Px(2016) + menuBar()->sizeHint().height());
    // Without a primary screen the pointer is null and the position is left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
    Text1->setFocus();
}

void Form1::SetFileName(const QString& path) {
    Text1->setText(path);
}

void Form1::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    QPalette fieldPalette = palette();
    fieldPalette.setColor(QPalette::Base, fieldPalette.color(QPalette::Light));

    // Each widget is owned by its Qt parent, so nothing here is deleted by hand. Positions count
    // from the parent: Text1 at 126, 252 inside Frame2 at 126, 0 stands at 252, 252 twips in the
    // client area.
    Frame2 = new QGroupBox(QStringLiteral("Seleziona il file"), client);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipsRect(126, 0, 3290, 644));

    Text1 = new QLineEdit(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(126, 252, 2534, 266));
    Text1->setToolTip(QStringLiteral("Seleziona il file da suddividere o da ricomporre"));
    Text1->setPalette(fieldPalette);
    // QLineEdit stops at 32767 characters by default; the limit is raised so that a long path is
    // not cut.
    Text1->setMaxLength(std::numeric_limits<int>::max());
    Text1->installEventFilter(this);

    Command1 = new QPushButton(Frame2);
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
    // This must precede the lineEdit() calls below: a combo box that is not editable has no line
    // edit and returns null.
    Combo1->setEditable(true);
    // Typing never adds an entry and completes nothing: the field's text is
    // what the split command reads.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setCompleter(nullptr);
    Combo1->setPalette(fieldPalette);
    Combo1->lineEdit()->setPalette(fieldPalette);
    // Drags over the size field reach this inner line edit, not the combo box, so the filter is
    // installed on it.
    Combo1->lineEdit()->installEventFilter(this);

    Command2 = new QPushButton(client);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(TwipsRect(126, 1512, 1652, 392));
    Command2->setToolTip(QStringLiteral("Clicca qui per iniziare la suddivisione"));

    Command3 = new QPushButton(client);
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

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);

    // The size list comes after the two command buttons, although it stands
    // above them.
    setTabOrder(Text1, Command1);
    // Each call places its second widget after its first, so the calls must follow the chain from
    // front to back.
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Combo1);
}

void Form1::CreateMenus() {
    auto addAction = [this](QMenu* menu, const char* name, const QString& caption,
                            void (Form1::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuSeleziona = addAction(mnuFile, "mnuSeleziona", QStringLiteral("Seleziona File"),
                             &Form1::mnuSeleziona_Click);
    mnuSuddividi =
        addAction(mnuFile, "mnuSuddividi", QStringLiteral("Suddividi"), &Form1::mnuSuddividi_Click);
    mnuUnisci = addAction(mnuFile, "mnuUnisci", QStringLiteral("Unisci"), &Form1::mnuUnisci_Click);
    mnuChiudi = addAction(mnuFile, "mnuChiudi", QStringLiteral("Chiudi"), &Form1::mnuChiudi_Click);

    mnuInfo = menuBar()->addMenu(QStringLiteral("&?"));
    mnuInfo->setObjectName(QStringLiteral("mnuInfo"));
    mnuAbout = addAction(mnuInfo, "mnuAbout", QStringLiteral("&Informazioni su.."),
                         &Form1::mnuAbout_Click);
}

void Form1::Form_Load() {
    Text1->setText(QString());
    for (const SizeEntry& entry : kSizeEntries) {
        Combo1->addItem(QString::fromUtf8(entry.text), entry.kilobytes);
    }
    // With nine entries this is index 8, "1440 Kb".
    Combo1->setCurrentIndex(Combo1->count() - 1);
    Command1->setText(QStringLiteral("..."));
    Command2->setText(QStringLiteral("Suddividi"));
    Command3->setText(QStringLiteral("Unisci"));
}

// Cancel is written only on a No, so the caller must pass it in as false.
void Form1::Form_Unload(bool& Cancel) {
    if (ui_.user.MessageBox("Sei sicuro di voler chiudere fettafile ?", MB_YESNO) == IDNO) {
        Cancel = true;
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // A close request during a command is answered with the question once the
    // command is over; however often it came, it is asked once.
    if (working_) {
        event->ignore();
        if (std::find(deferred_.begin(), deferred_.end(), &Form1::mnuChiudi_Click) ==
            deferred_.end())
            deferred_.push_back(&Form1::mnuChiudi_Click);
        return;
    }
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
    } else {
        event->accept();
    }
}

void Form1::Command1_Click() {
    if (Defer(&Form1::Command1_Click))
        return;
    SelectFile();
}
void Form1::mnuSeleziona_Click() {
    if (Defer(&Form1::mnuSeleziona_Click))
        return;
    SelectFile();
}

// Button and menu entry run the same split and differ in the success text. Each defers itself, so
// a replay keeps its own text.
void Form1::Command2_Click() {
    if (Defer(&Form1::Command2_Click))
        return;
    Split(kSplitDoneButton);
}
void Form1::mnuSuddividi_Click() {
    if (Defer(&Form1::mnuSuddividi_Click))
        return;
    Split(kSplitDoneMenu);
}

void Form1::Command3_Click() {
    if (Defer(&Form1::Command3_Click))
        return;
    Join(kJoinDoneButton);
}
void Form1::mnuUnisci_Click() {
    if (Defer(&Form1::mnuUnisci_Click))
        return;
    Join(kJoinDoneMenu);
}

// There is no Defer here: close() leads to closeEvent, which queues this handler itself while a
// command runs.
void Form1::mnuChiudi_Click() {
    close();
}

void Form1::mnuAbout_Click() {
    if (Defer(&Form1::mnuAbout_Click))
        return;
    ShowAboutWindow(ui_);
}

// A handler passes itself in and must return at once on true. Repeats are kept: two clicks during
// a command are replayed as two.
bool Form1::Defer(Handler handler) {
    if (!working_)
        return false;
    deferred_.push_back(handler);
    return true;
}

void Form1::RunDeferred() {
    // The flag is cleared before any replay, or the handlers would only defer themselves again.
    working_ = false;
    // Input the window system held back during the command is handed on as
    // soon as the event loop runs again, without waiting for more input.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    // The list is emptied as it is taken, so a replayed command collects its own deferred handlers
    // in a fresh one.
    for (Handler handler : std::exchange(deferred_, {})) {
        // Queued calls run from the event loop after the current handler has returned, so commands
        // do not nest. Qt drops them if the window is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, handler] { (this->*handler)(); }, Qt::QueuedConnection);
    }
}

// The trimmed path is written back to the field because the commands read Text1 again afterwards;
// they then work on the very path that was checked.
bool Form1::CheckForFile() {
    const std::string path = TrimSpaces(Text1->text().toStdString());
    Text1->setText(QString::fromStdString(path));
    return CheckFileExists(ui_, path);
}

void Form1::SelectFile() {
    const std::string path =
        BrowseForFile(ui_, dialog_, kFilter, "Seleziona un file", "", static_cast<QWidget*>(this));
    // An empty result leaves the field as it was.
    if (!path.empty())
        Text1->setText(QString::fromStdString(path));
}

std::optional<std::int64_t> Form1::SelectedPartSize() const {
    // The field's text decides: an entry counts as selected only while the
    // field shows its text.
    const QString text = Combo1->currentText();
    // "720 Kb" matches an entry and yields its stored 720. "720 kb" differs in case, so it goes to
    // ParseTypedPartSize, which also reads it as 720; text that is no valid size gives an empty
    // result.
    const int index = Combo1->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        return Combo1->itemData(index).toLongLong();
    return ParseTypedPartSize(text.toStdString());
}

void Form1::Split(const std::string& successText) {
    // Set before the file check, since a box shown there can already let clicks through. The
    // checks sit in SplitChecked so that its early return still reaches RunDeferred; otherwise
    // every later click would be deferred and never run.
    working_ = true;
    SplitChecked(successText);
    RunDeferred();
}

void Form1::SplitChecked(const std::string& successText) {
    if (!CheckForFile())
        return;
    // The size may be empty here; the typed text goes along with it, so the command has what the
    // user gave.
    SplitCommand(ui_, Text1->text().toStdString(), SelectedPartSize(),
                 Combo1->currentText().toStdString(), successText, engine_.split);
}

void Form1::Join(const std::string& successText) {
    working_ = true;
    JoinChecked(successText);
    RunDeferred();
}

// Same order as a split, but the size field is not read.
void Form1::JoinChecked(const std::string& successText) {
    if (!CheckForFile())
        return;
    JoinCommand(ui_, Text1->text().toStdString(), successText, engine_.assemble);
}

// A file dropped from a file manager anywhere on the window puts its path
// into Text1; drops of other addresses are refused.
bool Form1::AcceptDrop(QEvent* event) {
    // The cast holds for drag-enter, drag-move and drop events, whose Qt classes all derive from
    // QDropEvent. Callers must pass no other kind.
    auto* drop = static_cast<QDropEvent*>(event);
    // The window system delivers drops during a command too; the field stays
    // as the command read it.
    const QString path = working_ ? QString() : LocalPathOf(drop->mimeData());
    if (path.isEmpty()) {
        drop->ignore();
        return false;
    }
    drop->acceptProposedAction();
    // Enter and move events only signal that a drop would be taken; the field changes on the drop
    // itself.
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
            // Dragged plain text carries no addresses and goes on to the field, which inserts it.
            if (mime == nullptr || !mime->hasUrls())
                break;
            AcceptDrop(event);
            // The event is consumed even when AcceptDrop refused it, or the field would insert the
            // address as text.
            return true;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace fettafile
