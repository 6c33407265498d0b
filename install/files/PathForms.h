// The "\\?\" forms of full paths, which reach past MAX_PATH and which
// GetFinalPathNameByHandleW gives: "\\?\C:\..." for a path on a drive and
// "\\?\UNC\server\share\..." for one on a share.
#pragma once

#include <windows.h>

#include <string>

// "C:\x" as "\\?\C:\x", "\\server\share\x" as "\\?\UNC\server\share\x"; a
// path in that form already, or one that is no full path, as it is.
std::wstring ToLongPathForm(const std::wstring& path);
// The reverse: "\\?\C:\x" as "C:\x", "\\?\UNC\server\share\x" as
// "\\server\share\x"; other paths (a volume's "\\?\Volume{...}\", which has no
// other form) as they are.
std::wstring FromLongPathForm(const std::wstring& path);

// Names (of files, folders and environment variables) compared as Windows
// compares them: ordinally, without regard to case; below 0, 0 or above 0 as
// `a` sorts before, with or after `b`.
int CompareNames(const std::wstring& a, const std::wstring& b);
// Whether two paths name the same place as Windows compares names.
bool IsSamePath(const std::wstring& a, const std::wstring& b);
// The last part of a path: the name of the file or folder that it names.
std::wstring LastPartOf(const std::wstring& path);
// `name` in the folder `folder` (a path that may end with a backslash, as a
// drive's root does).
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// The full path of the file or folder open as `handle`, as the system names
// it through the handle: where it really is, whatever links a path to it
// went through, in the ordinary form where it has one. Empty when it cannot
// be read.
std::wstring FinalPathOf(HANDLE handle);
