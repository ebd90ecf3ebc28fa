#pragma once

namespace fettafile {

class UiServices;

namespace win32 {

// "&System Info..." of the About window: StartSysInfo (ui/SysInfo.h) over
// the system's registry, Launch and the existence lookup of ui. Its own file
// keeps the registry's names away from the Windows headers' macros of the
// same names. True when the program was started.
bool StartSystemInformation(UiServices& ui);

}  // namespace win32
}  // namespace fettafile
