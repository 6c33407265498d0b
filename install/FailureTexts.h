// The failure texts of an installation, each defined once: the steps throw
// them (inside a cFailure), the worker thread and the unattended modes report
// them.
#pragma once

#include "cFailure.h"

#include <windows.h>

#include <array>
#include <string>

namespace failure
{
inline const char* const kCreateFolderFailed = "Unable to create target folder";
inline const char* const kWriteTargetFailed = "Unable to write to target folder";
inline const char* const kCreateLinkFailed = "Unable to create link";
inline const char* const kTempAccessFailed = "Unable to access temp directory";
inline const char* const kWriteTempFailed = "Unable to write to temp directory";
inline const char* const kDataDamaged = "Installation data is damaged";
inline const char* const kProcessNotFound = "Unable to find installation process";
inline const char* const kElevationFailed = "Unable to switch to admin rights";
inline const char* const kProcessFailed = "Installation process failed";
inline const char* const kThreadNotStarted = "Unable to start installation";
inline const char* const kUnexpectedFailure = "Installation failed unexpectedly";

// Every text, each by its place here: the elevated copy names its failure by
// that place in its report. New ones only at the end.
inline const std::array kTexts = {kCreateFolderFailed, kWriteTargetFailed, kCreateLinkFailed,
                                  kTempAccessFailed,   kWriteTempFailed,   kDataDamaged,
                                  kProcessNotFound,    kElevationFailed,   kProcessFailed,
                                  kThreadNotStarted,   kUnexpectedFailure};

// Inside a catch handler: the failure being handled, a cFailure as it is,
// anything else as a failure that still reads as one (never an empty text).
cFailure CurrentFailure();

// The exit code of the elevated driver setup step that ended with `text`,
// so that the installation that started it can report the same text: one
// for each failure of that step, 1 for any other.
DWORD DriverStepExitCode(const std::string& text);
// The text that the driver setup step's exit code (not 0) stands for;
// "Installation process failed" for 1 and any code that is none of ours.
const char* DriverStepFailure(DWORD exitCode);
} // namespace failure
