#pragma once

// The Windows headers, for the files that call the system directly. Their
// macros that rename MessageBox and GetOpenFileName to the wide calls would
// also rename the program's own ports of those names, so they go.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#undef MessageBox
#undef GetOpenFileName

#include "platform/UserInterface.h"
