#pragma once

// mozjpeg reports fatal errors through error_exit, which must not return. We longjmp out
// of the library back into `guarded`; the frames skipped on the way are the library's and
// the body's, so a body must hold no object with a destructor — its buffers belong to
// the caller.

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace engine::jpeg {

struct ErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool corrupt_data = false;  ///< a corrupt-data warning was raised (decoding)
};

/// Installs the manager in the object's `err`: fatal errors become a longjmp carrying the
/// library's text; warnings and trace messages are not printed, and the first warning
/// about corrupt data is kept (text and flag) for the decoder to fail on.
void install(ErrorManager& manager, jpeg_common_struct* object);

/// Runs `body`; false when the library raised a fatal error inside it.
template <typename Body>
bool guarded(ErrorManager& manager, Body&& body) {
    if (setjmp(manager.jump)) return false;
    body();
    return true;
}

}  // namespace engine::jpeg
