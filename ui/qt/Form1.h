#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>

#include "platform/OpenFileDialog.h"
#include "platform/UiServices.h"
#include "ui/Form1Logic.h"
#include "ui/qt/LauncherProgress.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;

namespace fettafile {

// The main window: the file-name field with its "..." button, the list of
// part sizes, the "Suddividi" and "Unisci" buttons, and the "&File" and "&?"
// menus. It builds the controls and hands their events to Form1Logic, which
// decides; its commands talk to the user through ui and the open-file dialog.
class Form1 : public QMainWindow, private Form1Window {
    Q_OBJECT
public:
    Form1(UiServices& ui, OpenFileDialog& dialog, EngineCalls engine = EngineCalls::Real(),
          QWidget* parent = nullptr);

    // True while a split or a join runs.
    bool Working() const { return logic_.Working(); }
    // Puts a path into Text1, as the program does with the file named on its
    // command line.
    void SetFileName(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    // Hands an event to the logic.
    void Run(void (Form1Logic::*handler)());

    // Form1Window
    std::string FileName() override;
    void SetFileName(const std::string& text) override;
    void AddSizeEntry(const std::string& text, int kilobytes) override;
    void SelectSizeEntry(int index) override;
    std::string SizeText() override;
    WindowHandle Handle() override;
    void ShowAbout() override;
    void Close() override;
    void Post(std::function<void()> task) override;
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> task) override;
    void SetWorking(bool working) override;
    void ShowProgress(TaskbarState state, std::int64_t done, std::int64_t total) override;

    // Hands a drag or a drop of local files to the logic: true when it takes
    // them (a drop then puts its path into Text1).
    bool AcceptDrop(QEvent* event);

    UiServices& ui_;
    LauncherProgress progress_;
    // Where the focus was when the work started.
    QPointer<QWidget> focusBeforeWork_;
    Form1Logic logic_;

    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

    // The menus of the menu bar; their entries are found by their names.
    QMenu* mnuFile = nullptr;
    QMenu* mnuInfo = nullptr;
};

}  // namespace fettafile
