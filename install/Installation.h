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
// For all users the process runs elevated and runs the driver setup itself;
// for the current user an elevated copy of the installer does, with its
// consent prompt owned by `owner`.
void PerformInstallation(bool allUsers, bool usbDriver, bool desktopIcon, HWND owner = nullptr);

std::wstring GetKnownFolder(REFKNOWNFOLDERID id);
void WriteApplicationFile(const unsigned char* image, std::int32_t imageSize, const std::wstring& path);
void CreateShortcut(const std::wstring& target, const std::wstring& shortcut);
// The driver setup step alone. Elevated (`elevated`): writes the driver setup
// program into a folder of its own (cDriverSetup), runs it and removes it.
// Else through an elevated copy of the installer; that step's outcome, even
// a declined prompt, never counts.
void InstallUsbDriver(bool elevated, HWND owner = nullptr);
