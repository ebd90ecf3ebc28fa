# The platform core's sources, from the repository root: shared by the
# program's build and the fuzzers' build. The portable part first (standard
# C++ only, no system header), then the POSIX adapters.
set(FETTAFILE_PLATFORM_SOURCES
    platform/CaptionThrottle.cpp platform/CaptionThrottle.h
    platform/Exists.cpp platform/Exists.h
    platform/FileSlots.cpp platform/FileSlots.h
    platform/FileSystem.h
    platform/Launch.h
    platform/OpenFileDialog.cpp platform/OpenFileDialog.h
    platform/Paths.cpp platform/Paths.h
    platform/Registry.cpp platform/Registry.h
    platform/Sha256.h
    platform/Status.cpp platform/Status.h
    platform/Text.cpp platform/Text.h
    platform/UiServices.h
    platform/UserInterface.h
    platform/posix/ErrnoTable.cpp platform/posix/ErrnoTable.h
    platform/posix/PosixCalls.cpp platform/posix/PosixCalls.h
    platform/posix/PosixFileSystem.cpp platform/posix/PosixFileSystem.h
    platform/posix/PosixLaunch.cpp
    platform/posix/PosixReplacement.cpp
    platform/posix/Sha256.cpp
    platform/posix/PosixText.cpp)
