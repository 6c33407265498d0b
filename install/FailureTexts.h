// The failure texts of an installation, each written once, in facts.toml:
// the steps throw them (inside a cFailure), the worker thread and the
// unattended modes report them.
#pragma once

#include "Facts.h"
#include "cFailure.h"

#include <windows.h>

#include <array>
#include <string>

namespace failure
{
inline constexpr const char* Text(facts::eFailure failure)
{
    return facts::FailureFact(failure).text;
}
inline constexpr const char* kCreateFolderFailed = Text(facts::eFailure::kCreateFolderFailed);
inline constexpr const char* kWriteTargetFailed = Text(facts::eFailure::kWriteTargetFailed);
inline constexpr const char* kCreateLinkFailed = Text(facts::eFailure::kCreateLinkFailed);
inline constexpr const char* kTempAccessFailed = Text(facts::eFailure::kTempAccessFailed);
inline constexpr const char* kWriteTempFailed = Text(facts::eFailure::kWriteTempFailed);
inline constexpr const char* kDataDamaged = Text(facts::eFailure::kDataDamaged);
inline constexpr const char* kProcessNotFound = Text(facts::eFailure::kProcessNotFound);
inline constexpr const char* kElevationFailed = Text(facts::eFailure::kElevationFailed);
inline constexpr const char* kProcessFailed = Text(facts::eFailure::kProcessFailed);
inline constexpr const char* kThreadNotStarted = Text(facts::eFailure::kThreadNotStarted);
inline constexpr const char* kUnexpectedFailure = Text(facts::eFailure::kUnexpectedFailure);

// Every text, each by its place in facts.toml: the elevated copy names its
// failure by that place in its report.
inline constexpr auto kTexts = []
{
    std::array<const char*, std::size(facts::kFailures)> texts = {};
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = facts::kFailures[i].text;
    return texts;
}();

// Inside a catch handler: the failure being handled, a cFailure as it is,
// anything else as a failure that still reads as one (never an empty text).
cFailure CurrentFailure();

// The exit code of the elevated driver setup step that ended with `text`,
// so that the installation that started it can report the same text: the
// failure's own (facts.toml), 1 for a text that is none of them.
DWORD DriverStepExitCode(const std::string& text);
// The text that the driver setup step's exit code (not 0) stands for: the
// one failure with that exit code; "Installation process failed" for 1 and
// any code that is no failure's alone.
const char* DriverStepFailure(DWORD exitCode);
} // namespace failure
