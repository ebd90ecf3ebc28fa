#pragma once

#include "platform/win32/WinApi.h"

#include <shobjidl.h>

#include <cstdint>
#include <optional>

#include "ui/Form1Logic.h"

namespace fettafile::win32 {

// The work's progress on the window's taskbar button, through the shell's
// ITaskbarList3: green while it works, red while a failure is reported,
// nothing once it has ended. The shell's object is made on first use, on
// the window's thread; without one (an old system, no shell) nothing shows
// and nothing fails.
class TaskbarProgress {
public:
    TaskbarProgress() = default;
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // Uses taskbar in place of the shell's object (it is kept with AddRef);
    // null makes Show try the shell's again.
    void Use(ITaskbarList3* taskbar);

    void Show(HWND window, TaskbarState state, std::int64_t done, std::int64_t total);

private:
    // The object, made now if it was not yet; null when it cannot be.
    ITaskbarList3* Object();
    void Forget();

    ITaskbarList3* taskbar_ = nullptr;
    bool tried_ = false;
    bool comStarted_ = false;
    // What the button shows now: its state and its value in thousandths.
    std::optional<TBPFLAG> state_;
    int thousandths_ = -1;
};

}  // namespace fettafile::win32
