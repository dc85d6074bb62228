#ifndef TAVOK_SHARED_FAILURE_H
#define TAVOK_SHARED_FAILURE_H

#include <cstdint>
#include <string>
#include <string_view>

/// The place in the program that called a failing operation.
struct Site {
  const char* file;  ///< The calling source file.
  unsigned line;     ///< The line of the call in it.

  /// The place of the call whose default argument this is.
  static constexpr Site current(const char* file = __builtin_FILE(),
                                unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

/// A failed operation: its failure number and where it was called from, and for the
/// diagnostic line what it concerned and why.
struct Failure {
  int number;             ///< 1 to 255; names the kind of failure.
  std::uint16_t segment;  ///< Where the program's code was placed in memory for this run.
  std::uint16_t offset;   ///< Which call in the program failed; the same in every run.
  std::string subject;    ///< The file as the host names it, or what else failed; or empty.
  std::string cause;      ///< What the host said and what to do about it; or empty.
};

/// While it lives, a failure raised without a subject of its own concerns `subject`, and one
/// raised without a cause gets `cause`: for the operations that cannot tell what they work on
/// (a number read from a file). The innermost one counts.
class FailureContext {
 public:
  /// Names what the failures raised from now on concern.
  FailureContext(std::string subject, std::string cause);
  ~FailureContext();
  FailureContext(const FailureContext&) = delete;
  FailureContext& operator=(const FailureContext&) = delete;

  /// Fills in the subject and cause of a failure from the innermost live context.
  static void explain(Failure& failure);

 private:
  FailureContext* outer_;
  std::string subject_;
  std::string cause_;
};

/// The failure numbers that the program raises.
namespace failure {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int type_mismatch = 13;
inline constexpr int out_of_string_space = 14;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
inline constexpr int bad_file_name_or_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int device_unavailable = 68;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace failure

/// Bits of a failure site's second value that hold the line of the call; the bits above them
/// hold the calling file's place, so a file of the program stays below 2^10 lines.
inline constexpr unsigned site_line_bits = 10;

/// The fixed text of a failure number ("File not found" for 53).
std::string_view failure_text(int number);

/// The 16-bit value that names the call at line `line` of source file `file`.
std::uint16_t site_offset(const char* file, unsigned line);

/// The 16-bit value that names the call at `site` in every run of this build.
std::uint16_t site_offset(const Site& site);

/// Failure `number` for the operation called at `site`.
Failure failure_at(int number, const Site& site);

/// Raises failure `number` for the operation called at `site`.
[[noreturn]] void raise_failure(int number, const Site& site);

/// Raises failure `number` for the operation called at `site`, concerning `subject`, for
/// `cause` (either may be empty).
[[noreturn]] void raise_failure(int number, const Site& site, std::string subject,
                                std::string cause);

#endif
