// The system's own message boxes and open-file dialog, as the program asks
// for them, answered from another thread the way a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"
#include "tests/support/TempDir.h"
#include "tests/ui/win32/WindowTestSupport.h"
#include "ui/Modulo1.h"
#include "ui/win32/Win32OpenFileDialog.h"
#include "ui/win32/Win32UserInterface.h"

namespace fettafile::testing {
namespace {

// Each style the program uses, as the system draws it: its buttons, its
// icon, its default button, its title (the program's when omitted).
TEST(Win32MessageBoxTest, DrawsTheStylesAsTheProgramAsks) {
    struct Case {
        const char* name;
        MbStyle style;
        std::optional<std::string> title;
        int press;  // the system's button
        MbAnswer answer;
        bool yesNo;
        bool icon;
        int defaultButton;  // the system's button
    };
    const Case cases[] = {
        {"outcome", MbStyle::Ok, std::nullopt, IDOK, MbAnswer::Ok, false, false, IDOK},
        {"refusal", MbStyle::IconExclamation, "Errore!", IDOK, MbAnswer::Ok, false, true, IDOK},
        {"close question, No", MbStyle::YesNo, std::nullopt, IDNO, MbAnswer::No, true, false,
         IDYES},
        {"engine question, Yes", MbStyle::YesNo | MbStyle::IconQuestion, std::nullopt, IDYES,
         MbAnswer::Yes, true, true, IDYES},
        {"No as default", MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2,
         std::nullopt, IDNO, MbAnswer::No, true, true, IDNO},
    };
    Win32UserInterface user;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxAnswerer answerer({c.press});
        const std::string prompt = "Il file 'C:\\dati\\perché ✓.zip' non è stato trovato!";
        EXPECT_EQ(user.MessageBox(prompt, c.style, c.title), c.answer);
        const std::vector<SeenBox> seen = answerer.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(Narrow(seen[0].title), c.title.value_or("Fettafile"));
        EXPECT_EQ(Narrow(seen[0].text), prompt);
        EXPECT_EQ(seen[0].yes, c.yesNo);
        EXPECT_EQ(seen[0].no, c.yesNo);
        EXPECT_EQ(seen[0].ok, !c.yesNo);
        EXPECT_EQ(seen[0].icon, c.icon);
        EXPECT_EQ(seen[0].defaultButton, c.defaultButton);
    }
}

// A split's or a join's captions come thinned already (WorkRelay): each
// one is on the window at once, and the last one is there when a box shows.
TEST(Win32CaptionTest, EachCaptionIsOnTheWindowAtOnce) {
    HWND window = CreateWindowExW(0, L"STATIC", L"Fettafile", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    Win32UserInterface user;
    user.SetWindow(window);
    for (int i = 0; i < 100; ++i) {
        const std::string caption = "Splitta file : " + std::to_string(i) + " (è)";
        user.SetCaption(caption);
        user.Refresh();
        EXPECT_EQ(TextOf(window), caption);
    }
    user.SetCaption("Terminato");
    std::string captionAtBox;
    BoxAnswerer answerer([&](HWND box, const SeenBox&) {
        captionAtBox = TextOf(window);
        PressButton(box, IDOK);
    });
    user.MessageBox("Fatto", MbStyle::Ok);
    EXPECT_EQ(captionAtBox, "Terminato");
    DestroyWindow(window);
}

// The file edit and the type list of the system's open-file dialog.
constexpr int kFileNameEdit = 0x047C;  // cmb13, the name field
constexpr int kTypeList = 0x0470;      // cmb1

struct DialogSeen {
    std::string title;
    std::vector<std::string> types;
    int selectedType = -1;
};

// Answers the dialog by typing name into its name field and confirming it,
// or by cancelling when name is empty.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::wstring name)
        : answerer_([this, name](HWND dialog, const SeenBox& box) {
              seen.title = Narrow(box.title);
              HWND types = GetDlgItem(dialog, kTypeList);
              const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
              for (LRESULT i = 0; i < count; ++i) {
                  wchar_t text[128] = {};
                  SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(text));
                  seen.types.push_back(Narrow(text));
              }
              seen.selectedType = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
              if (name.empty()) {
                  PressButton(dialog, IDCANCEL);
                  return;
              }
              HWND field = GetDlgItem(dialog, kFileNameEdit);
              HWND edit = FindWindowExW(field, nullptr, L"Edit", nullptr);
              SendMessageW(edit != nullptr ? edit : field, WM_SETTEXT, 0,
                           reinterpret_cast<LPARAM>(name.c_str()));
              PressButton(dialog, IDOK);
          }) {}
    DialogSeen seen;

private:
    BoxAnswerer answerer_;
};

class Win32OpenFileDialogTest : public ::testing::Test {
protected:
    std::string Browse(const std::wstring& answer, DialogSeen* seen = nullptr) {
        DialogAnswerer answerer(answer);
        const std::string path = BrowseForFile(
            services, dialog, "File da suddividere *.*|*.*|File da ricomporre *.000|*.000|",
            "Seleziona un file", "", nullptr);
        if (seen != nullptr)
            *seen = answerer.seen;
        return path;
    }
    std::wstring WindowsPath(const std::string& path) {
        std::wstring wide = Widen(path);
        for (wchar_t& c : wide)
            if (c == L'/')
                c = L'\\';
        return wide;
    }

    TempDir dir;
    Win32UserInterface user;
    FileSlots files;
    UiServices services{user, files};
    Win32OpenFileDialog dialog;
};

TEST_F(Win32OpenFileDialogTest, ShowsTheTitleAndTheFilterEntriesWithTheFirstChosen) {
    DialogSeen seen;
    Browse(L"", &seen);
    EXPECT_EQ(seen.title, "Seleziona un file");
    EXPECT_EQ(seen.types,
              (std::vector<std::string>{"File da suddividere *.*", "File da ricomporre *.000"}));
    EXPECT_EQ(seen.selectedType, 0);
}

TEST_F(Win32OpenFileDialogTest, HandsBackTheChosenPathOrNothingOnCancel) {
    const std::string file = dir / "foto.zip";
    WriteFile(file, "0123");
    EXPECT_EQ(Browse(L""), "");
    const std::string chosen = Browse(WindowsPath(file));
    EXPECT_EQ(Narrow(WindowsPath(chosen)), Narrow(WindowsPath(file)));
}

// Flags 0: a typed name of a file that does not exist comes back too, and
// a name with letters of no single-byte code page comes back whole.
TEST_F(Win32OpenFileDialogTest, TypedNamesComeBackAsTheyAre) {
    const std::string missing = dir / "manca.zip";
    EXPECT_EQ(Narrow(WindowsPath(Browse(WindowsPath(missing)))), Narrow(WindowsPath(missing)));
    const std::string wide = dir / "Übung ✓ файл 漢字.bin";
    WriteFile(wide, "0123");
    EXPECT_EQ(Narrow(WindowsPath(Browse(WindowsPath(wide)))), Narrow(WindowsPath(wide)));
}

// The buffer holds a path of 255 characters and its NUL. (A longer one
// fails the system's dialog; Wine's own dialog cannot be given one.)
TEST_F(Win32OpenFileDialogTest, APathOf255CharactersFits) {
    const std::wstring folder = WindowsPath(dir.path()) + L"\\";
    const std::wstring fits = folder + std::wstring(255 - folder.size(), L'a');
    EXPECT_EQ(Widen(Browse(fits)), fits);
}

}  // namespace
}  // namespace fettafile::testing
