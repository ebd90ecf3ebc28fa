#include "ui/win32/TaskbarProgress.h"

#include <algorithm>
#include <utility>

namespace fettafile::win32 {

TaskbarProgress::~TaskbarProgress() {
    Forget();
    if (comStarted_)
        CoUninitialize();
}

void TaskbarProgress::Forget() {
    if (taskbar_ != nullptr)
        taskbar_->Release();
    taskbar_ = nullptr;
    state_.reset();
    thousandths_ = -1;
}

void TaskbarProgress::Use(ITaskbarList3* taskbar) {
    Forget();
    if (taskbar != nullptr)
        taskbar->AddRef();
    taskbar_ = taskbar;
    tried_ = taskbar != nullptr;
}

ITaskbarList3* TaskbarProgress::Object() {
    if (std::exchange(tried_, true))
        return taskbar_;
    // The window's thread is a single-threaded apartment, as the shell's
    // dialogs want it; a thread already in the other kind keeps it.
    if (!comStarted_)
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&taskbar))))
        return nullptr;
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return nullptr;
    }
    taskbar_ = taskbar;
    return taskbar_;
}

void TaskbarProgress::Show(HWND window, TaskbarState state, std::int64_t done, std::int64_t total) {
    if (window == nullptr)
        return;
    ITaskbarList3* taskbar = Object();
    if (taskbar == nullptr)
        return;
    TBPFLAG flag = TBPF_NOPROGRESS;
    if (state == TaskbarState::Normal)
        flag = TBPF_NORMAL;
    else if (state == TaskbarState::Error)
        flag = TBPF_ERROR;
    if (state_ != flag) {
        // A button that fails to take it keeps no record of it: the next
        // call tries again.
        state_ =
            SUCCEEDED(taskbar->SetProgressState(window, flag)) ? std::optional(flag) : std::nullopt;
        if (flag == TBPF_NOPROGRESS)
            thousandths_ = -1;
    }
    if (flag != TBPF_NORMAL)
        return;
    // The button cannot show a change of less than a thousandth.
    const std::int64_t whole = std::max<std::int64_t>(total, 1);
    const int thousandths =
        static_cast<int>(static_cast<double>(std::clamp<std::int64_t>(done, 0, whole)) * 1000.0 /
                         static_cast<double>(whole));
    if (thousandths == thousandths_)
        return;
    if (SUCCEEDED(taskbar->SetProgressValue(window, static_cast<ULONGLONG>(thousandths), 1000)))
        thousandths_ = thousandths;
}

}  // namespace fettafile::win32
