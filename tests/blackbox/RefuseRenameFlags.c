// Preloaded into the installer, renameat2 answers as a file system that takes none of its flags (NFS):
// a rename with a flag fails with EINVAL, a plain one goes through. The installer and its toolkit call
// the C library's renameat2, never the system call itself.
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return renameat(fromFolder, from, toFolder, to);
}
