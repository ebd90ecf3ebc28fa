#include "ui/win32/SystemInformation.h"

#include <memory>

#include "platform/Launch.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "ui/SysInfo.h"

namespace fettafile::win32 {

bool StartSystemInformation(UiServices& ui) {
    // Read afresh at each press of the button.
    const std::unique_ptr<Registry> registry = OpenSystemRegistry();
    return StartSysInfo(ui.user, *registry, &Launch,
                        [&ui](const std::string& path) { return ui.Exists(path); });
}

}  // namespace fettafile::win32
