/*
 * Keeps track of the one About window, turns its keys into actions and starts System Info. Open
 * holds the shared pointer, which ShowAbout sets and AboutClosed clears; it does not own the
 * window, so a window must report its closing before it is destroyed.
 */
#include "ui/AboutLogic.h"

#include <memory>
#include <string>

#include "platform/Launch.h"
#include "platform/Registry.h"
#include "ui/SysInfo.h"

namespace fettafile {
namespace {

AboutWindow*& Open() {
    static AboutWindow* open = nullptr;
    return open;
}

}  // namespace

AboutWindow* ShowAbout(const std::function<AboutWindow*()>& make) {
    if (AboutWindow* open = Open()) {
        open->BringToFront();
        return open;
    }
    // A null from make leaves no window recorded, so the next call tries again.
    Open() = make();
    return Open();
}

AboutWindow* OpenAbout() {
    return Open();
}

void AboutClosed(const AboutWindow* window) {
    // A late report from an earlier window must not clear a newer one.
    if (Open() == window)
        Open() = nullptr;
}

AboutKeyAction AboutKeyPress(std::optional<AboutControl> focus, AboutKey key, bool control) {
    if (key == AboutKey::Escape)
        return AboutKeyAction::PressOk;
    // Escape has been dealt with, so the key is Enter from here on.
    if (focus == AboutControl::cmdSysInfo)
        return AboutKeyAction::PressSysInfo;
    if (focus == AboutControl::Text1 && control)
        return AboutKeyAction::NewLine;
    return AboutKeyAction::PressOk;
}

bool StartSysInfo(UiServices& ui, const SysInfoServices& services) {
    // Declared out here so that an opened registry outlives the reference to it.
    std::unique_ptr<Registry> system;
    if (services.registry == nullptr)
        system = OpenSystemRegistry();
    Registry& registry = services.registry != nullptr ? *services.registry : *system;
    auto launch = [&services](const std::string& path) {
        return services.launch ? services.launch(path) : Launch(path);
    };
    auto exists = [&services, &ui](const std::string& path) {
        return services.exists ? services.exists(path) : ui.Exists(path);
    };
    return StartSysInfo(ui.user, registry, launch, exists);
}

bool StartSysInfo(UiServices& ui) {
    return StartSysInfo(ui, SysInfoServices{});
}

}  // namespace fettafile
