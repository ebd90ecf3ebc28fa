#pragma once

#include <string>
#include <vector>

namespace fettafile::testing {

// Runs program with args (each one argument as it stands) in folder, with
// standard input from the null device (no terminal, no console) and its
// standard output and error into the files out and err. Returns its exit
// status (128 + the signal when one ended it), -1 when it could not start
// (and then err says why, for the test's message).
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, const std::string& out, const std::string& err);

}  // namespace fettafile::testing
