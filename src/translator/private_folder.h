#pragma once
// Private folders for the extracted translator. Each run writes the translator into a folder of
// its own (mode 0700, unpredictable name) inside the shared temporary folder, so no other user
// can plant a link at its name or swap the file before it runs. The name carries the process id
// so that a later run can recognise and remove the folder of a run that crashed.
#include <sys/types.h>

#include <string>
#include <string_view>

// Makes a new private folder inside `parent` and returns its path; empty if it can't be made
// (errno tells why).
std::string CreatePrivateFolder(const std::string& parent);

// The id of the process that made the private folder called `name`, or 0 when `name` is not the
// name of such a folder.
pid_t PrivateFolderOwner(std::string_view name);

// Removes from `parent` the private folders, with their files, that earlier runs left behind:
// only real folders (no links) that belong to this user and whose process no longer exists.
void RemoveStalePrivateFolders(const std::string& parent);
