#include "ui/qt/Form1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "platform/Sha256.h"
#include "tests/support/Form1Expectations.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/ScriptedOpenFileDialog.h"
#include "tests/support/TempDir.h"
#include "ui/Form1Design.h"

namespace fettafile {
namespace {

using testing::Box;
using testing::PatternBytes;
using testing::ReadFile;
using testing::RecordingUiServices;
using testing::ScriptedOpenFileDialog;
using testing::TempDir;
using testing::WriteFile;
using namespace std::string_literals;

using testing::kCloseQuestion;
using testing::kJoinDoneButton;
using testing::kJoinDoneMenu;
using testing::kJoinFailed;
using testing::kJoinQuestionBox;
using testing::kSplitDoneButton;
using testing::kSplitDoneMenu;
using testing::kSplitFailed;
using testing::kSplitQuestionBox;
using testing::SplitCall;

// The main window with scripted services and dialog. The engine is either a
// recording stand-in (the default) or the real one.
class Form1Test : public ::testing::Test {
protected:
    explicit Form1Test(bool realEngine = false)
        : Form1Test(realEngine ? EngineCalls::Real()
                               : testing::RecordingEngine(splits, assembles, engineResult,
                                                          [this] { Work(); })) {}
    explicit Form1Test(EngineCalls engine) : form(ui, dialog, std::move(engine)) {}

    // What happens while the engine copies, on the work's thread: on the
    // window's thread, duringWork runs once, on the first call, the window's
    // event loop runs a moment, then afterWork checks.
    void Work() {
        QMetaObject::invokeMethod(
            &form,
            [this] {
                modalAtWork.push_back(ui.user.shown + dialog.open);
                if (auto work = std::exchange(duringWork, nullptr)) {
                    work();
                    for (int step = 0; step < 3; ++step)
                        QCoreApplication::processEvents();
                    if (afterWork)
                        afterWork();
                }
            },
            Qt::BlockingQueuedConnection);
    }
    // The window's event loop, until the work started has ended.
    void WaitForWork() {
        QElapsedTimer timer;
        timer.start();
        while (form.Working() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(form.Working()) << "the work did not end";
    }

    template <class T>
    T* Find(const char* name) {
        T* widget = form.findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr)
            ADD_FAILURE() << "no " << name;
        return widget;
    }
    QLineEdit* Text1() { return Find<QLineEdit>("Text1"); }
    QComboBox* Combo1() { return Find<QComboBox>("Combo1"); }
    // A click or a menu entry, and the work it started, to its end.
    void Click(const char* button) {
        Find<QPushButton>(button)->click();
        WaitForWork();
    }
    void Trigger(const char* action) {
        Find<QAction>(action)->trigger();
        WaitForWork();
    }
    void ShowActive() {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    std::string File(const char* name, std::size_t size = 100) {
        const std::string path = dir / name;
        WriteFile(path, PatternBytes(size));
        return path;
    }

    RecordingUiServices ui;
    ScriptedOpenFileDialog dialog;
    std::vector<SplitCall> splits;
    std::vector<std::string> assembles;
    bool engineResult = true;
    std::function<void()> duringWork;
    std::function<void()> afterWork;  // checks at the end of the work
    // At each call of the engine, how many boxes and choosers were open.
    std::vector<int> modalAtWork;
    TempDir dir;
    Form1 form;
};

// --- Start-up state and layout ----------------------------------------------

TEST_F(Form1Test, StartsEmptyWithTheSizeListAndLastSizeSelected) {
    EXPECT_EQ(form.windowTitle(), "Fettafile");
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(form.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    EXPECT_EQ(Text1()->text(), "");

    const std::vector<std::pair<QString, int>> expected = {
        {"16 Kb", 16},   {"32 Kb", 32},   {"64 Kb", 64},     {"128 Kb", 128},   {"256 Kb", 256},
        {"512 Kb", 512}, {"720 Kb", 720}, {"1200 Kb", 1200}, {"1440 Kb", 1440},
    };
    QComboBox* combo = Combo1();
    ASSERT_EQ(combo->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < combo->count(); ++i) {
        EXPECT_EQ(combo->itemText(i), expected[i].first);
        EXPECT_EQ(combo->itemData(i).toInt(), expected[i].second);
    }
    EXPECT_EQ(combo->currentIndex(), 8);
    EXPECT_EQ(combo->currentText(), "1440 Kb");
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(combo->completer(), nullptr);
}

TEST_F(Form1Test, ControlsCarryTheirTextsAndTooltips) {
    struct {
        const char* name;
        QString text, tooltip;
    } cases[] = {
        {"Frame2", "Seleziona il file", ""},
        {"Text1", "", "Seleziona il file da suddividere o da ricomporre"},
        {"Command1", "...", "Clicca qui per cercare il file da suddividere o da ricomporre"},
        {"Frame3", "Seleziona le dimensioni", ""},
        {"Combo1", "1440 Kb", "Seleziona la grandezza dei nuovi files"},
        {"Command2", "Suddividi", "Clicca qui per iniziare la suddivisione"},
        {"Command3", "Unisci", "Clicca qui per riassemblare il file"},
    };
    for (const auto& c : cases) {
        QWidget* widget = Find<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        QString text;
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            text = box->title();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            text = edit->text();
        if (auto* button = qobject_cast<QPushButton*>(widget))
            text = button->text();
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            text = combo->currentText();
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(widget->toolTip(), c.tooltip) << c.name;
    }
    // The two fields stand on the highlight colour of 3-D elements.
    for (const char* name : {"Text1", "Combo1"}) {
        QWidget* widget = Find<QWidget>(name);
        EXPECT_EQ(widget->palette().color(QPalette::Base), form.palette().color(QPalette::Light))
            << name;
    }
    // No button is a default button.
    for (const char* name : {"Command1", "Command2", "Command3"}) {
        EXPECT_FALSE(Find<QPushButton>(name)->isDefault()) << name;
        EXPECT_FALSE(Find<QPushButton>(name)->autoDefault()) << name;
    }
}

TEST_F(Form1Test, MenusHoldTheirEntriesInOrder) {
    const QList<QAction*> bar = form.menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[0]->menu(), Find<QMenu>("mnuFile"));
    EXPECT_EQ(bar[1]->text(), "&?");
    EXPECT_EQ(bar[1]->menu(), Find<QMenu>("mnuInfo"));

    struct Entry {
        QString name, caption;
    };
    const std::vector<std::pair<const char*, std::vector<Entry>>> menus = {
        {"mnuFile",
         {{"mnuSeleziona", "Seleziona File"},
          {"mnuSuddividi", "Suddividi"},
          {"mnuUnisci", "Unisci"},
          {"mnuChiudi", "Chiudi"}}},
        {"mnuInfo", {{"mnuAbout", "&Informazioni su.."}}},
    };
    for (const auto& [menuName, entries] : menus) {
        const QList<QAction*> actions = Find<QMenu>(menuName)->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(entries.size())) << menuName;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(actions[i]->objectName(), entries[i].name);
            EXPECT_EQ(actions[i]->text(), entries[i].caption);
        }
    }
}

// Each control stands where the window's design puts it, in pixels of 1/96
// inch counted from the client area (the frames' twips added first), inside
// its frame.
TEST_F(Form1Test, ControlsStandAtTheirPlacesWhateverTheWindowSize) {
    auto check = [&](const char* when) {
        for (const ControlDesign<Form1Control>& row : kForm1Design.controls) {
            SCOPED_TRACE(std::string(row.name) + " " + when);
            QWidget* widget = Find<QWidget>(row.name);
            ASSERT_NE(widget, nullptr);
            const PixelRect place = ToPixels(kForm1Design, row.id, 96);
            EXPECT_EQ(QRect(widget->mapTo(form.centralWidget(), QPoint(0, 0)), widget->size()),
                      QRect(place.left, place.top, place.width, place.height));
            EXPECT_EQ(widget->parentWidget()->objectName().toStdString(),
                      row.container ? kForm1Design[*row.container].name : "client");
        }
    };
    ShowActive();
    EXPECT_EQ(form.centralWidget()->size(), QSize(TwipsToPixels(kForm1Design.clientWidth, 96),
                                                  TwipsToPixels(kForm1Design.clientHeight, 96)));
    EXPECT_EQ(form.centralWidget()->y(), form.menuBar()->height());
    check("at start");
    form.resize(800, 600);
    QCoreApplication::processEvents();
    check("enlarged");
    form.showMaximized();
    QCoreApplication::processEvents();
    check("maximized");
}

TEST_F(Form1Test, FocusStartsInTheFieldAndTabVisitsTheSizeListAfterTheButtons) {
    ShowActive();
    EXPECT_EQ(QApplication::focusWidget(), Text1());
    const std::vector<const char*> order = {"Command1", "Command2", "Command3", "Combo1", "Text1"};
    for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(name)) << name;
    }
}

TEST_F(Form1Test, EnterAndEscStartNothing) {
    ShowActive();
    const std::string path = File("foto.zip");
    Text1()->setText(QString::fromStdString(path));
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(Text1(), static_cast<Qt::Key>(key));
    }
    Combo1()->setFocus();
    QTest::keyClick(Combo1()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Combo1()->lineEdit(), "64");
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(Combo1()->lineEdit(), static_cast<Qt::Key>(key));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(splits.empty());
    EXPECT_TRUE(assembles.empty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Combo1()->count(), 9);  // typing never adds an entry
    EXPECT_EQ(Combo1()->currentText(), "64");
    EXPECT_EQ(Text1()->text().toStdString(), path);
}

// Enter and the keypad's Enter on a focused button press it; still no button
// is the default.
TEST_F(Form1Test, EnterOnAFocusedButtonPressesIt) {
    ShowActive();
    const std::string path = File("foto.000");
    Text1()->setText(QString::fromStdString(path));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key == Qt::Key_Return ? "Return" : "keypad Enter");
        dialog.requests.clear();
        splits.clear();
        assembles.clear();
        for (const char* name : {"Command1", "Command2", "Command3"}) {
            auto* button = Find<QPushButton>(name);
            EXPECT_FALSE(button->autoDefault()) << name;
            EXPECT_FALSE(button->isDefault()) << name;
            button->setFocus();
            QTest::keyClick(button, k.key, k.modifiers);
            WaitForWork();
        }
        EXPECT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(splits, (std::vector<SplitCall>{{path, 1440}}));
        EXPECT_EQ(assembles, std::vector<std::string>{path});
    }
    // With a modifier Enter is not a press.
    Find<QPushButton>("Command2")->setFocus();
    QTest::keyClick(Find<QPushButton>("Command2"), Qt::Key_Return, Qt::ControlModifier);
    WaitForWork();
    EXPECT_EQ(splits.size(), 1u);
}

// The right-click menu of both text fields is Qt's, in Italian: each entry
// is Qt's Italian catalogue's text for the English original.
TEST_F(Form1Test, TextFieldsContextMenusAreInItalian) {
    const char* const english[] = {"&Undo",  "&Redo",  "Cu&t",      "&Copy",
                                   "&Paste", "Delete", "Select All"};
    for (QLineEdit* field : {Text1(), Combo1()->lineEdit()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        QStringList entries;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries.append(action->text().section(QLatin1Char('\t'), 0, 0));
        }
        ASSERT_GE(entries.size(), static_cast<qsizetype>(std::size(english)));
        for (std::size_t i = 0; i < std::size(english); ++i) {
            const QString italian = QCoreApplication::translate("QLineEdit", english[i]);
            EXPECT_NE(italian, english[i]) << "no Italian text for " << english[i];
            EXPECT_EQ(entries[static_cast<qsizetype>(i)], italian);
        }
    }
}

TEST_F(Form1Test, StartsCentredOnTheScreen) {
    ShowActive();
    const QRect screen = form.screen()->availableGeometry();
    // Centred before the window system adds its frame, whose size is not
    // known yet: off by half the frame at most.
    EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 8);
}

TEST_F(Form1Test, AboutOpensItsWindowWithoutOwnerAndWithoutBlocking) {
    ShowActive();
    Trigger("mnuAbout");
    QWidget* about = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "frmAbout" && widget->isVisible())
            about = widget;
    }
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->parentWidget(), nullptr);
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(ui.boxes.empty());
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- Closing -----------------------------------------------------------------

struct CloseWay {
    const char* name;
    void (*close)(Form1Test&, Form1&);
    friend void PrintTo(const CloseWay& c, std::ostream* os) { *os << c.name; }
};

class Form1CloseTest : public Form1Test, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(Form1CloseTest, AsksAndNoKeepsTheWindowAsItWas) {
    ShowActive();
    Text1()->setText("qualcosa");
    Combo1()->setCurrentIndex(2);
    form.setWindowTitle("Terminato");

    ui.answers = {MbAnswer::No};
    GetParam().close(*this, form);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.boxes, std::vector<Box>{kCloseQuestion});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Text1()->text(), "qualcosa");
    EXPECT_EQ(Combo1()->currentText(), "64 Kb");
    EXPECT_EQ(form.windowTitle(), "Terminato");

    ui.answers = {MbAnswer::Yes};
    GetParam().close(*this, form);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kCloseQuestion, kCloseQuestion}));
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, Form1CloseTest,
                         ::testing::Values(
                             // The close button, the system menu and Alt+F4 reach the window as
                             // the window system's close request.
                             CloseWay{"WindowSystem",
                                      [](Form1Test&, Form1& form) {
                                          QCloseEvent event;
                                          QCoreApplication::sendEvent(form.windowHandle(), &event);
                                      }},
                             CloseWay{"MenuChiudi",
                                      [](Form1Test&, Form1& form) {
                                          form.findChild<QAction*>("mnuChiudi")->trigger();
                                      }},
                             CloseWay{"Program", [](Form1Test&, Form1& form) { form.close(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Select command ----------------------------------------------------------

// Each button and menu entry reaches its own handler: the command it runs
// shows in the box it ends with.
TEST_F(Form1Test, EachButtonAndMenuEntryRunsItsOwnCommand) {
    const std::string whole = File("foto.zip");
    const std::string first = File("foto.000");
    struct {
        const char* entry;
        const std::string& path;
        std::vector<Box> boxes;
        std::size_t chooserRequests;
    } cases[] = {
        {"Command1", whole, {}, 1},
        {"mnuSeleziona", whole, {}, 1},
        {"Command2", whole, {kSplitQuestionBox, {kSplitDoneButton, MbStyle::Ok, "Fettafile"}}, 0},
        {"mnuSuddividi", whole, {kSplitQuestionBox, {kSplitDoneMenu, MbStyle::Ok, "Fettafile"}}, 0},
        {"Command3", first, {kJoinQuestionBox, {kJoinDoneButton, MbStyle::Ok, "Fettafile"}}, 0},
        {"mnuUnisci", first, {kJoinQuestionBox, {kJoinDoneMenu, MbStyle::Ok, "Fettafile"}}, 0},
        {"mnuChiudi", whole, {kCloseQuestion}, 0},
    };
    for (const auto& c : cases) {
        ui.Reset();
        // Sì to a command's question, No to the close question.
        ui.answers = {std::string(c.entry) == "mnuChiudi" ? MbAnswer::No : MbAnswer::Yes};
        dialog.requests.clear();
        Text1()->setText(QString::fromStdString(c.path));
        if (c.entry[0] == 'C') {
            Click(c.entry);
        } else {
            Trigger(c.entry);
        }
        EXPECT_EQ(ui.boxes, c.boxes) << c.entry;
        EXPECT_EQ(dialog.requests.size(), c.chooserRequests) << c.entry;
    }
}

TEST_F(Form1Test, TheChooserIsModalToTheWindowAndFillsTheField) {
    const std::string chosen = dir / "scelto.bin";
    for (const char* entry : {"Command1", "mnuSeleziona"}) {
        dialog.Choose(chosen);
        if (std::string(entry) == "Command1") {
            Click(entry);
        } else {
            Trigger(entry);
        }
        ASSERT_FALSE(dialog.requests.empty()) << entry;
        EXPECT_EQ(dialog.requests.back().owner, static_cast<QWidget*>(&form));
        EXPECT_EQ(Text1()->text().toStdString(), chosen);
        Text1()->clear();
    }
}

// The file named on the command line: in the field and nothing more until the
// user acts; then the commands take it like a typed path.
TEST_F(Form1Test, FileFromTheCommandLineWaitsInTheFieldForACommand) {
    const std::string path = File("da riga di comando.zip");
    form.SetFileName(QString::fromStdString(path));
    ShowActive();
    EXPECT_EQ(Text1()->text().toStdString(), path);
    EXPECT_EQ(Combo1()->currentText(), "1440 Kb");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(splits.empty());
    EXPECT_TRUE(assembles.empty());

    Click("Command2");
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0], (SplitCall{path, 1440}));
}

// --- CheckForFile and the commands ---------------------------------------------

TEST_F(Form1Test, APastedTextWithANulReachesTheCheckWhole) {
    // The text before the NUL names a file; the field's whole text does not.
    const std::string path = File("foto.zip");
    const std::string pasted = path + std::string(1, '\0') + ".000";
    QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
    Text1()->clear();
    Text1()->paste();
    ASSERT_EQ(Text1()->text().toStdString(), pasted);
    Click("Command2");
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Il file '" + pasted + "' non è stato trovato!",
                                           MbStyle::IconExclamation, "File inesistente!"}}));
    EXPECT_EQ(Text1()->text().toStdString(), pasted);
    EXPECT_TRUE(splits.empty());
}

// --- The size list -------------------------------------------------------------

TEST_F(Form1Test, EveryEntryHandsTheSplitItsNumber) {
    const std::string path = File("foto.zip");
    Text1()->setText(QString::fromStdString(path));
    const std::vector<int> sizes = {16, 32, 64, 128, 256, 512, 720, 1200, 1440};
    for (int i = 0; i < 9; ++i) {
        Combo1()->setCurrentIndex(i);
        Click("Command2");
    }
    ASSERT_EQ(splits.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(splits[i].size, sizes[i]);
}

TEST_F(Form1Test, TypedTextIsNeverCompletedOrAdded) {
    ShowActive();
    Combo1()->setFocus();
    Combo1()->lineEdit()->clear();
    QTest::keyClicks(Combo1()->lineEdit(), "12");
    QTest::keyClick(Combo1()->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Combo1()->currentText(), "12");
    EXPECT_EQ(Combo1()->count(), 9);
}

// --- Drag and drop ---------------------------------------------------------------

class Form1DropTest : public Form1Test {
protected:
    // Drags urls over target and drops them; true when the drop was taken.
    bool Drop(QWidget* target, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        mime.setText(urls.isEmpty() ? QString() : urls.first().toString());
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
};

TEST_F(Form1DropTest, OneLocalFileDroppedOnTheWindowOrAFieldGoesIntoTheField) {
    ShowActive();
    const std::string path = File("foto con spazi è.zip");
    const std::vector<std::pair<const char*, QWidget*>> targets = {
        {"window", form.centralWidget()},
        {"Text1", Text1()},
        {"Command2", Find<QWidget>("Command2")},
        {"Combo1", Combo1()->lineEdit()},
    };
    for (const auto& [name, target] : targets) {
        Text1()->setText("prima");
        EXPECT_TRUE(Drop(target, {QUrl::fromLocalFile(QString::fromStdString(path))})) << name;
        EXPECT_EQ(Text1()->text().toStdString(), path) << name;
        EXPECT_EQ(Combo1()->currentText(), "1440 Kb") << name;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// A path longer than the field shows its end, the file's name, however it
// came: a drop, the chooser, or the command line ("Open with").
TEST_F(Form1DropTest, ALongPathShowsTheFilesNameInTheField) {
    std::filesystem::create_directory(dir /
                                      "una cartella dal nome lungo, dentro un'altra cartella");
    const std::string path =
        File("una cartella dal nome lungo, dentro un'altra cartella/foto delle vacanze.zip");
    const char* shots = std::getenv("FETTAFILE_SCREENSHOTS");
    ShowActive();
    const struct {
        const char* how;
        std::function<void()> put;
        const char* picture;
    } ways[] = {
        {"drop", [&] { Drop(Text1(), {QUrl::fromLocalFile(QString::fromStdString(path))}); },
         "fettafile-campo-trascinato.png"},
        {"chooser",
         [&] {
             dialog.Choose(path);
             Click("Command1");
         },
         "fettafile-campo-scelto.png"},
        {"command line", [&] { form.SetFileName(QString::fromStdString(path)); }, nullptr},
    };
    for (const auto& way : ways) {
        Text1()->clear();
        way.put();
        QCoreApplication::processEvents();
        ASSERT_EQ(Text1()->text().toStdString(), path) << way.how;
        ASSERT_GT(Text1()->fontMetrics().horizontalAdvance(Text1()->text()), Text1()->width());
        // The caret, after the last character, stands inside the field as
        // drawn (the field scrolls its text when it paints).
        Text1()->grab();
        EXPECT_EQ(Text1()->cursorPosition(), Text1()->text().size()) << way.how;
        const QRect caret = Text1()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_TRUE(Text1()->rect().contains(caret.center())) << way.how;
        if (shots != nullptr && way.picture != nullptr) {
            EXPECT_TRUE(form.grab().save(QString::fromUtf8(shots) + '/' + way.picture));
        }
    }
}

// A folder, two files, a file that is not there, or a file with another
// address: refused wherever they are dropped, and the field keeps its text.
TEST_F(Form1DropTest, FoldersSeveralFilesAndOtherAddressesAreRefused) {
    ShowActive();
    const QUrl one = QUrl::fromLocalFile(QString::fromStdString(File("foto.zip")));
    const QUrl two = QUrl::fromLocalFile(QString::fromStdString(File("altro.zip")));
    std::filesystem::create_directory(dir / "cartella");
    const struct {
        const char* what;
        QList<QUrl> urls;
    } drops[] = {
        {"a folder", {QUrl::fromLocalFile(QString::fromStdString(dir / "cartella"))}},
        {"two files", {one, two}},
        {"a file that is not there", {QUrl::fromLocalFile(QString::fromStdString(dir / "manca"))}},
        {"an address", {QUrl("https://example.org/foto.zip")}},
        {"an address and a file", {QUrl("https://example.org/a.zip"), one}},
    };
    for (QWidget* target :
         {static_cast<QWidget*>(form.centralWidget()), static_cast<QWidget*>(Text1()),
          static_cast<QWidget*>(Combo1()->lineEdit())}) {
        for (const auto& drop : drops) {
            SCOPED_TRACE(std::string(drop.what) + " on " + target->objectName().toStdString());
            Text1()->setText("prima");
            EXPECT_FALSE(Drop(target, drop.urls));
            EXPECT_EQ(Text1()->text(), "prima");
            EXPECT_EQ(Combo1()->currentText(), "1440 Kb");
        }
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// The window after one file dropped on it: a picture for the documentation
// when FETTAFILE_SCREENSHOTS names a folder.
TEST_F(Form1DropTest, PictureAfterAFileIsDropped) {
    ShowActive();
    const std::string path = File("foto.zip");
    ASSERT_TRUE(Drop(Text1(), {QUrl::fromLocalFile(QString::fromStdString(path))}));
    QCoreApplication::processEvents();
    const QPixmap picture = form.grab();
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), form.size());
    if (const char* folder = std::getenv("FETTAFILE_SCREENSHOTS")) {
        EXPECT_TRUE(picture.save(QString::fromUtf8(folder) + "/fettafile-trascinato.png"));
    }
}

// --- During a command ----------------------------------------------------------
// The window hands the window system's events to Qt at every progress step of
// a split or a join, so handlers can be called while the command runs. None
// may run inside it; each runs once the command is over.

QWidget* VisibleAboutWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "frmAbout" && widget->isVisible())
            return widget;
    }
    return nullptr;
}

enum class Trace { Split, Join, Dialog, About };

struct LateHandler {
    const char* object;  // a button clicked or a menu entry triggered through
                         // a queued call, as accessibility tools do
    Trace trace;         // what shows the handler has run
    friend void PrintTo(const LateHandler& c, std::ostream* os) { *os << c.object; }
};

class Form1LateHandlerTest : public Form1Test, public ::testing::WithParamInterface<LateHandler> {
protected:
    std::size_t Seen() {
        switch (GetParam().trace) {
            case Trace::Split:
                return splits.size();
            case Trace::Join:
                return assembles.size();
            case Trace::Dialog:
                return dialog.requests.size();
            case Trace::About:
                return VisibleAboutWindow() != nullptr ? 1 : 0;
        }
        return 0;
    }
};

// A button or menu entry pressed during the work, as accessibility tools
// press them (a queued call), starts nothing, then or later.
TEST_P(Form1LateHandlerTest, IsIgnoredDuringTheWorkAndNotKept) {
    const std::string first = File("foto.000");
    Text1()->setText(QString::fromStdString(first));
    dialog.Cancel();
    std::size_t seenInside = 99;
    bool enabledInside = true;
    duringWork = [&] {
        QObject* target = form.findChild<QObject*>(GetParam().object);
        ASSERT_NE(target, nullptr);
        QMetaObject::invokeMethod(target, qobject_cast<QAction*>(target) ? "trigger" : "click",
                                  Qt::QueuedConnection);
    };
    afterWork = [&] {
        seenInside = Seen();
        QObject* target = form.findChild<QObject*>(GetParam().object);
        if (auto* action = qobject_cast<QAction*>(target))
            enabledInside = action->isEnabled();
        else
            enabledInside = static_cast<QWidget*>(target)->isEnabled();
    };
    const std::size_t splitsItself = GetParam().trace == Trace::Split ? 1 : 0;
    Click("Command2");

    EXPECT_EQ(seenInside, splitsItself);
    EXPECT_FALSE(enabledInside);
    const std::vector<Box> boxes{kSplitQuestionBox, {kSplitDoneButton, MbStyle::Ok, "Fettafile"}};
    EXPECT_EQ(ui.boxes, boxes);
    QCoreApplication::processEvents();
    EXPECT_EQ(Seen(), splitsItself);
    EXPECT_EQ(ui.boxes, boxes);
    EXPECT_EQ(VisibleAboutWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Handlers, Form1LateHandlerTest,
                         ::testing::Values(LateHandler{"Command2", Trace::Split},
                                           LateHandler{"mnuSuddividi", Trace::Split},
                                           LateHandler{"Command3", Trace::Join},
                                           LateHandler{"mnuUnisci", Trace::Join},
                                           LateHandler{"Command1", Trace::Dialog},
                                           LateHandler{"mnuSeleziona", Trace::Dialog},
                                           LateHandler{"mnuAbout", Trace::About}),
                         [](const auto& info) { return std::string(info.param.object); });

struct LateClose {
    const char* name;
    void (*request)(Form1&);
    friend void PrintTo(const LateClose& c, std::ostream* os) { *os << c.name; }
};

class Form1LateCloseTest : public Form1Test, public ::testing::WithParamInterface<LateClose> {};

const Box kStopQuestion{"Interrompo l'operazione?",
                        MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2, "Fettafile"};

// Runs an event loop of its own for a moment, as a modal box or the file
// chooser does while it is open.
void RunEventLoop() {
    QCoreApplication::sendPostedEvents();
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// A close during the work asks whether to stop it (once, however often it
// came while the question was open); whatever the answer, the close
// question follows the work's last box.
TEST_P(Form1LateCloseTest, AsksToStopThenAfterTheWorkToClose) {
    ShowActive();
    const std::string whole = File("foto.zip");
    Text1()->setText(QString::fromStdString(whole));
    ui.user.whileShown = [](const Box&) { RunEventLoop(); };
    bool visibleInside = false;
    afterWork = [&] { visibleInside = form.isVisible(); };
    struct {
        MbAnswer stop;
        bool succeeds;
        const char* outcome;
    } cases[] = {
        {MbAnswer::No, true, kSplitDoneButton},
        {MbAnswer::No, false, kSplitFailed},
        {MbAnswer::Yes, true, kSplitFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        ui.Reset();
        ui.answers = {MbAnswer::Yes, c.stop, MbAnswer::No};
        engineResult = c.succeeds;
        duringWork = [&] { GetParam().request(form); };
        Click("Command2");
        QCoreApplication::processEvents();
        EXPECT_TRUE(visibleInside);
        const Box outcome{c.outcome, MbStyle::Ok, "Fettafile"};
        EXPECT_EQ(ui.boxes,
                  (std::vector<Box>{kSplitQuestionBox, kStopQuestion, outcome, kCloseQuestion}));
        EXPECT_TRUE(form.isVisible());  // answered No
    }

    // Yes to the close question closes the window, as at any other time.
    ui.Reset();
    ui.answers = {MbAnswer::Yes, MbAnswer::No, MbAnswer::Yes};
    engineResult = true;
    duringWork = [&] { GetParam().request(form); };
    Click("Command2");
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitQuestionBox,
                                          kStopQuestion,
                                          {kSplitDoneButton, MbStyle::Ok, "Fettafile"},
                                          kCloseQuestion}));
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Form1LateCloseTest,
    ::testing::Values(
        // The close button, Alt+F4 and the session's end reach the window as
        // the window system's close request, or as a close event posted to it.
        LateClose{"WindowSystem",
                  [](Form1& form) {
                      QWindowSystemInterface::handleCloseEvent<
                          QWindowSystemInterface::AsynchronousDelivery>(form.windowHandle());
                  }},
        LateClose{
            "PostedCloseEvent",
            [](Form1& form) { QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent); }},
        // However often it came during the command, the question is asked once.
        LateClose{"PostedTwice",
                  [](Form1& form) {
                      QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
                      QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
                  }},
        LateClose{"MenuChiudi",
                  [](Form1& form) {
                      QMetaObject::invokeMethod(form.findChild<QAction*>("mnuChiudi"), "trigger",
                                                Qt::QueuedConnection);
                  }},
        LateClose{"Program", [](Form1& form) { form.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Requests during the work are not kept for later: a "..." and a
// "Suddividi" pressed then leave the field and the split as they were.
TEST_F(Form1Test, RequestsDuringTheWorkAreNotKept) {
    ShowActive();
    const std::string first = File("primo.zip");
    const std::string second = File("secondo.zip");
    dialog.Choose(second);
    auto post = [this](const char* button) {
        QMetaObject::invokeMethod(Find<QPushButton>(button), "click", Qt::QueuedConnection);
    };
    Text1()->setText(QString::fromStdString(first));
    duringWork = [&] {
        post("Command1");
        post("Command2");
    };
    Click("Command2");
    for (int i = 0; i < 5; ++i)
        RunEventLoop();
    EXPECT_EQ(splits, (std::vector<SplitCall>{{first, 1440}}));
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_EQ(Text1()->text().toStdString(), first);
    EXPECT_EQ(ui.boxes,
              (std::vector<Box>{kSplitQuestionBox, {kSplitDoneButton, MbStyle::Ok, "Fettafile"}}));
}

// Keys and clicks that reach the window during the work change nothing, and
// the controls take their input again when it has ended; Esc asks whether
// to stop, and Sì stops it.
TEST_F(Form1Test, KeysAndClicksDuringTheWorkAreNotTakenButEscAsksToStop) {
    ShowActive();
    const std::string first = File("foto.000");
    Text1()->setText(QString::fromStdString(first));
    Combo1()->setEditText("64");
    Combo1()->lineEdit()->setFocus();
    Combo1()->lineEdit()->end(false);
    QWindow* window = form.windowHandle();
    std::string sizeInside;
    bool busyInside = false;
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    auto key = [window](Qt::Key key, const char* text) {
        QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, Qt::NoModifier,
                                                      text);
        QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key,
                                                      Qt::NoModifier, text);
    };
    duringWork = [&] {
        key(Qt::Key_0, "0");
        QWidget* button = Find<QWidget>("Command3");
        const QPointF at(button->mapTo(&form, button->rect().center()));
        const QPointF global(form.mapToGlobal(at.toPoint()));
        QWindowSystemInterface::handleMouseEvent<Async>(window, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Async>(window, at, global, Qt::NoButton,
                                                        Qt::LeftButton, QEvent::MouseButtonRelease);
        key(Qt::Key_Escape, "");
    };
    afterWork = [&] {
        sizeInside = Combo1()->currentText().toStdString();
        busyInside = form.cursor().shape() == Qt::BusyCursor;
    };
    ui.answers = {MbAnswer::Yes, MbAnswer::Yes};
    Click("Command2");
    QCoreApplication::processEvents();
    EXPECT_EQ(sizeInside, "64");
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(Combo1()->currentText(), "64");
    EXPECT_TRUE(assembles.empty());
    EXPECT_EQ(ui.boxes,
              (std::vector<Box>{
                  kSplitQuestionBox, kStopQuestion, {kSplitFailed, MbStyle::Ok, "Fettafile"}}));
    EXPECT_NE(form.cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(Find<QWidget>("Command3")->isEnabled());
    EXPECT_TRUE(Find<QAction>("mnuSuddividi")->isEnabled());
}

TEST_F(Form1DropTest, DropDuringACommandIsRefused) {
    ShowActive();
    const std::string whole = File("foto.zip");
    Text1()->setText(QString::fromStdString(whole));
    const QUrl other = QUrl::fromLocalFile(QString::fromStdString(File("altro.zip")));
    bool taken = true;
    duringWork = [&] { taken = Drop(Text1(), {other}); };
    Click("Command2");
    EXPECT_FALSE(taken);
    EXPECT_EQ(Text1()->text().toStdString(), whole);
    EXPECT_TRUE(Drop(Text1(), {other}));
}

// --- With the real engine ------------------------------------------------------

class Form1EngineTest : public Form1Test {
protected:
    Form1EngineTest() : Form1Test(true) {}
};

TEST_F(Form1EngineTest, SplitsFromTheButtonAndJoinsFromTheMenu) {
    const std::string whole = dir / "foto.zip";
    const std::string content = PatternBytes(70000);
    WriteFile(whole, content);
    Text1()->setText(QString::fromStdString(whole));
    Combo1()->setCurrentIndex(2);  // 64 Kb
    Click("Command2");
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.front().prompt, "Suddivido il file?");
    EXPECT_EQ(ui.boxes.back(), (Box{kSplitDoneButton, MbStyle::Ok, "Fettafile"}));
    EXPECT_EQ(ReadFile(dir / "foto.000").size(), 16u + 65536);
    EXPECT_EQ(ReadFile(dir / "foto.001").size(), 16u + 4464);
    EXPECT_EQ(ui.captions.back(), "Terminato");

    std::filesystem::rename(whole, dir / "originale.zip");
    ui.Reset();
    Text1()->setText(QString::fromStdString(dir / "foto.000"));
    Trigger("mnuUnisci");
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.front().prompt, "Ricompongo il file?");
    EXPECT_EQ(ui.boxes.back(), (Box{kJoinDoneMenu, MbStyle::Ok, "Fettafile"}));
    EXPECT_TRUE(ReadFile(whole) == content);
}

// Parts that came back damaged from their travels: the joiner's box names the
// part, the failure box follows, from the button and from the menu alike,
// and the file the user had stays as it was.
TEST_F(Form1EngineTest, DamagedPartsGetTheirBoxThenTheFailureBox) {
    auto resize = [](const std::string& path, std::int64_t by) {
        std::filesystem::resize_file(path, std::filesystem::file_size(path) + by);
    };
    auto hex = [](const std::string& bytes) {
        Sha256 hash;
        hash.Update(bytes);
        return Sha256::Hex(hash.Finish());
    };
    const std::string content = PatternBytes(70000);  // 16 Kb parts 000 to 004
    struct Damage {
        const char* name;
        const char* part;
        const char* says;
        std::function<void(const std::string& stem)> apply;
    };
    const Damage damages[] = {
        {"short middle part", "002", "' non ha la lunghezza giusta! Contiene 15384 byte",
         [&](const std::string& stem) { resize(stem + "002", -1000); }},
        {"grown middle part", "002", "' non ha la lunghezza giusta! Contiene 16394 byte",
         [&](const std::string& stem) { resize(stem + "002", 10); }},
        {"last part longer than the first", "004",
         "' non ha la lunghezza giusta! Contiene 20848 byte",
         [&](const std::string& stem) { resize(stem + "004", 16384); }},
        {"short part 000", "000", "' non ha la lunghezza giusta! Contiene 16284 byte",
         [&](const std::string& stem) { resize(stem + "000", -100); }},
        {"flipped byte with a hash file", "003", "' è danneggiato!",
         [&](const std::string& stem) {
             std::string lines;
             for (const char* i : {"000", "001", "002", "003", "004"})
                 lines += hex(ReadFile(stem + i)) + "  foto." + i + "\n";
             WriteFile(stem + "000.sha256", lines + hex(content) + "  foto.zip\n");
             std::string part = ReadFile(stem + "003");
             part[100] ^= 1;
             WriteFile(stem + "003", part);
         }},
    };
    const std::string whole = dir / "foto.zip";
    for (const Damage& damage : damages) {
        for (const char* entry : {"Command3", "mnuUnisci"}) {
            SCOPED_TRACE(std::string(damage.name) + ", " + entry);
            for (const auto& file : std::filesystem::directory_iterator(dir.path()))
                std::filesystem::remove(file.path());
            WriteFile(whole, content);
            RecordingUiServices quiet;
            ASSERT_TRUE(SplitFile(quiet, whole, 16));
            WriteFile(whole, "vecchio");
            damage.apply(dir / "foto.");
            ui.Reset();
            Text1()->setText(QString::fromStdString(dir / "foto.000"));
            if (entry[0] == 'C') {
                Click(entry);
            } else {
                Trigger(entry);
            }
            ASSERT_EQ(ui.boxes.size(), 3u);
            EXPECT_EQ(ui.boxes[0].prompt, "Ricompongo il file?");
            EXPECT_EQ(ui.boxes[1].prompt.rfind(
                          "Il file '" + dir / "foto." + damage.part + damage.says, 0),
                      0u)
                << ui.boxes[1].prompt;
            EXPECT_EQ(ui.boxes[1].style, MbStyle::Ok);
            EXPECT_EQ(ui.boxes[2], (Box{kJoinFailed, MbStyle::Ok, "Fettafile"}));
            EXPECT_EQ(ReadFile(whole), "vecchio");
        }
    }
}

// A set split through the window carries its hash file: a byte flipped in a
// middle part on the way is caught by a join through the window, which
// names the part, shows no success box and leaves nothing under the name.
TEST_F(Form1EngineTest, AWindowSplitCatchesAByteFlippedOnTheWay) {
    const std::string whole = dir / "foto.zip";
    WriteFile(whole, PatternBytes(70000));
    Text1()->setText(QString::fromStdString(whole));
    Combo1()->setCurrentIndex(0);  // 16 Kb: parts 000 to 004
    Click("Command2");
    ASSERT_EQ(ui.boxes.back(), (Box{kSplitDoneButton, MbStyle::Ok, "Fettafile"}));
    ASSERT_TRUE(std::filesystem::exists(dir / "foto.000.sha256"));

    std::filesystem::remove(whole);
    std::string middle = ReadFile(dir / "foto.002");
    middle[5000] ^= 0x01;
    WriteFile(dir / "foto.002", middle);
    ui.Reset();
    Text1()->setText(QString::fromStdString(dir / "foto.000"));
    Click("Command3");
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].prompt, "Ricompongo il file?");
    EXPECT_EQ(ui.boxes[1], (Box{"Il file '" + dir / "foto.002" +
                                    "' è danneggiato! Il suo SHA-256 non è quello scritto in '" +
                                    dir / "foto.000.sha256" + "'.",
                                MbStyle::Ok, "Fettafile"}));
    EXPECT_EQ(ui.boxes[2], (Box{kJoinFailed, MbStyle::Ok, "Fettafile"}));
    EXPECT_FALSE(std::filesystem::exists(whole));
}

// A name of two characters typed without a folder gets the splitter's own
// words, as it does with one, then the command's box.
TEST_F(Form1EngineTest, TwoCharacterNameWithoutAFolderIsRefusedInWords) {
    File("xy", 70000);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const char* name : {"xy", "./xy"}) {
        SCOPED_TRACE(name);
        ui.Reset();
        Text1()->setText(name);
        Combo1()->setCurrentIndex(0);  // 16 Kb
        Click("Command2");
        ASSERT_EQ(ui.boxes.size(), 3u);
        EXPECT_EQ(ui.boxes[1],
                  (Box{"Il nome del file è troppo corto per essere suddiviso: servono almeno tre "
                       "caratteri dopo l'ultima barra del percorso. Rinomina il file e riprova.",
                       MbStyle::Ok | MbStyle::IconExclamation, "Fettafile"}));
        EXPECT_EQ(ui.boxes[2], (Box{kSplitFailed, MbStyle::Ok, "Fettafile"}));
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// --- The work's captions on the window ------------------------------------------

// A split that hands over a caption every millisecond or so for a while,
// as the engine does while it copies; the window records when each one
// reached it.
class Form1CaptionTest : public Form1Test {
protected:
    using Clock = std::chrono::steady_clock;

    Form1CaptionTest()
        : Form1Test(EngineCalls{
              [](FileServices&, ProgressSink& sink, StopToken&, const std::string&, std::int64_t) {
                  for (int i = 0; i < 300; ++i) {
                      sink.SetCaption(std::to_string(i));
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
                  return Outcome::Done();
              },
              [](FileServices&, ProgressSink&, StopToken&, const std::string&) {
                  return Outcome::Done();
              }}) {
        ui.user.onCaption = [this](const std::string&) { shownAt.push_back(Clock::now()); };
    }

    std::vector<Clock::time_point> shownAt;
};

// On the window's own timer: the newest at most once per interval while the
// work goes on, and the last before the outcome box.
TEST_F(Form1CaptionTest, TheWorksCaptionsReachTheWindowThinnedAndTheLastBeforeTheBox) {
    Text1()->setText(QString::fromStdString(File("foto.zip")));
    std::string captionAtOutcome;
    ui.user.whileShown = [&](const Box& box) {
        if (box.prompt == testing::kSplitDoneButton)
            captionAtOutcome = ui.captions.back();
    };
    const Clock::time_point start = Clock::now();
    Click("Command2");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);

    ASSERT_EQ(ui.boxes.back().prompt, testing::kSplitDoneButton);
    EXPECT_EQ(captionAtOutcome, "299");
    ASSERT_FALSE(ui.captions.empty());
    // The first crosses at once, and the window draws the newest one there
    // is when it takes it: "0" on an idle machine, a later one on a busy
    // one (WorkRelayTest shows it on a clock of its own).
    EXPECT_EQ(ui.captions.back(), "299");
    // Held back ones reach the window while the work goes on, not only at
    // its end.
    EXPECT_GE(ui.captions.size(), 3u);
    EXPECT_LE(ui.captions.size(), static_cast<std::size_t>(took.count() / 33 + 2));
    for (std::size_t i = 1; i + 1 < ui.captions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(std::stoi(ui.captions[i - 1]), std::stoi(ui.captions[i]));
        EXPECT_GE(shownAt[i] - shownAt[i - 1], std::chrono::milliseconds(32));
    }
}

}  // namespace
}  // namespace fettafile
