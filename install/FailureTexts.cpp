#include "FailureTexts.h"

#include <array>

namespace failure
{
namespace
{
// One row for each failure, in the order of eFailure (checked below). The
// table and its size are one object, so that no lookup reads past its end.
constexpr std::array<sFailureFacts, static_cast<size_t>(eFailure::kCount)> kFailures = {{
    {eFailure::kCreateFolderFailed, "Unable to create target folder", 1, eWords::kByCause},
    {eFailure::kWriteTargetFailed, "Unable to write to target folder", 1, eWords::kByCause},
    {eFailure::kCreateLinkFailed, "Unable to create link", 1, eWords::kByCause},
    {eFailure::kTempAccessFailed, "Unable to access temp directory", 2, eWords::kDriverStepByCause},
    {eFailure::kWriteTempFailed, "Unable to write to temp directory", 3, eWords::kDriverStepByCause},
    {eFailure::kDataDamaged, "Installation data is damaged", 4, eWords::kDamaged},
    {eFailure::kProcessNotFound, "Unable to find installation process", 1, eWords::kCopyNotStarted},
    {eFailure::kElevationFailed, "Unable to switch to admin rights", 1, eWords::kByCause},
    {eFailure::kProcessFailed, "Installation process failed", 1, eWords::kByCause},
    {eFailure::kThreadNotStarted, "Unable to start installation", 1, eWords::kNoResources},
    {eFailure::kUnexpectedFailure, "Installation failed unexpectedly", 1, eWords::kUnexpected},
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
    for (const sFailureFacts& facts : kFailures)
        if (exitCode != 1 && exitCode == facts.driverStepExitCode)
            return facts.id;
    return eFailure::kProcessFailed;
}
} // namespace failure
