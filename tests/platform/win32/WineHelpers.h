#pragma once

#include <cstdint>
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

// Another program holding a file open without sharing it, until Release.
std::uintptr_t HoldWithoutSharing(const std::string& path);
void Release(std::uintptr_t held);
// A second name for a file.
bool MakeHardLink(const std::string& link, const std::string& target);
// A folder, whatever its length; a file under a name Windows reads as a
// device (made through \\?\, which takes any name).
bool MakeFolder(const std::string& path);
bool MakeFileNamedLikeADevice(const std::string& folder, const std::string& name);
bool RemoveNamedLikeADevice(const std::string& folder, const std::string& name);
// The letter of a drive that does not exist, or 0.
char MissingDrive();

}  // namespace fettafile::testing
