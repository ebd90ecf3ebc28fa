#include "ui/win32/SystemInformation.h"

#include <memory>

#include "platform/Launch.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "ui/SysInfo.h"

namespace fettafile::win32 {
namespace {

// The user-interface port of the services the window was given.
class ServicesUser : public UserInterface {
public:
    explicit ServicesUser(UiServices& ui) : ui_(ui) {}
    int MessageBox(const std::string& prompt, int style,
                   const std::optional<std::string>& title) override {
        return ui_.MessageBox(prompt, style, title);
    }
    void SetCaption(const std::string& text) override { ui_.SetCaption(text); }
    void Refresh() override { ui_.Refresh(); }

private:
    UiServices& ui_;
};

}  // namespace

bool StartSystemInformation(UiServices& ui) {
    ServicesUser user(ui);
    // Read afresh at each press of the button.
    const std::unique_ptr<Registry> registry = OpenSystemRegistry();
    return StartSysInfo(user, *registry, &Launch,
                        [&ui](const std::string& path) { return ui.Exists(path); });
}

}  // namespace fettafile::win32
