// Holds the installer's own file from the program's start (see
// HoldRunningFile): right after the DLL search is restricted, before wx or
// anything else runs.
#include "install/elevation/ElevatedCopy.h"

namespace
{
__attribute__((constructor(102))) void HoldTheRunningFile()
{
    HoldRunningFile();
}
} // namespace
