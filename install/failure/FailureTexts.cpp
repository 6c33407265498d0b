#include "FailureTexts.h"

#include <array>

namespace failure
{
namespace
{
// A failure's row: its text and exit code as facts.toml gives them, and the
// key of its words.
constexpr sFailureFacts Row(eFailure id, eWords words)
{
    const facts::sFailureFact& fact = facts::FailureFact(id);
    return {id, fact.text, static_cast<DWORD>(fact.exitCode), words};
}

// One row for each failure, in the order of eFailure (checked below). The
// table and its size are one object, so that no lookup reads past its end.
constexpr std::array<sFailureFacts, static_cast<size_t>(eFailure::kCount)> kFailures = {{
    Row(eFailure::kCreateFolderFailed, eWords::kByCause),
    Row(eFailure::kWriteTargetFailed, eWords::kByCause),
    Row(eFailure::kCreateLinkFailed, eWords::kByCause),
    Row(eFailure::kTempAccessFailed, eWords::kDriverStepByCause),
    Row(eFailure::kWriteTempFailed, eWords::kDriverStepByCause),
    Row(eFailure::kDataDamaged, eWords::kDamaged),
    Row(eFailure::kProcessNotFound, eWords::kCopyNotStarted),
    Row(eFailure::kElevationFailed, eWords::kByCause),
    Row(eFailure::kProcessFailed, eWords::kByCause),
    Row(eFailure::kThreadNotStarted, eWords::kNoResources),
    Row(eFailure::kUnexpectedFailure, eWords::kUnexpected),
}};

constexpr bool IsInOrder()
{
    for (size_t i = 0; i < kFailures.size(); ++i)
        if (static_cast<size_t>(kFailures[i].id) != i)
            return false;
    return true;
}
static_assert(IsInOrder(), "each failure's row is at its index");
} // namespace

const sFailureFacts& FactsOf(eFailure id)
{
    const auto index = static_cast<size_t>(id);
    return kFailures[index < kFailures.size() ? index : static_cast<size_t>(eFailure::kUnexpectedFailure)];
}

cFailure CurrentFailure()
{
    try
    {
        throw;
    }
    catch (const cFailure& failure)
    {
        return failure;
    }
    catch (...)
    {
        // A library's exception (its message is no text of ours), the
        // allocator's, anything thrown.
        return cFailure(eFailure::kUnexpectedFailure);
    }
}

eFailure DriverStepFailure(DWORD exitCode)
{
    // The one failure whose own exit code this is; -installglobal's code for
    // every failure names none of them.
    eFailure found = eFailure::kProcessFailed;
    int matches = 0;
    for (const sFailureFacts& row : kFailures)
        if (exitCode != facts::kExitFailure && exitCode == row.driverStepExitCode && ++matches == 1)
            found = row.id;
    return matches == 1 ? found : eFailure::kProcessFailed;
}
} // namespace failure
