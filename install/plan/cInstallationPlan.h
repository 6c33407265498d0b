// Where an installation of the program writes, found, held and checked before
// anything is written: the folders that Windows names for the scope, the
// program folder and the files that the steps will replace where they exist
// already. The steps then write only through what the plan holds, so that a
// target that fails a check fails the installation before it changes
// anything (docs/security.md says what is checked and why).
#pragma once

#include "install/elevation/Choices.h"
#include "install/files/cHeldEntry.h"

#include <string>
#include <vector>

class cInstallationPlan
{
public:
    // Throws "Unable to create target folder", "Unable to write to target
    // folder" or "Unable to create link", with the cause.
    cInstallationPlan(const sChoices& choices, bool elevated);

    // The folder that the program folder is in, where it is held; else (the
    // per-user programs folder is missing, as in a new profile) the one that
    // folder is to be made in, with its name.
    const cHeldEntry& ProgramFolderParent() const { return m_programParent; }
    const std::wstring& MissingProgramParent() const { return m_missingParent; }
    // The program folder where it exists already; invalid where it is to be
    // made.
    const cHeldEntry& ExistingProgramFolder() const { return m_programFolder; }
    const cHeldEntry& StartMenu() const { return m_startMenu; }
    // Held only when the desktop shortcut is asked for.
    const cHeldEntry& Desktop() const { return m_desktop; }
    // The program file by the path that its shortcuts name.
    const std::wstring& ProgramFile() const { return m_programFile; }

    // The folder `name` of `parent` that exists already, held as the plan
    // holds the program folder that it finds; invalid (with the system's
    // answer) where it cannot be.
    static cHeldEntry HoldFoundFolder(const cHeldEntry& parent, const std::wstring& name);

    // A folder of the plan that a step found made by somebody else in the
    // meantime (another installation) is checked as the plan checks an
    // existing one. Throws "Unable to create target folder" with the cause.
    void CheckFoundFolder(const cHeldEntry& folder) const;
    // The same for the folder that the program folder is to be made in.
    void CheckFoundParent(const cHeldEntry& folder) const;

private:
    // The user's profile folder, as its path reads and where it really is:
    // known for an elevated installation in the user's folders, where the
    // user can make links that the installation must not follow.
    struct sUserProfile
    {
        std::wstring path;
        std::wstring finalPath;
    };

    cHeldEntry HoldKnownFolder(const std::wstring& path, failure::eFailure text,
                               bool* missing = nullptr) const;
    void HoldProgramFolder();
    // Throws `text` unless the user could do `access` to `entry` without the
    // elevation (only checked for an elevated installation for the current
    // user).
    void CheckUnelevated(const cHeldEntry& entry, ACCESS_MASK access, failure::eFailure text) const;
    // An existing file `name` of `folder` that a step will replace.
    void CheckReplaced(const cHeldEntry& folder, const wchar_t* name, failure::eFailure text) const;

    bool m_checksUser = false;
    sUserProfile m_profile;
    cHeldEntry m_programParent;
    std::wstring m_missingParent;
    cHeldEntry m_programFolder;
    cHeldEntry m_startMenu;
    cHeldEntry m_desktop;
    std::wstring m_programFile;
};
