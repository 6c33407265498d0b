// How another program uses a file that the installer cannot replace, and
// which program it is: as the system answers for that file, so that a person
// is told to close VELK-360, or the program that has the file open, rather
// than to look for rights that are not missing.
#pragma once

#include "cHeldEntry.h"
#include "install/failure/cFailure.h"

#include <string>

// How the file `name` of `folder` is in use, as the system answers two opens
// of it that change nothing: for removal, shared with nobody (refused with a
// sharing violation while another program has it open, or Wine's mapped),
// then for writing, shared with everybody (refused so while it runs as a
// program). A user-mapped section or a file that cannot be deleted, answered
// by either, is in use too. None where both open, or where they are refused
// for another reason (missing rights).
failure::eUse UseOf(const cHeldEntry& folder, const std::wstring& name);

struct sFileHolder
{
    // The program, as far as the system names it; none where no program is
    // known to hold the file.
    failure::sHolder program;
    // The program runs the file itself (the installed program, still
    // running).
    bool runsIt = false;
};

// The first program that holds `path`, as the Restart Manager lists it; none
// where it cannot tell (it lists no process, or does not answer), or where the
// process that it lists has ended since (its id may belong to another one by
// now).
sFileHolder FindFileHolder(const std::wstring& path);
