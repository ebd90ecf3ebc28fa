# The engine's sources, from the repository root: shared by the program's
# build and the fuzzers' build.
set(FETTAFILE_ENGINE_SOURCES
    engine/AssembleFile.cpp
    engine/Commands.cpp engine/Commands.h
    engine/Engine.h
    engine/EngineSupport.cpp engine/EngineSupport.h
    engine/PartFormat.cpp engine/PartFormat.h
    engine/SplitFile.cpp)
