#pragma once

#include <string>
#include <vector>

namespace fettafile::testing {

// What the Windows tests ask of the system besides the code under test, with
// Windows' own headers kept out of the tests that include the program's
// registry names.

// Runs C:\windows\system32\reg.exe with args and waits; its exit code.
int Reg(const std::vector<std::string>& args);
// How many programs of that file name (case ignored) this process started
// and that still run.
int ChildrenNamed(const std::string& exeName);
// Waits up to milliseconds for such a child; true when one runs.
bool WaitForChild(const std::string& exeName, int milliseconds);
// Ends this process's children of that name, by their ids.
void EndChildren(const std::string& exeName);
// True when path names a file or folder.
bool PathExists(const std::string& path);

}  // namespace fettafile::testing
