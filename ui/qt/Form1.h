#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Commands.h"
#include "platform/OpenFileDialog.h"
#include "platform/UiServices.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;

namespace fettafile {

// The splitter and the joiner as the commands call them; tests may put
// recording stand-ins in their place.
struct EngineCalls {
    std::function<bool(UiServices&, const std::string&, std::int64_t)> split;
    std::function<bool(UiServices&, const std::string&)> assemble;
    // SplitFile and AssembleFile of the engine.
    static EngineCalls Real();
};

// The main window: the file-name field with its "..." button, the list of
// part sizes, the "Suddividi" and "Unisci" buttons, and the "&File" and "&?"
// menus. Its commands talk to the user through ui and the open-file dialog.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1(UiServices& ui, OpenFileDialog& dialog, EngineCalls engine = EngineCalls::Real(),
          QWidget* parent = nullptr);

    // True while a split or a join runs, from the check of the field to the
    // last box.
    bool Working() const { return working_; }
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

    void Form_Load();
    void Form_Unload(bool& Cancel);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void mnuSeleziona_Click();
    void mnuSuddividi_Click();
    void mnuUnisci_Click();
    void mnuChiudi_Click();
    void mnuAbout_Click();

    using Handler = void (Form1::*)();
    // While a command runs, the window still hands the window system's events
    // to Qt (Refresh), so a handler can be called then: true when it must not
    // run now, and it is kept to run after the command.
    bool Defer(Handler handler);
    // Ends a command: runs the handlers kept meanwhile, in their order.
    void RunDeferred();

    bool CheckForFile();
    void SelectFile();
    void Split(const std::string& successText);
    void SplitChecked(const std::string& successText);
    void Join(const std::string& successText);
    void JoinChecked(const std::string& successText);
    std::optional<std::int64_t> SelectedPartSize() const;
    // Takes a drop of local files: true when it put a path into Text1.
    bool AcceptDrop(QEvent* event);

    UiServices& ui_;
    OpenFileDialog& dialog_;
    EngineCalls engine_;
    bool working_ = false;
    std::vector<Handler> deferred_;

    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuSeleziona = nullptr;
    QAction* mnuSuddividi = nullptr;
    QAction* mnuUnisci = nullptr;
    QAction* mnuChiudi = nullptr;
    QMenu* mnuInfo = nullptr;
    QAction* mnuAbout = nullptr;
};

}  // namespace fettafile
