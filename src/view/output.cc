/*
 * Sends standard output in pieces, remembers which standard streams were found closed, and words
 * the platform's refusals for error messages. guard_standard_streams has to run first: until then
 * both flags are false and the streams count as open. The last bytes need a send with `now` set
 * before close, which writes nothing itself.
 */
#include "view/output.h"

#include "platform/platform.h"

namespace {

// A threshold, not a limit: a longer text is handed over whole in one call.
constexpr std::size_t piece = 1 << 16;

bool input_closed = false;
bool output_closed = false;

}  // namespace

std::string reason_of(platform::Refusal refusal) {
  using platform::Refusal;
  switch (refusal) {
    case Refusal::none: return "no reason given";
    case Refusal::not_found: return "no such file";
    case Refusal::path_not_found: return "a directory on its path does not exist";
    case Refusal::access_denied: return "permission denied";
    case Refusal::is_directory: return "a directory";
    case Refusal::read_only_media: return "the file system is read-only";
    case Refusal::no_space: return "no space left on the device";
    case Refusal::io_error: return "input/output error";
    case Refusal::name_too_long: return "the name is too long";
    case Refusal::untrusted_link: return "a symbolic link of another user, not followed";
    case Refusal::not_a_file: return "not a plain file";
    case Refusal::link_loop: return "symbolic links that lead back to one already on the way";
    case Refusal::too_many_links: return "more symbolic links on the way than are followed";
    case Refusal::too_many_open: return "no more files can be open";
    case Refusal::sharing_conflict: return "another program holds it";
    case Refusal::no_device: return "the device does not exist or is not ready";
    case Refusal::reader_gone: return "nothing reads the pipe any more";
    // Takes any refusal without a case of its own, so a newly added one still gets a message.
    default: return "the host refused it (closed, or a broken pipe)";
  }
}

void guard_standard_streams() {
  platform::ClosedStreams closed = platform::open_closed_standard_streams();
  input_closed = closed.input;
  output_closed = closed.output;
}

bool standard_input_was_closed() { return input_closed; }

void Output::send(std::string& bytes, bool now) {
  // This test comes before the closed check, so a closed output is reported once a piece is full
  // or `now` is set, not at the first byte.
  if (bytes.size() < piece && !now) return;
  if (output_closed) {
    throw Failed{
        "standard output: cannot write: it is closed; open it (>/dev/null to discard "
        "it)"};
  }
  // A console is handed the characters that the bytes mean (UTF-8), a pipe or file the bytes.
  platform::Refusal refused = platform::write_standard_output(bytes);
  if (refused != platform::Refusal::none) {
    throw Failed{"standard output: cannot write: " + reason_of(refused)};
  }
  // Reached only after a successful write; it empties the caller's own text, so a caller that
  // counts bytes must take the size before the call.
  bytes.clear();
}

void Output::close() {
  // An output found closed at the start is passed over here without an error; send is what reports
  // it.
  if (output_closed) return;
  platform::Refusal refused = platform::close_standard_output();
  if (refused != platform::Refusal::none) {
    throw Failed{"standard output: cannot close: " + reason_of(refused)};
  }
}
