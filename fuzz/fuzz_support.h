#ifndef TAVOK_FUZZ_FUZZ_SUPPORT_H
#define TAVOK_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "shared/failure.h"

/// Makes a private working directory the current directory, once per fuzzing process.
void enter_scratch_directory();

/// Writes bytes to a file in the current directory.
void write_scratch_file(const char* name, const std::string& bytes);

/// Stops the fuzzer when a failure number is not one of those allowed.
void require_number(const Failure& failure, std::initializer_list<int> allowed);

/// Stops the fuzzer with a message when `holds` is false.
void require(bool holds, const char* what);

#endif
