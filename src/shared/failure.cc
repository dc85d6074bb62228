#include "shared/failure.h"

#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

struct NumberedText {
  int number;
  std::string_view text;
};

constexpr auto failure_texts = std::to_array<NumberedText>({
    {failure::illegal_function_call, "Illegal function call"},
    {failure::overflow, "Overflow"},
    {failure::type_mismatch, "Type mismatch"},
    {failure::out_of_string_space, "Out of string space"},
    {failure::device_timeout, "Device timeout"},
    {failure::device_fault, "Device fault"},
    {failure::out_of_paper, "Out of paper"},
    {failure::bad_file_name_or_number, "Bad file name or number"},
    {failure::file_not_found, "File not found"},
    {failure::bad_file_mode, "Bad file mode"},
    {failure::file_already_open, "File already open"},
    {failure::device_io_error, "Device I/O error"},
    {failure::disk_full, "Disk full"},
    {failure::input_past_end, "Input past end of file"},
    {failure::bad_file_name, "Bad file name"},
    {failure::too_many_files, "Too many files"},
    {failure::device_unavailable, "Device unavailable"},
    {failure::permission_denied, "Permission denied"},
    {failure::disk_not_ready, "Disk not ready"},
    {failure::disk_media_error, "Disk-media error"},
    {failure::path_file_access_error, "Path/File access error"},
    {failure::path_not_found, "Path not found"},
});

// Every source file of the program has a fixed place in this list, the order of its sources in
// the build, so that a call site is named by its file's place and its line: no two sites share
// a value, and a site keeps its value from run to run. Files not listed (the tests) share place
// 0. A place takes the six bits above a line's ten.
constexpr auto site_files = std::to_array<const char*>({
    "",
#include "site_files.inc"
});
static_assert(site_files.size() <= (1u << (16 - site_line_bits)), "too many files for a place");

bool ends_with_path(const char* path, const char* tail) {
  std::size_t path_length = std::strlen(path);
  std::size_t tail_length = std::strlen(tail);
  if (tail_length == 0 || tail_length > path_length) return false;
  const char* start = path + (path_length - tail_length);
  for (std::size_t i = 0; i < tail_length; ++i) {
    char a = start[i] == '\\' ? '/' : start[i];
    if (a != tail[i]) return false;
  }
  return start == path || start[-1] == '/' || start[-1] == '\\';
}

std::uint16_t code_segment() {
  // The page at which this function was loaded: it moves with the program from run to run.
  auto address = reinterpret_cast<std::uintptr_t>(&code_segment);
  return static_cast<std::uint16_t>(address >> 12);
}

}  // namespace

std::string_view failure_text(int number) {
  for (const NumberedText& entry : failure_texts) {
    if (entry.number == number) return entry.text;
  }
  return "Unprintable error";
}

std::uint16_t site_offset(const char* file, unsigned line) {
  std::uint16_t place = 0;
  for (std::size_t i = 1; i < site_files.size(); ++i) {
    if (ends_with_path(file, site_files[i])) place = static_cast<std::uint16_t>(i);
  }
  return static_cast<std::uint16_t>((place << site_line_bits) |
                                    (line & ((1u << site_line_bits) - 1)));
}

std::uint16_t site_offset(const Site& site) { return site_offset(site.file, site.line); }

namespace {

FailureContext* innermost_context = nullptr;

}  // namespace

FailureContext::FailureContext(std::string subject, std::string cause)
    : outer_(innermost_context), subject_(std::move(subject)), cause_(std::move(cause)) {
  innermost_context = this;
}

FailureContext::~FailureContext() { innermost_context = outer_; }

void FailureContext::explain(Failure& failure) {
  if (innermost_context == nullptr) return;
  if (failure.subject.empty()) failure.subject = innermost_context->subject_;
  if (failure.cause.empty()) failure.cause = innermost_context->cause_;
}

Failure failure_at(int number, const Site& site) {
  Failure failure{number, code_segment(), site_offset(site), {}, {}};
  FailureContext::explain(failure);
  return failure;
}

void raise_failure(int number, const Site& site) { throw failure_at(number, site); }

void raise_failure(int number, const Site& site, std::string subject, std::string cause) {
  Failure failure{number, code_segment(), site_offset(site), std::move(subject), std::move(cause)};
  FailureContext::explain(failure);
  throw failure;
}
