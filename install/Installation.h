// The installation steps. Each step reports failure by throwing a failure text
// (a const char* to a string literal); the first failure ends the installation.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <string>

// Installs for the scope asked for. The installer's own writes wait for
// those of another installation (for a while, see cInstallationLock); the
// driver setup program, which runs last, does not hold up other installations.
void PerformInstallation(bool allUsers, bool usbDriver, bool desktopIcon);

std::wstring GetKnownFolder(REFKNOWNFOLDERID id);
void WriteApplicationFile(const unsigned char* image, std::int32_t imageSize, const std::wstring& path);
void CreateShortcut(const std::wstring& target, const std::wstring& shortcut);
// Writes the driver setup program into a folder of its own, runs it and
// removes it (cDriverSetup).
void InstallUsbDriver(bool allUsers);
