/*
 * Drives the real Qt message box and open-file dialog through the interface classes and checks
 * both what appears on screen and what comes back to the caller. The calls that show a dialog
 * block in a modal event loop, so a test first arms a callback or timer that will inspect and
 * answer the dialog, then makes the call, then checks results the callback left in captured
 * locals. The caption and repaint tests instead rely on no events being processed between the call
 * and the check. The file dialog tests share one request whose text buffers carry input and
 * output.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/QtTestSupport.h"
#include "tests/support/TempDir.h"
#include "ui/qt/QtOpenFileDialog.h"
#include "ui/qt/QtUserInterface.h"

namespace fettafile {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::WhenModalShown;

// Reads the texts from the button box inside the message box; the result is sorted, so callers
// compare it with a sorted list.
QStringList ButtonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->findChild<QDialogButtonBox*>()->buttons()) {
        texts.append(button->text());
    }
    // The layout order of the buttons depends on the platform's style, so sorting keeps the
    // comparison the same on every desktop.
    texts.sort();
    return texts;
}

// The match is exact, including any mnemonic ampersand, and a text that no button carries gives
// null. Callers that click the result need a text that is on the box.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Calls `record` when a message box is about to be shown.
class RecordOnShow : public QObject {
public:
    explicit RecordOnShow(std::function<void()> record) : record_(std::move(record)) {
        // Filtering on the application sees events for objects that do not exist yet, which is
        // needed because the message box is created inside the call under test.
        qApp->installEventFilter(this);
    }
    ~RecordOnShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees events for every object in the application's thread, so the cast is what
        // narrows it to message boxes; for other objects it gives null.
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched))
            record_();
        // Returning false lets the event go on to its receiver. Returning true would swallow the
        // show event of the box, and every other event passing through here.
        return false;
    }

private:
    // Called before the box itself handles the show event, so it sees the state as it was at that
    // moment. Whatever it captures must outlive this object.
    std::function<void()> record_;
};

// --- Message boxes ---------------------------------------------------------------

struct BoxCase {
    const char* name;
    MbStyle style;
    // Without a value the box is expected to carry the default title, "Fettafile".
    std::optional<std::string> title;
    QStringList buttons;  // sorted
    QMessageBox::Icon icon;
    // The button that is the default when the box opens, kept apart from `pressed` so that a case
    // can answer with a different one.
    QString defaultButton;
    QString pressed;  // "Esc" presses Escape
    MbAnswer expected;
    // Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its
    // name instead of a dump of its bytes.
    friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

class QtMessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(QtMessageBoxTest, ShowsTheStyleAndReturnsTheAnswer) {
    const BoxCase& c = GetParam();
    QtUserInterface ui;
    QWidget window;
    ui.SetWindow(&window);
    // The checks live in the callback, so without this flag a box that never appeared would leave
    // them all unrun and unnoticed.
    bool seen = false;
    // Has to be armed before MessageBox is called, as that call does not return until the box is
    // answered.
    WhenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // An ASSERT inside a lambda leaves only the lambda, not the test; here it guards the uses
        // of `box` below.
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QString::fromStdString(c.title.value_or("Fettafile")));
        EXPECT_EQ(box->text(), "Il file 'a<b>.zip' non è stato trovato!");
        // The message contains "<b>", which rich text would take for a tag and drop from the view;
        // plain text shows the file name as it is.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(ButtonTexts(box), c.buttons);
        EXPECT_EQ(box->icon(), c.icon);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), c.defaultButton);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        if (c.pressed == "Esc") {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            ButtonWithText(box, c.pressed)->click();
        }
    });
    EXPECT_EQ(ui.MessageBox("Il file 'a<b>.zip' non è stato trovato!", c.style, c.title),
              c.expected);
    EXPECT_TRUE(seen);
}

// The cases vary one thing at a time. Escape answers Ok on a box with only OK but No on a yes/no
// box. IconExclamation given alone still yields an OK button. DefaultButton2 makes "No" the
// default yet presses "Sì" and expects Yes, which shows that the answer follows the button pressed
// and not the default.
INSTANTIATE_TEST_SUITE_P(Styles, QtMessageBoxTest,
                         ::testing::Values(BoxCase{"OkNoIconDefaultTitle",
                                                   MbStyle::Ok,
                                                   std::nullopt,
                                                   {"OK"},
                                                   QMessageBox::NoIcon,
                                                   "OK",
                                                   "OK",
                                                   MbAnswer::Ok},
                                           BoxCase{"OkExclamation",
                                                   MbStyle::IconExclamation,
                                                   "File inesistente!"s,
                                                   {"OK"},
                                                   QMessageBox::Warning,
                                                   "OK",
                                                   "OK",
                                                   MbAnswer::Ok},
                                           BoxCase{"OkEscape",
                                                   MbStyle::Ok,
                                                   std::nullopt,
                                                   {"OK"},
                                                   QMessageBox::NoIcon,
                                                   "OK",
                                                   "Esc",
                                                   MbAnswer::Ok},
                                           BoxCase{"YesNoYes",
                                                   MbStyle::YesNo,
                                                   std::nullopt,
                                                   {"No", "Sì"},
                                                   QMessageBox::NoIcon,
                                                   "Sì",
                                                   "Sì",
                                                   MbAnswer::Yes},
                                           BoxCase{"YesNoNo",
                                                   MbStyle::YesNo | MbStyle::IconQuestion,
                                                   "Split?"s,
                                                   {"No", "Sì"},
                                                   QMessageBox::Question,
                                                   "Sì",
                                                   "No",
                                                   MbAnswer::No},
                                           BoxCase{"DefaultButton2",
                                                   MbStyle::YesNo | MbStyle::IconQuestion |
                                                       MbStyle::DefButton2,
                                                   "Ricomponi"s,
                                                   {"No", "Sì"},
                                                   QMessageBox::Question,
                                                   "No",
                                                   "Sì",
                                                   MbAnswer::Yes},
                                           BoxCase{"EscapeAnswersNo",
                                                   MbStyle::YesNo,
                                                   std::nullopt,
                                                   {"No", "Sì"},
                                                   QMessageBox::NoIcon,
                                                   "Sì",
                                                   "Esc",
                                                   MbAnswer::No}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Caption and repaint -----------------------------------------------------------

// A split's or a join's captions come thinned already (WorkRelay): each
// one is on the window at once, and the last one is there when a box shows.
TEST(QtCaptionTest, EachCaptionIsOnTheWindowAtOnce) {
    QtUserInterface ui;
    QWidget window;
    ui.SetWindow(&window);
    // No events are processed inside the loop, so a caption that was queued or held back for later
    // would fail the comparison in its own round.
    for (int i = 0; i < 100; ++i) {
        const std::string caption = "Splitta file : " + std::to_string(i);
        ui.SetCaption(caption);
        ui.Refresh();
        EXPECT_EQ(window.windowTitle().toStdString(), caption);
    }
    QString titleAtShow;
    // Declared after the string and the window it captures, so it is destroyed before them. The
    // title is taken at the moment of showing; reading it after MessageBox returns would not tell
    // whether the caption was already there when the box appeared.
    RecordOnShow recorder([&] { titleAtShow = window.windowTitle(); });
    // Closing the box is what lets MessageBox return; the answer itself does not matter here.
    WhenModalShown([](QWidget* modal) { modal->close(); });
    ui.SetCaption("Terminato");
    ui.MessageBox("Fatto", MbStyle::Ok);
    EXPECT_EQ(titleAtShow, "Terminato");
}

// The work runs on a thread of its own and the window's thread runs its
// event loop: Refresh, called there as each caption arrives, hands no event
// to Qt, so that nothing posted runs inside the delivery of a caption.
TEST(QtRefreshTest, HandsNoEventsToQt) {
    QtUserInterface ui;
    QWidget window;
    ui.SetWindow(&window);
    int delivered = 0;
    // A queued call waits as a posted event until something processes events for the window. It is
    // posted before SetCaption and Refresh, so either of them running the event loop would raise
    // the count to 1 too early.
    QMetaObject::invokeMethod(
        &window, [&] { ++delivered; }, Qt::QueuedConnection);
    ui.SetCaption("Splitta file : 0 (0 Kb)");
    ui.Refresh();
    EXPECT_EQ(delivered, 0);
    // Proves that the call really was pending: without this second check, a zero above could also
    // mean that it had never been posted.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
}

// --- The open-file dialog ------------------------------------------------------------

TEST(NameFiltersTest, TurnsTheNulListIntoQtFilters) {
    // The list alternates description and pattern, each ended by a NUL. "*.*" becomes "*", since
    // Qt's "*.*" would leave out names without a dot, and "*.png;*.JPG" becomes "*.png *.JPG"
    // because Qt separates patterns with spaces. An empty description, or one with no pattern
    // after it, yields no filter. The `s` suffix keeps the embedded NULs, where a plain literal
    // would be cut at the first.
    struct {
        std::string list;
        QStringList expected;
    } cases[] = {
        {"File da suddividere *.*\0*.*\0File da ricomporre *.000\0*.000\0\0"s,
         {"File da suddividere *.* (*)", "File da ricomporre *.000 (*.000)"}},
        {"Immagini\0*.png;*.JPG\0"s, {"Immagini (*.png *.JPG)"}},
        {"\0"s, {}},
        {"Senza modello\0"s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameFiltersOf(c.list), c.expected);
}

// Answers the file dialog once it shows: runs check on it once, then types
// file and accepts (or cancels when there is no file) until the dialog has
// closed; the dialog's view loads folders in the background and can hold a
// selection of its own for a moment.
void AnswerFileDialog(std::function<void(QFileDialog*)> check, std::optional<QString> file) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The state is shared through pointers because the lambda captures by copy and outlives this
    // function. The QPointer turns null if the dialog is destroyed, so a later tick sees that it
    // is gone instead of touching freed memory.
    auto target = std::make_shared<QPointer<QFileDialog>>();
    auto found = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!*found) {
            // Waiting for the dialog to show.
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (shown == nullptr || !shown->isVisible())
                return;
            *found = true;
            *target = shown;
            // The flag is already set, so `check` is not run again on later ticks. If an ASSERT
            // inside it fails, only `check` returns early and the dialog is still answered below.
            check(shown);
        }
        QFileDialog* fileDialog = target->data();
        if (fileDialog == nullptr || !fileDialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (file) {
            // Typed into the name field, as a user would. (selectFile leaves
            // the field alone while it has the focus.)
            auto* name = fileDialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // Set again on each tick, because a selection made by the view in the meantime can
            // have replaced the text.
            name->setText(*file);
            // QFileDialog makes accept protected while QDialog has it public, so the call goes
            // through the base; being virtual, it still runs QFileDialog's version.
            static_cast<QDialog*>(fileDialog)->accept();
        } else {
            static_cast<QDialog*>(fileDialog)->reject();
        }
    });
    timer->start();
}

class QtOpenFileDialogTest : public ::testing::Test {
protected:
    QtOpenFileDialogTest() {
        request.owner = &owner;
        request.filter = "File da suddividere *.*\0*.*\0File da ricomporre *.000\0*.000\0"s;
        // Counted from 1: this picks the first filter, which is index 0 in the dialog's combo box.
        request.filterIndex = 1;
        // One character longer than maxFile and all NULs, so the request starts with no file name
        // and any text written is easy to tell from what was there.
        request.file = std::string(257, '\0');
        request.maxFile = 256;
        request.fileTitle = request.file;
        request.maxFileTitle = 256;
        request.title = "Seleziona un file";
    }

    QWidget owner;
    OpenFileRequest request;
    QtOpenFileDialog dialog;
    TempDir dir;
};

TEST_F(QtOpenFileDialogTest, ShowsTheRequestAndAcceptsANameThatDoesNotExist) {
    // The accented letter takes two bytes in UTF-8, so the path also checks the conversion between
    // Qt's strings and the byte buffers.
    const QString chosen = QString::fromStdString(dir / "nuovo è.bin");
    AnswerFileDialog(
        [&](QFileDialog* fileDialog) {
            EXPECT_EQ(fileDialog->parentWidget(), &owner);
            EXPECT_EQ(fileDialog->windowModality(), Qt::WindowModal);
            EXPECT_EQ(fileDialog->windowTitle(), "Seleziona un file");
            EXPECT_EQ(fileDialog->nameFilters(), (QStringList{"File da suddividere *.* (*)",
                                                              "File da ricomporre *.000 (*.000)"}));
            // The list shows the texts as written, the first one selected.
            EXPECT_EQ(fileDialog->selectedNameFilter(), "File da suddividere *.*");
            auto* types = fileDialog->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            ASSERT_EQ(types->count(), 2);
            EXPECT_EQ(types->itemText(0), "File da suddividere *.*");
            EXPECT_EQ(types->itemText(1), "File da ricomporre *.000");
            EXPECT_EQ(types->currentIndex(), 0);
            // AnyFile is what lets a name that does not exist be accepted; ExistingFile would
            // refuse it and keep the dialog open.
            EXPECT_EQ(fileDialog->fileMode(), QFileDialog::AnyFile);
            EXPECT_EQ(fileDialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_TRUE(fileDialog->testOption(QFileDialog::HideNameFilterDetails));
        },
        chosen);
    bool confirmed = false;
    // The returned status says whether the request could be carried out, and `confirmed` whether
    // the user chose a file. A cancelled dialog is therefore still a success.
    ASSERT_TRUE(dialog.GetOpenFileName(request, &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(TextBeforeNul(request.file), chosen.toStdString());
    EXPECT_EQ(request.file.back(), '\0');
    EXPECT_EQ(TextBeforeNul(request.fileTitle), "nuovo è.bin");
}

// Qt's own dialog on every desktop, speaking Italian whatever the user's
// locale: each text is Qt's Italian catalogue's for the English original.
TEST_F(QtOpenFileDialogTest, IsQtsOwnDialogInItalian) {
    struct Text {
        const char* widget;
        const char* context;
        const char* english;
    };
    const Text texts[] = {
        {"lookInLabel", "QFileDialog", "Look in:"},
        {"fileNameLabel", "QFileDialog", "File &name:"},
        {"fileTypeLabel", "QFileDialog", "Files of type:"},
    };
    AnswerFileDialog(
        [&](QFileDialog* fileDialog) {
            // The lookups by object name below need this too, as a native dialog has no such child
            // widgets.
            EXPECT_TRUE(fileDialog->testOption(QFileDialog::DontUseNativeDialog));
            for (const Text& text : texts) {
                auto* label = fileDialog->findChild<QLabel*>(text.widget);
                ASSERT_NE(label, nullptr) << text.widget;
                const QString italian = QCoreApplication::translate(text.context, text.english);
                // translate returns the source text when it has no translation. Without this
                // check, a missing catalogue would leave English on both sides and the comparison
                // below would still pass.
                EXPECT_NE(italian, text.english) << "no Italian text for " << text.english;
                EXPECT_EQ(label->text(), italian) << text.widget;
            }
            auto* buttons = fileDialog->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(buttons, nullptr);
            const struct {
                QDialogButtonBox::StandardButton which;
                const char* context;
                const char* english;
            } buttonTexts[] = {{QDialogButtonBox::Open, "QFileDialog", "&Open"},
                               {QDialogButtonBox::Cancel, "QPlatformTheme", "Cancel"}};
            for (const auto& b : buttonTexts) {
                QPushButton* button = buttons->button(b.which);
                ASSERT_NE(button, nullptr) << b.english;
                const QString italian = QCoreApplication::translate(b.context, b.english);
                EXPECT_NE(italian, b.english) << "no Italian text for " << b.english;
                EXPECT_EQ(button->text(), italian) << b.english;
            }
        },
        std::nullopt);
    // Starts as the opposite of the expected result, so the check fails if the call leaves it
    // untouched.
    bool confirmed = true;
    ASSERT_TRUE(dialog.GetOpenFileName(request, &confirmed));
    EXPECT_FALSE(confirmed);
}

TEST_F(QtOpenFileDialogTest, CancelAndTooLongPathsConfirmNothing) {
    // With maxFile at 256 and one place taken by the closing NUL, 255 are left for the path. A
    // 250-character name passes that once the folder is added: a 10-character folder and a
    // separator give 261. The name alone stays within the usual 255-byte limit for file names.
    const QString tooLong = QString::fromStdString(dir / std::string(250, 'x'));
    ASSERT_GT(tooLong.size(), 255);
    for (bool cancel : {true, false}) {
        AnswerFileDialog([](QFileDialog*) {},
                         cancel ? std::nullopt : std::optional<QString>(tooLong));
        bool confirmed = true;
        ASSERT_TRUE(dialog.GetOpenFileName(request, &confirmed));
        EXPECT_FALSE(confirmed);
        // The buffer must come back unchanged, which also means that the second round starts from
        // the same request as the first.
        EXPECT_EQ(request.file, std::string(257, '\0'));
    }
}

TEST_F(QtOpenFileDialogTest, MalformedRequestIsAnErrorAndShowsNoDialog) {
    // Ten characters of storage against a maxFile of 256: the buffer is shorter than the request
    // claims, so the call has to refuse before writing to it. No answer is armed, because a dialog
    // is not expected to open.
    request.file = std::string(10, '\0');
    bool confirmed = true;
    const Status status = dialog.GetOpenFileName(request, &confirmed);
    EXPECT_EQ(status.number(), err::InvalidCall);
    EXPECT_FALSE(confirmed);
}

}  // namespace
}  // namespace fettafile
