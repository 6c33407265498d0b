// The failures of an installation, each defined once, in one table: its text
// and its exit code (written once, in facts.toml), its index in the elevated
// copy's report (its value) and the key of the words that a person is told.
// The steps throw them (inside a cFailure), the worker thread and the
// unattended modes report them.
#pragma once

#include "cFailure.h"

#include <windows.h>

namespace failure
{
// The words that a failure has whatever its cause (FailureWords.cpp), or
// none: then its cause decides them.
enum class eWords
{
    kByCause,
    kDriverStepByCause, // the driver setup step's, after the program was installed
    kDamaged,           // the installer's own data
    kCopyNotStarted,    // the installer could not start itself elevated
    kNoResources,       // the installation's thread could not start
    kUnexpected,        // nothing is known of the cause
};

struct sFailureFacts
{
    eFailure id;
    const char* text;
    // The exit code of the driver setup step (-installdriver) that ended with
    // it, so that the installation that started the step reports the same
    // failure; -installglobal ends with 1 for every failure.
    DWORD driverStepExitCode;
    eWords words;
};

// The row of `id`.
const sFailureFacts& FactsOf(eFailure id);
inline const char* TextOf(eFailure id)
{
    return FactsOf(id).text;
}

// Inside a catch handler: the failure being handled, a cFailure as it is,
// anything else as the unexpected failure.
cFailure CurrentFailure();

// The failure that the driver setup step's exit code (not 0) stands for;
// "Installation process failed" for one that is none of the step's own.
eFailure DriverStepFailure(DWORD exitCode);
} // namespace failure
