#include "ui/win32/Win32UserInterface.h"

#include "platform/win32/WideText.h"

namespace fettafile {

Win32UserInterface::Win32UserInterface()
    : throttle_([this](const std::string& text) { ShowCaption(text); }) {}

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

void Win32UserInterface::SetCaption(const std::string& text) {
    throttle_.Offer(text);
}

void Win32UserInterface::Refresh() {
    if (repaintDue_) {
        repaintDue_ = false;
        if (IsWindow(window_))
            RedrawWindow(window_, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
    }
    const auto now = std::chrono::steady_clock::now();
    if (lastHandOver_ && now - *lastHandOver_ < messageInterval_)
        return;
    lastHandOver_ = now;
    DispatchNonInputMessages();
}

bool Win32UserInterface::DispatchNonInputMessages() {
    MSG msg;
    // Sent messages are handed on by PeekMessage itself; paint, timer and
    // posted messages come out here. Mouse and keyboard input do not.
    constexpr UINT kNonInput = PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | kNonInput)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void Win32UserInterface::FlushCaption() {
    if (throttle_.Flush())
        Refresh();
}

void Win32UserInterface::ShowCaption(const std::string& text) {
    repaintDue_ = true;
    if (IsWindow(window_))
        SetWindowTextW(window_, Widen(text).c_str());
}

}  // namespace fettafile
