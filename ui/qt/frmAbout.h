#pragma once

#include <QEventLoopLocker>
#include <QWidget>
#include <string>

#include "platform/Registry.h"
#include "platform/Status.h"
#include "platform/Version.h"
#include "ui/AboutLogic.h"
#include "ui/AboutTexts.h"
#include "ui/SysInfo.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fettafile {

class UiServices;

// The About window: the program's name and version, its author and the
// community it was made for, a greeting text, "OK" and "&System Info...".
// A window of its own (no owner, not modal) that is deleted when it closes.
// While it is open the program keeps running, also after the main window
// has closed.
class frmAbout : public QWidget, private AboutWindow {
    Q_OBJECT
public:
    explicit frmAbout(UiServices& ui, SysInfoServices services = {});
    ~frmAbout() override;

    // Closes the window; it is deleted then.
    void cmdOK_Click();
    void cmdSysInfo_Click();

    // StartSysInfo and GetKeyValue of ui/SysInfo.h over this window's
    // services; the focus comes back here after the box.
    void StartSysInfo();
    bool GetKeyValue(HKEY KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                     std::string& KeyVal);

    QGroupBox* Frame2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Picture1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QPlainTextEdit* Text1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend void ShowAboutWindow(UiServices& ui, SysInfoServices services);
    friend frmAbout* CurrentAboutWindow();

    void CreateControls();
    // Enter and Esc with the focus on focus: true when they did something.
    bool PressKey(QObject* focus, QKeyEvent* key);
    // AboutWindow
    void BringToFront() override;

    UiServices& ui_;
    SysInfoServices services_;
    // Keeps the event loop from ending while the window is open: the
    // program ends when its last window has closed, this one included.
    QEventLoopLocker keepRunning_;
};

// Shows the About window without an owner and without making it modal; when
// it is open already, brings that window to the front instead.
void ShowAboutWindow(UiServices& ui);
// The same, with the system services the window's "System Info" uses.
void ShowAboutWindow(UiServices& ui, SysInfoServices services);
// The About window open now, or null.
frmAbout* CurrentAboutWindow();

}  // namespace fettafile
