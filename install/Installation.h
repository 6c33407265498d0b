// The installation steps. Each step reports failure by throwing a failure text
// (a const char* to a string literal); the first failure ends the installation.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <string>

// Installs for the scope asked for. One installation at a time on the
// machine: a second one waits until the first has ended.
void PerformInstallation(bool allUsers, bool usbDriver, bool desktopIcon);

std::wstring GetKnownFolder(REFKNOWNFOLDERID id);
void WriteApplicationFile(const unsigned char* image, std::int32_t imageSize, const std::wstring& path);
void CreateShortcut(const std::wstring& target, const std::wstring& shortcut);
// For all users (elevated), the setup program is written to a new folder that
// only administrators and the system may change, not to the user's temporary
// folder itself.
void InstallUsbDriver(bool allUsers);

// Inside a catch handler: the text that reports the exception being handled,
// a failure text as it is, anything else as a text that still reads as a
// failure (never an empty one).
std::string CurrentFailureText();
