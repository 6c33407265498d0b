// The installation steps. Each step reports failure by throwing a
// failure::cFailure (its failure text and its cause); the first failure ends
// the installation.
#pragma once

#include "install/elevation/Choices.h"
#include "install/files/cHeldEntry.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Installs for the scope chosen. The installer's own writes wait for those
// of another installation (for a while, see cInstallationLock); the driver
// setup program, which runs last, does not hold up other installations.
// The driver setup step runs in this process when it is elevated, else in an
// elevated copy of the installer whose consent prompt `owner` owns; a failure
// of that step fails the installation, what the driver setup program itself
// does (its own consent prompt declined, among others) never does.
void PerformInstallation(const sChoices& choices, HWND owner = nullptr);

// The application inflated from `image` as `name` in `folder`, streamed into
// a temporary file that replaces the file of that name only when it is
// complete and checked (length, CRC-32, clean end). Throws "Installation data
// is damaged" or "Unable to write to target folder".
void WriteApplicationFile(const cHeldEntry& folder, const std::wstring& name, const unsigned char* image,
                          std::int32_t imageSize);
// A shortcut to `target` as `name` in `folder`, replacing the file of that
// name only when it is complete. Throws "Unable to create link".
void CreateShortcut(const cHeldEntry& folder, const std::wstring& target, const std::wstring& name);
// The driver setup step alone, in this process, which must be elevated (the
// elevated copy's -installdriver).
void InstallUsbDriver();
