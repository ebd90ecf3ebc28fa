#include "ui/win32/Win32UserInterface.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/win32/WideText.h"

namespace fettafile {

Win32UserInterface::Win32UserInterface()
    : throttle_([this](const std::string& text) { ShowCaption(text); }) {}

Win32UserInterface::~Win32UserInterface() {
    DisarmFlush();
}

MbAnswer Win32UserInterface::MessageBox(const std::string& prompt, MbStyle style,
                                        const std::optional<std::string>& title) {
    FlushCaption();
    // Modal to the window the user is working in: the About window when
    // "System Info" asks, the main window otherwise.
    HWND owner = GetActiveWindow();
    if (owner == nullptr || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
        owner = IsWindow(window_) ? window_ : nullptr;
    const std::wstring text = Widen(prompt);
    const std::wstring caption = Widen(title.value_or(kAppTitle));
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), static_cast<UINT>(style));
    // A box that could not be shown answers like the system's close button
    // would: OK, or No to a question.
    if (answer == 0)
        return MbButtons(style) == MbStyle::YesNo ? MbAnswer::No : MbAnswer::Ok;
    return static_cast<MbAnswer>(answer);
}

void Win32UserInterface::SetWindow(HWND window) {
    DisarmFlush();
    window_ = window;
}

void Win32UserInterface::SetCaption(const std::string& text) {
    if (!throttle_.Offer(text))
        ArmFlush();
}

void Win32UserInterface::Refresh() {
    if (!std::exchange(repaintDue_, false))
        return;
    if (IsWindow(window_))
        RedrawWindow(window_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
}

void Win32UserInterface::FlushCaption() {
    DisarmFlush();
    if (throttle_.Flush())
        Refresh();
}

// The timer's identifier is this object's address: the callback finds it
// there. The timer goes with the object, or with the window.
void Win32UserInterface::ArmFlush() {
    if (flushTimer_ != nullptr || !IsWindow(window_))
        return;
    const auto interval = std::chrono::ceil<std::chrono::milliseconds>(throttle_.UntilDue());
    const UINT elapse = std::max<UINT>(USER_TIMER_MINIMUM,
                                       static_cast<UINT>(std::max<long long>(0, interval.count())));
    if (SetTimer(window_, reinterpret_cast<UINT_PTR>(this), elapse, &FlushLater) != 0)
        flushTimer_ = window_;
}

void Win32UserInterface::DisarmFlush() {
    if (flushTimer_ == nullptr)
        return;
    if (IsWindow(flushTimer_))
        KillTimer(flushTimer_, reinterpret_cast<UINT_PTR>(this));
    flushTimer_ = nullptr;
}

void CALLBACK Win32UserInterface::FlushLater(HWND, UINT, UINT_PTR id, DWORD) {
    auto* ui = reinterpret_cast<Win32UserInterface*>(id);
    ui->DisarmFlush();
    if (ui->throttle_.ShowPending())
        ui->Refresh();
}

void Win32UserInterface::ShowCaption(const std::string& text) {
    repaintDue_ = true;
    if (IsWindow(window_))
        SetWindowTextW(window_, Widen(text).c_str());
}

}  // namespace fettafile
