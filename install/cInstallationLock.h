// Serialises installations on the machine. Two installers started together
// (a double click, two deployment jobs) would otherwise write the same
// program file and shortcuts at once; the second one now waits for the first
// and then runs. Held by one thread for the whole of one installation.
#pragma once

#include "cHandle.h"

class cInstallationLock
{
public:
    cInstallationLock();
    ~cInstallationLock();

    cInstallationLock(const cInstallationLock&) = delete;
    cInstallationLock& operator=(const cInstallationLock&) = delete;

private:
    cHandle m_mutex;
    bool m_owned = false;
};
