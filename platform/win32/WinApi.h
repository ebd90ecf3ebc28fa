#pragma once

// The Windows headers, for the files that call the system directly. Their
// macros that rename MessageBox and GetOpenFileName to the wide calls would
// also rename the program's own ports of those names, so they go; so do the
// message-box styles and answers, which the program's port defines with
// the same values (platform/UserInterface.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#undef MessageBox
#undef GetOpenFileName
#undef MB_OK
#undef MB_YESNO
#undef MB_ICONHAND
#undef MB_ICONQUESTION
#undef MB_ICONEXCLAMATION
#undef MB_ICONASTERISK
#undef MB_DEFBUTTON2
#undef IDOK
#undef IDYES
#undef IDNO

#include "platform/UserInterface.h"
