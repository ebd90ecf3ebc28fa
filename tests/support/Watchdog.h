#pragma once

#include <functional>
#include <string>

namespace fettafile::testing {

// Runs work on a thread of its own and gives it two seconds. Work still
// running then is taken to be stuck opening or reading the named pipe at
// pipe: the pipe's other end is opened and closed until work returns, so
// that a fault fails the test instead of hanging it. True when work finished
// in time.
bool FinishesPromptly(const std::string& pipe, const std::function<void()>& work);

}  // namespace fettafile::testing
