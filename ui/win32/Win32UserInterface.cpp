#include "ui/win32/Win32UserInterface.h"

#include <utility>

#include "platform/win32/WideText.h"

namespace fettafile {

MbAnswer Win32UserInterface::MessageBox(const std::string& prompt, MbStyle style,
                                        const std::optional<std::string>& title) {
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
    repaintDue_ = true;
    if (IsWindow(window_))
        SetWindowTextW(window_, Widen(text).c_str());
}

void Win32UserInterface::Refresh() {
    if (!std::exchange(repaintDue_, false))
        return;
    if (IsWindow(window_))
        RedrawWindow(window_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
}

}  // namespace fettafile
