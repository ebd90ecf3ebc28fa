#pragma once

// The executable's resources, shared by the resource script and the code.
// The program's icon comes first: Windows shows the first icon of a file.
#define IDI_FETTAFILE 1
// The part file's icon, second in the file (index 1) for the registry.
#define IDI_PART 2
// The community's logo in the About window.
#define IDB_ABOUTLOGO 100
