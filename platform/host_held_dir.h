// Scratch directories that outlive a killed owner: a directory is held by a lock that this
// process and every child it starts keep open, so that a later run can tell a directory
// whose owners are all gone (even by SIGKILL) from one still in use, and remove only those.
// ("Held" here, as for a file's lock, means a lock is held: nothing else.)
#pragma once
#include <string>
#include <string_view>

// Holds the directory (made by this process) from now on until this process and the
// children it starts have all ended. False with the reason in *error.
bool host_hold_directory(std::string_view path, std::string* error);
// Removes every directory of this user under $TMPDIR (else /tmp) whose name begins with
// prefix, that host_hold_directory held, and that nobody holds any more. Returns how many.
int host_remove_abandoned_directories(std::string_view prefix);
