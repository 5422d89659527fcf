#pragma once

#include <string_view>

namespace engine {

/// Writes one whole line (a line feed is added) to standard error under a process-wide
/// lock, in a single pass, so that lines from different threads never mix. Ill-formed
/// UTF-8 in the line is replaced.
void write_error_line(std::string_view line);

/// Writes text to standard error or standard output as it stands; false with errno set
/// when it could not all be written.
bool write_stderr(std::string_view text);
bool write_stdout(std::string_view text);

}  // namespace engine

namespace engine {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
/// run opens later takes a standard stream's number.
void open_missing_standard_streams();

/// Points the C library's `stderr` stream at /dev/null: the decoding libraries log there
/// in their own words and without a file name. The engine's own lines go to descriptor 2
/// directly and are not affected.
void silence_library_logging();

}  // namespace engine
