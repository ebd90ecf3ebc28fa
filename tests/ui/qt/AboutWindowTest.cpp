/*
 * Opens real About windows in a running QApplication and checks their layout, texts, focus order,
 * keys, single-instance rule and effect on program exit. The fixture feeds each window a fake
 * environment: a registry with no hive, a launcher that records the path and fails, and a user
 * interface that records message boxes. A window deletes itself after closing, but only when its
 * deferred deletion is delivered, so the tests close, flush the deletions, then look at a QPointer
 * to see whether the window is gone. TearDown closes and flushes whatever a test leaves open, so
 * windows don't leak into the next test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/posix/HiveRegistry.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "ui/AboutDesign.h"
#include "ui/qt/frmAbout.h"

namespace fettafile {
namespace {

using testing::RecordingUiServices;
using testing::TempDir;

// Deletes the windows that have closed.
void DeleteClosedWindows() {
    // Closing a WA_DeleteOnClose widget only posts a DeferredDelete event, and processEvents
    // called outside an event loop doesn't deliver it. The null receiver means every object with
    // such an event pending is deleted here, so raw pointers to closed windows dangle afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A closed window still waiting for deletion is a top-level widget too and is counted, so flush
// the deletions before relying on the size. The result is a separate vector, which lets a caller
// close windows while walking it.
std::vector<frmAbout*> AboutWindows() {
    std::vector<frmAbout*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<frmAbout*>(w))
            found.push_back(about);
    }
    return found;
}

// A window over an empty registry (no hive file): "System Info" always ends
// in its box.
class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.registry = &registry;
        // The lambda captures the fixture, so no window may use it after the fixture is destroyed;
        // TearDown deletes the windows before the members go. Returning NotFound makes each launch
        // attempt fail after its path is recorded.
        services.launch = [this](const std::string& path) {
            launches.push_back(path);
            return Status::FromFault(Fault::NotFound);
        };
    }
    // Looks the windows up instead of remembering them, so it also reaches those made by
    // ShowAboutWindow and those left behind when an ASSERT ends a test early.
    void TearDown() override {
        for (frmAbout* w : AboutWindows())
            w->close();
        DeleteClosedWindows();
    }
    // The caller doesn't own the result: the window frees itself after closing, so hold it in a
    // QPointer if the test closes it.
    frmAbout* Open() {
        auto* w = new frmAbout(ui, services);
        w->show();
        return w;
    }
    // Qt returns line breaks as a bare \n while kGreetingText uses CRLF, so the breaks are widened
    // before the two are compared.
    std::string GreetingShown(frmAbout* w) {
        return w->Text1->toPlainText().replace("\n", "\r\n").toStdString();
    }

    // Declared before the registry because the hive path is built from it, and members are
    // initialised in declaration order.
    TempDir dir;
    HiveRegistry registry{dir / "nessuno.reg"};
    SysInfoServices services;
    std::vector<std::string> launches;
    RecordingUiServices ui;
};

TEST_F(AboutWindowTest, ControlsStandAtTheirPlacesWithTheirTexts) {
    frmAbout* w = Open();
    EXPECT_EQ(w->windowTitle(), "Fettafile 1.0");
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_FALSE(w->isModal());
    // 5922 x 3724 twips, not resizable, no minimize or maximize button, and
    // a tool window: no taskbar button.
    EXPECT_EQ(w->minimumSize(), QSize(395, 248));
    // At 96 dpi a pixel is 15 twips: 5922 / 15 = 394.8 gives 395 and 3724 / 15 = 248.27 gives 248.
    // Equal minimum and maximum sizes are what stop the user from resizing.
    EXPECT_EQ(w->maximumSize(), w->minimumSize());
    Qt::WindowFlags flags = w->windowFlags();
    // Qt::Tool shares bits with the other window types, so the type has to be masked out and
    // compared whole; testing the bit alone would accept a dialog too.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    // Each control where the window's design puts it, in pixels of 1/96
    // inch counted from the client area (the frames' twips added first),
    // inside its frame, with its text.
    EXPECT_EQ(w->size(), QSize(TwipsToPixels(kAboutDesign.clientWidth, 96),
                               TwipsToPixels(kAboutDesign.clientHeight, 96)));
    for (const ControlDesign<AboutControl>& row : kAboutDesign.controls) {
        SCOPED_TRACE(row.name);
        auto* control = w->findChild<QWidget*>(row.name);
        ASSERT_NE(control, nullptr);
        // A row without a container must be a direct child of the window itself, whose object name
        // is frmAbout.
        EXPECT_EQ(control->parentWidget()->objectName().toStdString(),
                  row.container ? kAboutDesign[*row.container].name : "frmAbout");
        const PixelRect place = ToPixels(kAboutDesign, row.id, 96);
        // mapTo turns the position inside the frame into one inside the window, the same origin
        // ToPixels counts from.
        EXPECT_EQ(QRect(control->mapTo(w, QPoint(0, 0)), control->size()),
                  QRect(place.left, place.top, place.width, place.height));
    }
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"Frame2", ""},
        {"Label1", "Fettafile 1.0"},
        {"Label2", "Programma freeware realizzato da "},
        {"Label3", "Nando Fettucci (nando@bit.example.org)"},
        {"Label4", "per Officina Bit (bit.example.org)"},
        {"Frame1", "bit.example.org"},
        {"cmdOK", "OK"},
        {"cmdSysInfo", "&System Info..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = w->findChild<QWidget*>(c.name);
        ASSERT_NE(control, nullptr);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->text(), c.text);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), c.text);
        } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            EXPECT_EQ(frame->title(), c.text);
        } else {
            // Keeps a row naming another kind of widget from passing with its text unchecked.
            ADD_FAILURE() << "not a label, a button or a frame";
        }
    }
    // Every label's text shows whole.
    for (QLabel* label : {w->Label1, w->Label2, w->Label3, w->Label4}) {
        // Measured with each label's own font, so the bold, larger Label1 is judged at its real
        // width.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString();
    }
    EXPECT_TRUE(w->Label1->font().bold());
    EXPECT_DOUBLE_EQ(w->Label1->font().pointSizeF(), 12.96);
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    EXPECT_EQ(w->Picture1->pixmap().size(), QSize(78, 24));
    EXPECT_EQ(w->Picture1->toolTip(), w->Frame1->toolTip());
    EXPECT_EQ(w->Frame1->toolTip(), "Officina Bit - piccoli programmi per grandi idee");
    EXPECT_TRUE(w->cmdOK->isDefault());
    // Text1 lies over Frame2 and in front of it.
    EXPECT_GT(w->children().indexOf(w->Text1), w->children().indexOf(w->Frame2));
    EXPECT_EQ(w->Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(w->Text1->isReadOnly());
    EXPECT_EQ(GreetingShown(w), kGreetingText);
}

TEST(AboutTexts, GreetingReadsLineByLineWithCrLf) {
    const std::string community = kCommunityName;
    const std::string lines[] = {
        "Grazie per aver installato Fettafile 1.0",
        "",
        "Il programma è stato realizzato appositamente per i visitatori di Officina Bit ma può "
        "essere distribuito liberamente a titolo gratuito. Sono graditi suggerimenti su come "
        "migliorare il programma.",
        "",
        "Potete trovare altri programmi creati dallo stesso autore di Fettafile entrando nella "
        "sezione \"Software\" di:",
        "bit.example.org",
    };
    std::string expected;
    // The last line gets its CRLF as well, so the greeting must end with a line break.
    for (const std::string& line : lines)
        expected += line + "\r\n";
    EXPECT_EQ(std::string(kGreetingText), expected);
    EXPECT_EQ(std::string(kAboutDedication),
              "per " + community + " (" + std::string(kCommunityAddress) + ")");
    // Position 0 means the tip has to begin with the community's name; the slogan may stand
    // anywhere in it.
    EXPECT_EQ(std::string(kCommunityTip).find(kCommunityName), 0u);
    EXPECT_NE(std::string(kCommunityTip).find(kCommunitySlogan), std::string::npos);
}

TEST_F(AboutWindowTest, FocusStartsOnThePictureAndTabGoesRound) {
    frmAbout* w = Open();
    EXPECT_EQ(w->focusWidget(), w->Picture1);
    // Four stops and five presses: the fifth shows that the order wraps from Picture1 back to
    // cmdSysInfo. Leaving Text1 matters most, since a plain text editor by default takes Tab as a
    // character.
    QWidget* expected[] = {w->cmdSysInfo, w->cmdOK, w->Text1, w->Picture1, w->cmdSysInfo};
    for (QWidget* next : expected) {
        // The window's own focusWidget is used rather than the application's, as it is known even
        // when the window isn't active.
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(w->focusWidget(), next) << next->objectName().toStdString();
    }
    QTest::keyClick(w->focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(w->focusWidget(), w->Picture1);
}

TEST_F(AboutWindowTest, EnterAndEscCloseTheWindowExceptWhereTheyMeanSomethingElse) {
    enum Outcome { Closes, PressesSysInfo, NewLine };
    struct Case {
        const char* control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Outcome outcome;
    } cases[] = {
        {"Picture1", Qt::Key_Return, Qt::NoModifier, Closes},
        {"cmdOK", Qt::Key_Return, Qt::NoModifier, Closes},
        {"Text1", Qt::Key_Return, Qt::NoModifier, Closes},
        {"Text1", Qt::Key_Enter, Qt::KeypadModifier, Closes},
        {"Text1", Qt::Key_Return, Qt::ShiftModifier, Closes},
        {"cmdSysInfo", Qt::Key_Return, Qt::NoModifier, PressesSysInfo},
        {"cmdSysInfo", Qt::Key_Enter, Qt::KeypadModifier, PressesSysInfo},
        {"Text1", Qt::Key_Return, Qt::ControlModifier, NewLine},
        {"Picture1", Qt::Key_Escape, Qt::NoModifier, Closes},
        {"cmdSysInfo", Qt::Key_Escape, Qt::NoModifier, Closes},
        {"cmdOK", Qt::Key_Escape, Qt::NoModifier, Closes},
        {"Text1", Qt::Key_Escape, Qt::NoModifier, Closes},
        {"frmAbout", Qt::Key_Escape, Qt::NoModifier, Closes},
        {"frmAbout", Qt::Key_Return, Qt::NoModifier, Closes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " key " + std::to_string(c.key));
        ui.Reset();
        // Each case gets a fresh window, because most keys destroy it; the QPointer turns null at
        // that moment.
        QPointer<frmAbout> w = Open();
        // findChild searches only below the window, so the window itself needs its own branch.
        // Wrapping the name in std::string compares characters, not pointers.
        QWidget* target =
            c.control == std::string("frmAbout") ? w.data() : w->findChild<QWidget*>(c.control);
        ASSERT_NE(target, nullptr);
        const QString before = w->Text1->toPlainText();
        QTest::keyClick(target, c.key, c.modifiers);
        // Must come before the checks: until the deletion is delivered, a closed window would
        // still leave w non-null.
        DeleteClosedWindows();
        switch (c.outcome) {
            case Closes:
                EXPECT_TRUE(w.isNull());
                EXPECT_TRUE(ui.boxes.empty());
                break;
            case PressesSysInfo:
                ASSERT_FALSE(w.isNull());
                EXPECT_TRUE(w->isVisible());
                // System Info can't succeed with this fixture, so exactly one box proves that the
                // key pressed the button once.
                EXPECT_EQ(ui.boxes.size(), 1u);
                break;
            case NewLine:
                ASSERT_FALSE(w.isNull());
                EXPECT_TRUE(w->isVisible());
                // The caret of a newly opened window is at the start of the text, so the new line
                // lands in front of the greeting.
                EXPECT_EQ(w->Text1->toPlainText(), "\n" + before);
                break;
        }
        // Still set for the outcomes that leave the window open; it has to go before the next case
        // opens its own.
        if (w)
            w->close();
        DeleteClosedWindows();
    }
}

TEST_F(AboutWindowTest, ButtonsCloseOrStartSysInfo) {
    QPointer<frmAbout> w = Open();
    w->Text1->insertPlainText("appunti");
    QTest::mouseClick(w->cmdSysInfo, Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0],
              (testing::Box{"Informazioni sul sistema non disponibili", MbStyle::Ok, "Fettafile"}));
    EXPECT_TRUE(w->isVisible());
    QTest::mouseClick(w->cmdOK, Qt::LeftButton);
    DeleteClosedWindows();
    EXPECT_TRUE(w.isNull());
}

TEST_F(AboutWindowTest, OneWindowAtATimeBuiltAfreshAfterClosing) {
    ShowAboutWindow(ui, services);
    QPointer<frmAbout> first = CurrentAboutWindow();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    // Centred on the screen, give or take the frame.
    QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((first->geometry().center() - screen.center()).manhattanLength(), 8);
    // Changes the text and moves the focus so that a reused window could be told from a new one at
    // the end of the test.
    first->Text1->setPlainText("scritto dall'utente");
    first->cmdOK->setFocus();

    ShowAboutWindow(ui, services);
    EXPECT_EQ(CurrentAboutWindow(), first.data());
    EXPECT_EQ(AboutWindows().size(), 1u);

    // Chosen again right after closing, before the closed window is gone.
    first->close();
    // The closed object still exists here, as its deletion is pending, yet it must no longer count
    // as the current window.
    EXPECT_EQ(CurrentAboutWindow(), nullptr);
    ShowAboutWindow(ui, services);
    QPointer<frmAbout> second = CurrentAboutWindow();
    ASSERT_FALSE(second.isNull());
    // Checked before the flush, while both windows exist; afterwards first would be null and the
    // comparison would prove nothing.
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(second->isVisible());
    DeleteClosedWindows();
    // The flush must take the first window only and leave the second, opened in between,
    // untouched.
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(AboutWindows().size(), 1u);
    EXPECT_EQ(second->Text1->toPlainText().replace("\n", "\r\n").toStdString(), kGreetingText);
    EXPECT_EQ(second->focusWidget(), second->Picture1);
}

// The program ends when its last window closes; an About window still open
// keeps it running after the main window has closed.
TEST_F(AboutWindowTest, AnOpenAboutWindowKeepsTheProgramRunning) {
    // Without this setting exec() would not return when the last window closes, and only the guard
    // would end the test. Qt by default counts plain windows for this, not tool windows, so the
    // About window's hold on the program needs checking.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    auto* main = new QWidget;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->setWindowTitle("Fettafile");
    main->show();
    ShowAboutWindow(ui, services);
    QPointer<frmAbout> about = CurrentAboutWindow();
    ASSERT_FALSE(about.isNull());

    bool runningAfterMainClosed = false;
    // The timers fire only inside exec(): the main window closes at 50 ms, and at 400 ms the About
    // window is examined and then closed.
    QTimer::singleShot(50, [main] { main->close(); });
    QTimer::singleShot(400, [&] {
        // Stays false if the program quits when the main window closes, because this timer then
        // never runs before exec() returns. The exit code would be 0 in that case too, so the flag
        // is what tells the two apart.
        runningAfterMainClosed = !about.isNull() && about->isVisible();
        if (about)
            about->close();
    });
    QTimer guard;  // the program hung on
    guard.setSingleShot(true);
    // Exit code 2 sets a timeout apart from the 0 of a normal quit.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(5000);
    int result = QApplication::exec();
    guard.stop();
    EXPECT_TRUE(runningAfterMainClosed);
    EXPECT_EQ(result, 0);  // ended by the last window closing, not by the guard
    DeleteClosedWindows();
    EXPECT_TRUE(about.isNull());
}

}  // namespace
}  // namespace fettafile
