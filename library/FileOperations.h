#pragma once
#include <cstdint>
#include <string>

#include "library/PathTexts.h"

// File and folder operations by absolute path text. Each call turns its paths into items
// afresh and keeps nothing; failures show only in a Boolean answer, or not at all.
namespace ViewConst {

// An existing folder is at the path (one trailing "/" ignored); "/" itself gives False.
bool DirectoryExists(std::string path);
// FileExists (a file or folder at the path) is in library/PathTexts.h.
// Removes a file, an alias or an empty folder; a folder with contents stays.
void DeleteFile(const std::string& path);
// Removes a file, folder or bundle with everything inside it, every item opened to its owner
// (u+rwx, never to group or others) first. An alias is removed as an alias: what it refers to
// is never touched, nor emptied when the path itself is an alias. The root folder is never
// removed. Reports nothing.
void DeleteFolderOrApp(const std::string& path);
// Moves the item at `source` to the path `target` in one rename, replacing a file or an empty
// folder there. False, with both left as they were, when the paths are equal but for letter
// case, nothing is at `source`, or the move fails.
bool RenameFile(const std::string& source, const std::string& target);
// Creates the missing folders of an absolute path from the top down. A level that is a file,
// or cannot be created, ends the work; with showErrors it is reported in the message window
// (the pending message is left set).
void ForceDirectories(std::string path, bool showErrors);
// Copies the contents of the folder `source` into the folder `target`, creating it. False when
// a path gives no item, the source does not exist, the target folder cannot be made, or any
// item fails to copy. For a file source only the target folder is tried, and the answer is True.
bool CopyFolder(const std::string& source, const std::string& target);
// Copies a file, folder or bundle onto `target`, after a plain delete of what is there. A copy
// that reports an error still counts when the target then is a file of the source's length that
// the copy wrote (nothing was left there by the delete).
bool CopyFile(const std::string& source, const std::string& target);
// As CopyFile, but a folder at the target is removed with its contents first, and a copy that
// reports an error fails.
bool CopyFileB(const std::string& source, const std::string& target);
// Hides an existing item in the file browser.
void SetInvisible(const std::string& path);
// The whole file's bytes as they are on disk; empty when it cannot be read.
void DataFileRead(const std::string& path, std::string& data);
// Waits until the tick counter has advanced by 60 x seconds, in short sleeps; window events
// are not processed meanwhile.
void Sleep(int64_t seconds);

}  // namespace ViewConst
