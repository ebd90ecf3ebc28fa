/*
 * Tests the logic behind the About window: that one window at most is open, what Esc and Enter
 * press depending on the focus, and what System Info does when the registry holds nothing. The
 * window tests go through Show, whose factory builds a counting fake or refuses. The logic
 * remembers the open window between calls, so a test that left one open would disturb the next.
 */
#include "ui/AboutLogic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/HiveRegistry.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "ui/SysInfo.h"

namespace fettafile {
namespace {

using testing::Box;
using testing::RecordingUiServices;
using testing::TempDir;

// --- One About window ------------------------------------------------------------

class CountingAboutWindow : public AboutWindow {
public:
    void BringToFront() override { ++broughtToFront; }
    int broughtToFront = 0;
};

class OneAboutWindowTest : public ::testing::Test {
protected:
    // The logic is handed plain pointers, so each window is reported closed while made still owns
    // it. A window closed earlier is reported again without effect, like the late report in the
    // second test.
    void TearDown() override {
        for (const auto& window : made)
            AboutClosed(window.get());
    }
    AboutWindow* Show() {
        // The factory runs only when no window is open; a second Show brings the first to the
        // front and made does not grow.
        return ShowAbout([this]() -> AboutWindow* {
            if (refuse)
                return nullptr;
            made.push_back(std::make_unique<CountingAboutWindow>());
            return made.back().get();
        });
    }
    std::vector<std::unique_ptr<CountingAboutWindow>> made;
    bool refuse = false;
};

TEST_F(OneAboutWindowTest, AskedForAgainTheOpenWindowComesToTheFront) {
    EXPECT_EQ(OpenAbout(), nullptr);
    AboutWindow* first = Show();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(first, made[0].get());
    EXPECT_EQ(made[0]->broughtToFront, 0);
    EXPECT_EQ(Show(), first);
    EXPECT_EQ(Show(), first);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->broughtToFront, 2);
    EXPECT_EQ(OpenAbout(), first);
}

TEST_F(OneAboutWindowTest, OnceClosedTheNextIsBuiltAfresh) {
    AboutWindow* first = Show();
    AboutClosed(first);
    EXPECT_EQ(OpenAbout(), nullptr);
    AboutWindow* second = Show();
    // made still holds the closed window, so the two pointers cannot be equal by reuse of the same
    // memory.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(second, made[1].get());
    EXPECT_EQ(made[0]->broughtToFront, 0);
    // A late report from the first window leaves the second open.
    AboutClosed(first);
    EXPECT_EQ(OpenAbout(), second);
}

TEST_F(OneAboutWindowTest, AWindowTheSystemRefusedIsNotKept) {
    // nullptr from the factory leaves nothing remembered, so the next Show calls it again and gets
    // the first real window.
    refuse = true;
    EXPECT_EQ(Show(), nullptr);
    EXPECT_EQ(OpenAbout(), nullptr);
    refuse = false;
    EXPECT_NE(Show(), nullptr);
    EXPECT_EQ(made.size(), 1u);
}

// --- Keys ----------------------------------------------------------------------

TEST(AboutKeys, EscAndEnterPressOkExceptWhereTheyMeanSomethingElse) {
    using C = AboutControl;
    using A = AboutKeyAction;
    // focus is empty when no control has it. control means that Ctrl is held, which in these rows
    // matters only for Enter in Text1.
    struct Case {
        std::optional<C> focus;
        AboutKey key;
        bool control;
        A action;
    } cases[] = {
        {C::Picture1, AboutKey::Enter, false, A::PressOk},
        {C::cmdOK, AboutKey::Enter, false, A::PressOk},
        {C::Text1, AboutKey::Enter, false, A::PressOk},
        {std::nullopt, AboutKey::Enter, false, A::PressOk},
        {C::cmdSysInfo, AboutKey::Enter, false, A::PressSysInfo},
        {C::cmdSysInfo, AboutKey::Enter, true, A::PressSysInfo},
        {C::Text1, AboutKey::Enter, true, A::NewLine},
        {C::Picture1, AboutKey::Enter, true, A::PressOk},  // a new line only in the text
        {C::Picture1, AboutKey::Escape, false, A::PressOk},
        {C::cmdSysInfo, AboutKey::Escape, false, A::PressOk},
        {C::Text1, AboutKey::Escape, true, A::PressOk},
        {std::nullopt, AboutKey::Escape, false, A::PressOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AboutKeyPress(c.focus, c.key, c.control), c.action)
            << (c.focus ? kAboutDesign[*c.focus].name : "window") << " "
            << (c.key == AboutKey::Enter ? "Enter" : "Esc") << (c.control ? " with Ctrl" : "");
    }
}

// --- System Info ------------------------------------------------------------------

// Over an empty registry (no hive file) the given launch is never called
// and the box shows once; with a path in the registry, the given launch
// starts it.
TEST(AboutSysInfo, UsesTheServicesGivenAndShowsTheBoxWhenNothingIsFound) {
    TempDir dir;
    RecordingUiServices ui;
    HiveRegistry empty{dir / "nessuno.reg"};
    std::vector<std::string> launched;
    SysInfoServices services;
    services.registry = &empty;
    services.launch = [&](const std::string& path) {
        launched.push_back(path);
        return Status();
    };
    // Each path counts as existing, so the failure must come from the registry having no entry and
    // not from a missing file.
    services.exists = [](const std::string&) { return true; };
    EXPECT_FALSE(StartSysInfo(ui, services));
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(
        ui.boxes,
        (std::vector<Box>{{"Informazioni sul sistema non disponibili", MbStyle::Ok, "Fettafile"}}));
}

}  // namespace
}  // namespace fettafile
