// Where the meadow finds its two data files (rockgrass.bmp and grass.tga),
// which it reads by name from the working directory: the working directory
// first, as the program expects; then beside the executable; then the
// installed data directory (share/kalvox/meadow beside the executable's bin/,
// and the one the build was configured to install into).
// Depends on: runtime (file test), libc (the executable's path, chdir).
#pragma once

#include <string>
#include <vector>

namespace meadow {

// The data files the scene reads, by name.
extern const char* const DATA_FILES[2];

// The first of `dirs` holding both data files ("" when none does).
std::string FINDDATADIR(const std::vector<std::string>& dirs);

// The directories looked in, in order: ".", the executable's directory,
// its ../share/kalvox/meadow and the configured install directory (those
// that are known, without repeats).
std::vector<std::string> DATADIRS();

// Makes the first directory of DATADIRS() that holds both files the working
// directory.  True when one was found; otherwise one line on standard error
// says where it looked, the working directory stays, and the ground and the
// grass are drawn without their pictures.
bool USEDATADIR();

}  // namespace meadow
