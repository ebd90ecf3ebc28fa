# The engine's sources, from the repository root: shared by the program's
# build and the fuzzers' build.
set(FETTAFILE_ENGINE_SOURCES
    engine/AssembleFile.cpp
    engine/Engine.h
    engine/HashFile.cpp engine/HashFile.h
    engine/HashLanes.cpp engine/HashLanes.h
    engine/Outcome.cpp engine/Outcome.h
    engine/PartFormat.cpp engine/PartFormat.h
    engine/RoomCheck.cpp engine/RoomCheck.h
    engine/SplitFile.cpp
    engine/VerifySet.cpp engine/VerifySet.h)
