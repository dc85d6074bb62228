/*
 * Moves whole byte streams through the platform's standard handles and turns each refusal into a
 * Failed with a readable reason. Input is gathered until its end, while output stays in the
 * caller's string until a piece is full or the caller insists. The last send therefore needs
 * `now`, and close comes after it, since close writes nothing itself.
 */
#include "view/output.h"

#include "platform/platform.h"

namespace {

// 64 KiB: the size of one read, and the amount held back before a write.
constexpr std::size_t piece = 1 << 16;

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
    default: return "the host refused it (closed, or a broken pipe)";
  }
}

std::string standard_input() {
  std::string bytes;
  char buffer[piece];
  platform::Handle input = platform::standard_handle(false);
  for (;;) {
    platform::Result<std::size_t> read = platform::read_bytes(input, buffer, sizeof buffer);
    if (read.refusal != platform::Refusal::none) {
      throw Failed{"standard input: cannot be read: " + reason_of(read.refusal)};
    }
    // A read of no bytes without a refusal is the end of the input.
    if (read.value == 0) return bytes;
    bytes.append(buffer, read.value);
  }
}

void Output::send(std::string& bytes, bool now) {
  if (bytes.size() < piece && !now) return;
  platform::Handle output = platform::standard_handle(true);
  std::size_t sent = 0;
  // The host may take fewer bytes than offered, so the rest is offered again from where it
  // stopped.
  while (sent < bytes.size()) {
    platform::Result<std::size_t> wrote =
        platform::write_bytes(output, bytes.data() + sent, bytes.size() - sent);
    // A write that takes nothing counts as a failure too, or this loop would never end. It carries
    // no refusal, so `other` stands in for it and the message does not say "no reason given".
    if (wrote.refusal != platform::Refusal::none || wrote.value == 0) {
      throw Failed{"standard output: cannot write: " +
                   reason_of(wrote.refusal == platform::Refusal::none ? platform::Refusal::other
                                                                      : wrote.refusal)};
    }
    sent += wrote.value;
  }
  // Reached only when all bytes are out; after a failure the string still holds them, including
  // any part already written.
  bytes.clear();
}

void Output::close() {
  platform::Refusal refused = platform::close_handle(platform::standard_handle(true));
  if (refused != platform::Refusal::none) {
    throw Failed{"standard output: cannot close: " + reason_of(refused)};
  }
}
