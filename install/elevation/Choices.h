// What the person (or the command line) chose for an installation. Each is
// set by its name (no row of bools that reads the same in any order).
#pragma once

struct sChoices
{
    // For all users, else for the current user only.
    bool allUsers = false;
    // Also run the driver setup program.
    bool usbDriver = false;
    // Also create the desktop shortcut.
    bool desktopIcon = false;
};
