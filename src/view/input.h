#ifndef TAVOK_VIEW_INPUT_H
#define TAVOK_VIEW_INPUT_H

#include <cstddef>
#include <string>
#include <vector>

/// The most bytes of files that tavok-view holds to show at once: far more than any display
/// file or piece of ANSI art, and few enough that no file given to it takes the host's memory.
inline constexpr std::size_t most_input_bytes = std::size_t{16} << 20;

/// The bytes of a file to show, read through the file layer (its links followed only where
/// they may be trusted): a plain file; a character device only where the path names the
/// device itself, not a link to it; standard input for "-". A FIFO, a socket or a directory
/// is refused at once, and so is what would take the bytes held (`held`, of the files before
/// it) beyond most_input_bytes: a file by its size before it is read, a device or standard
/// input as soon as it gives more.
std::string bytes_of(const std::string& file, std::size_t held);

/// The file among `files` that `path` names too (the same file, whatever the spelling or links
/// that lead to it), or nothing: a picture is never drawn over a file it shows.
const std::string* input_named_by(const std::string& path, const std::vector<std::string>& files);

#endif
