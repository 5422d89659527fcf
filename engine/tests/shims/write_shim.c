/* Preloaded into `engine` to stand for a faulty or full disk: every write to a
 * descriptor above 2 (never the standard streams) takes nothing or fails.
 * ENGINE_WRITE_SHIM=zero  write returns 0 and writes nothing
 * ENGINE_WRITE_SHIM=full  write fails with ENOSPC */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

ssize_t write(int fd, const void* buffer, size_t count) {
    static ssize_t (*next)(int, const void*, size_t);
    if (!next) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const char* mode = getenv("ENGINE_WRITE_SHIM");
    if (fd > 2 && mode && count > 0) {
        if (strcmp(mode, "zero") == 0) return 0;
        if (strcmp(mode, "full") == 0) {
            errno = ENOSPC;
            return -1;
        }
    }
    return next(fd, buffer, count);
}
