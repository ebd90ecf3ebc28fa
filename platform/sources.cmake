# The platform core's sources, from the repository root: shared by the
# program's build and the fuzzers' build.
set(FETTAFILE_PLATFORM_SOURCES
    platform/CaptionThrottle.cpp platform/CaptionThrottle.h
    platform/Exists.cpp platform/Exists.h
    platform/FileSlots.cpp platform/FileSlots.h
    platform/FileSystem.cpp platform/FileSystem.h
    platform/Launch.cpp platform/Launch.h
    platform/OpenFileDialog.cpp platform/OpenFileDialog.h
    platform/Paths.cpp platform/Paths.h
    platform/Registry.cpp platform/Registry.h
    platform/Sha256.h platform/posix/Sha256.cpp
    platform/Status.cpp platform/Status.h
    platform/Text.cpp platform/Text.h
    platform/UiServices.h
    platform/UserInterface.h)
