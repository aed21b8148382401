// Layer streams/.
#include "streams/standard_streams.hpp"

#include <string>
#include <utility>

#include "base/fatal_failure.hpp"
#include "streams/process_streams.hpp"
#include "streams/standard_write.hpp"

namespace sum64 {
namespace {

StandardInputReader& reader() {
    auto& streams = process_streams();
    if (!streams.reader) streams.reader.emplace();
    return *streams.reader;
}

StandardOutputWriter& writer() {
    auto& streams = process_streams();
    if (!streams.writer) streams.writer.emplace();
    return *streams.writer;
}

}  // namespace

ProcessStreams& process_streams() noexcept {
    constinit static ProcessStreams streams;
    return streams;
}

System& current_system() noexcept {
    auto& streams = process_streams();
    return streams.system != nullptr ? *streams.system : platform_system();
}

std::expected<std::size_t, StreamError> read_input_line(InputLine& line) {
    return reader().read_line(current_system(), line);
}

std::expected<void, StreamError> print_to_standard_output(std::initializer_list<std::string_view> pieces) {
    return writer().print(current_system(), pieces);
}

void print_or_raise(std::initializer_list<std::string_view> pieces) {
    const auto printed = print_to_standard_output(pieces);
    if (!printed) {
        // On one line with its position: the trace places the failed check's frame at the call.
        std::string message = "failed printing to stdout: " + render_plain(current_system(), printed.error());
        raise_fatal(FatalFailure::built(std::move(message), SourcePosition::current()));
    }
}

void finish_standard_output() {
    auto& streams = process_streams();
    if (streams.writer) streams.writer->finish(current_system());
}

std::expected<void, StreamError> write_to_standard_error(std::string_view bytes) {
    return write_to_standard_error(current_system(), bytes);
}

void abort_process() {
    current_system().fail_fast();
    std::unreachable();  // the back end's end never returns
}

}  // namespace sum64
