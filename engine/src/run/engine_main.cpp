#include "run/engine_main.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli/command_line.hpp"
#include "error_texts.hpp"
#include "pipeline/file_system.hpp"
#include "report/lossy_utf8.hpp"
#include "run/run_compress.hpp"
#include "run/standard_streams.hpp"

namespace engine {

namespace {

int run(const CompressArgs& args) {
    if (args.quality == 0 || args.quality > 100) {
        write_error_line(texts::fill(texts::kArgumentErrorLine, texts::kQualityRange));
        return 1;
    }
    struct stat st {};
    if (::stat(args.input.c_str(), &st) != 0) {
        write_error_line(
            texts::fill(texts::kArgumentErrorLine, texts::fill(texts::kInputMissing, display_path(args.input))));
        return 1;
    }
    const auto response = run_compress(args);
    if (!response) {
        write_error_line(texts::fill(texts::kCompressionFailedLine, response.error().message));
        return 1;
    }
    if (!write_stdout(serialize_report(*response) + "\n")) {
        write_error_line(texts::fill(texts::kReportWriteFailedLine, system_error_text(errno)));
        return 1;
    }
    return 0;
}

}  // namespace

int engine_main(int argc, char** argv) {
    // A closed standard stream would hand its number to the next file opened, and lines
    // meant for it would land in an output.
    open_missing_standard_streams();
    silence_library_logging();
    // A reader that has gone away must not end the run silently: a failed write is reported.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv, argv + argc);
    ParseOutcome outcome = parse_command_line(build_cli(), arguments);
    if (const auto* exit = std::get_if<ParseExit>(&outcome)) {
        if (exit->stream == ParseExit::Stream::Stdout) {
            // Help that did not reach its reader is no success.
            if (!write_stdout(lossy_utf8(exit->text))) {
                write_error_line(texts::fill(texts::kHelpWriteFailedLine, system_error_text(errno)));
                return 1;
            }
        } else {
            write_stderr(lossy_utf8(exit->text));
        }
        return exit->status;
    }
    const Cli& cli = std::get<Cli>(outcome);
    return std::visit([](const Compress& command) { return run(command.args); }, cli.command);
}

}  // namespace engine
