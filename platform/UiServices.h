#pragma once

#include "platform/FileServices.h"
#include "platform/UserInterface.h"

namespace fettafile {

// What the commands and the windows take from the platform, in one place:
// the user-interface port (`user`: message boxes, the caption) beside the
// engine's files and path questions.
class UiServices : public FileServices {
public:
    UiServices(UserInterface& user, FileSlots& files) : FileServices(files), user(user) {}

    UserInterface& user;
};

}  // namespace fettafile
