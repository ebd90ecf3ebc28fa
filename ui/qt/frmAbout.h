#pragma once

#include <QEventLoopLocker>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/Registry.h"
#include "platform/Status.h"
#include "platform/Version.h"
#include "ui/AboutTexts.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fettafile {

class UiServices;

inline constexpr char kSysInfoUnavailable[] = "Informazioni sul sistema non disponibili";

// Where the system-information program is looked up, in this order: a full
// path, then a folder that must hold kSysInfoFile.
inline constexpr char kSysInfoPathKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr char kSysInfoPathValue[] = "PATH";
inline constexpr char kSysInfoFolderKey[] = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr char kSysInfoFolderValue[] = "MSINFO";
// Appended to the folder; the separator is this system's.
inline constexpr char kSysInfoFile[] = "/MSINFO32.EXE";

// What StartSysInfo takes from the system; tests put their own in place.
struct SysInfoServices {
    // The registry to read; null reads the installed hive afresh at each
    // press of the button.
    Registry* registry = nullptr;
    // Starts a program without waiting; empty: Launch.
    std::function<Status(const std::string&)> launch;
    // The existence lookup; empty: UiServices::Exists.
    std::function<bool(const std::string&)> exists;
};

// What the general formatting makes of a text: "&h" followed by 1 to 16
// hexadecimal digits becomes the number's decimal digits ("&h000102" gives
// "258"); any other text stays as it is.
std::string FormatGeneral(const std::string& text);

// The About window: the program's name and version, its author and the
// community it was made for, a greeting text, "OK" and "&System Info...".
// A window of its own (no owner, not modal) that is deleted when it closes.
// While it is open the program keeps running, also after the main window
// has closed.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(UiServices& ui, SysInfoServices services = {});
    ~frmAbout() override;

    // Closes the window; it is deleted then.
    void cmdOK_Click();
    void cmdSysInfo_Click();

    // Finds the system-information program through the registry and starts
    // it, or shows kSysInfoUnavailable once; nothing escapes from it.
    void StartSysInfo();
    // Reads one registry value as text into KeyVal: REG_SZ as it stands;
    // REG_DWORD as "&h", what KeyVal held (StartSysInfo passes it empty) and
    // the number's hexadecimal digits, through FormatGeneral; other types
    // leave KeyVal alone. False (KeyVal empty) when the key or the value
    // cannot be read, a value over 1024 bytes included; a value of zero bytes
    // throws, after the key is closed.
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

private:
    void CreateControls();
    Registry& ActiveRegistry();
    bool LaunchProgram(const std::string& path);

    UiServices& ui_;
    SysInfoServices services_;
    std::unique_ptr<HiveRegistry> systemHive_;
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
