# The platform core's sources, from the repository root: shared by the
# program's build and the fuzzers' build. The portable part first (standard
# C++ only, no system header), then the adapters of the system built for:
# POSIX, or Windows.
set(FETTAFILE_PLATFORM_SOURCES
    platform/BoxStyle.h
    platform/Console.h
    platform/DiskWaiter.cpp platform/DiskWaiter.h
    platform/Exists.cpp platform/Exists.h
    platform/FileServices.h
    platform/FileSlots.cpp platform/FileSlots.h
    platform/FileSystem.h
    platform/Launch.h
    platform/OpenFileDialog.cpp platform/OpenFileDialog.h
    platform/Paths.cpp platform/Paths.h
    platform/ProgressSink.h
    platform/Registry.h
    platform/Sha256.cpp platform/Sha256.h
    platform/Sha256Pair.cpp platform/Sha256Pair.h
    platform/Status.cpp platform/Status.h
    platform/Text.cpp platform/Text.h
    platform/UiServices.h
    platform/UserInterface.h)
if(WIN32)
    list(APPEND FETTAFILE_PLATFORM_SOURCES
        platform/win32/RegistryCalls.cpp platform/win32/RegistryCalls.h
        platform/win32/WideText.cpp platform/win32/WideText.h
        platform/win32/WinApi.h
        platform/win32/Win32Console.cpp
        platform/win32/Win32Errors.cpp platform/win32/Win32Errors.h
        platform/win32/Win32FileSystem.cpp platform/win32/Win32FileSystem.h
        platform/win32/Win32Launch.cpp
        platform/win32/Win32Registry.cpp platform/win32/Win32Registry.h
        platform/win32/Win32Sha256.cpp)
else()
    list(APPEND FETTAFILE_PLATFORM_SOURCES
        platform/posix/ErrnoTable.cpp platform/posix/ErrnoTable.h
        platform/posix/HiveRegistry.cpp platform/posix/HiveRegistry.h
        platform/posix/PosixCalls.cpp platform/posix/PosixCalls.h
        platform/posix/PosixConsole.cpp
        platform/posix/PosixFileSystem.cpp platform/posix/PosixFileSystem.h
        platform/posix/PosixLaunch.cpp
        platform/posix/PosixReplacement.cpp
        platform/posix/PosixSystemRegistry.cpp
        platform/posix/PosixSha256.cpp)
endif()
