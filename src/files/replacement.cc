#include "files/replacement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

namespace {

FileActivity writing_activity(const TextFile& file) {
  return file.character_device ? FileActivity::writing_device : FileActivity::writing_disk;
}

Fault fault_of(platform::Refusal refusal, FileActivity activity, const TextFile& file) {
  if (refusal == platform::Refusal::none) return {};
  return {failure_for(refusal, activity), file.host_path,
          cause_of(refusal, activity, file.host_path), false};
}

// The fault of a refusal that ends the file, which is let go with it.
Fault ending_fault(platform::Refusal refusal, TextFile& file) {
  Fault fault = fault_of(refusal, writing_activity(file), file);
  let_go(file);
  fault.let_go = true;
  return fault;
}

// Writes the bytes of one file over another where it lies, never emptying it first.
platform::Refusal copy_over(const std::string& from, const std::string& to) {
  platform::Result<platform::OpenFile> source = platform::open_for_reading(from);
  if (source.refusal != platform::Refusal::none) return source.refusal;
  platform::Result<platform::OpenFile> target = platform::open_for_writing(to);
  platform::Refusal refusal = target.refusal;
  std::uint64_t length = 0;
  std::array<char, write_block_size> block;
  while (refusal == platform::Refusal::none) {
    platform::Result<std::size_t> got =
        platform::read_bytes(source.value.handle, block.data(), block.size());
    refusal = got.refusal;
    if (refusal != platform::Refusal::none || got.value == 0) break;
    platform::Result<std::size_t> put =
        platform::write_bytes(target.value.handle, block.data(), got.value);
    refusal = put.refusal != platform::Refusal::none ? put.refusal
              : put.value < got.value                ? platform::Refusal::no_space
                                                     : platform::Refusal::none;
    length += put.value;
  }
  if (refusal == platform::Refusal::none)
    refusal = platform::cut_to_length(target.value.handle, length);
  if (target.refusal == platform::Refusal::none) {
    // A host may say only at the close that the bytes did not all reach the disk.
    platform::Refusal closed = platform::close_handle(target.value.handle);
    if (refusal == platform::Refusal::none) refusal = closed;
  }
  platform::close_handle(source.value.handle);
  return refusal;
}

// Puts the written new file in the old one's place. A board showing the display file may
// hold it so that it cannot be replaced, but still written: the run then writes it where it
// lies rather than lose the entry.
platform::Refusal put_in_place(TextFile& file) {
  platform::Refusal refusal = platform::Refusal::none;
  if (file.mode == FileMode::for_replacing) refusal = platform::flush_to_storage(file.handle);
  if (refusal == platform::Refusal::none) refusal = close_own_handle(file);
  if (refusal == platform::Refusal::none) {
    refusal = platform::replace_file(file.temporary_path, file.host_path);
    if (refusal == platform::Refusal::none) file.temporary_path.clear();
  }
  if (refusal == platform::Refusal::sharing_conflict && file.mode == FileMode::for_refreshing)
    refusal = copy_over(file.temporary_path, file.host_path);
  return refusal;
}

// Cuts a file written over where it lies to the length of its new bytes, with the ending
// signals held from the first of them to the cut, so that no signal leaves new bytes followed
// by the old tail; a file that must survive a power failure is flushed before the run goes on.
platform::Refusal cut_over_written(TextFile& file) {
  if (!file.signals_held) {
    platform::hold_ending_signals();
    file.signals_held = true;
  }
  platform::Refusal refusal = platform::cut_to_length(file.handle, file.written);
  if (refusal == platform::Refusal::none && file.mode == FileMode::for_replacing) {
    refusal = platform::flush_to_storage(file.handle);
  }
  if (refusal == platform::Refusal::none) refusal = close_own_handle(file);
  return refusal;
}

// Lets a file go whatever way its caller leaves: a replacement is never left half done.
struct LetGoAtEnd {
  TextFile& file;
  ~LetGoAtEnd() { let_go(file); }
};

}  // namespace

void raise_fault(const Fault& fault, const Site& site) {
  raise_failure(fault.number, site, fault.subject, fault.cause);
}

platform::Refusal close_own_handle(TextFile& file) {
  if (file.character_device && file.mode != FileMode::for_reading) {
    platform::restore_output_modes(file.handle);
  }
  if (!file.owns_handle) return platform::Refusal::none;
  file.owns_handle = false;
  return platform::close_handle(file.handle);
}

void let_go(TextFile& file) {
  close_own_handle(file);
  if (!file.temporary_path.empty()) {
    platform::remove_file(file.temporary_path);
    file.temporary_path.clear();
  }
  if (file.signals_held) {
    file.signals_held = false;
    platform::release_ending_signals();
  }
}

void begin_replacement(TextFile& file, const std::optional<platform::OpenFile>& old,
                       const Site& site) {
  if (old && !old->replaceable) {
    file.handle = old->handle;
    file.character_device = old->character_device;
    file.route = old->character_device ? WriteRoute::in_place : WriteRoute::overwriting;
    return;
  }
  const std::string& path = file.host_path;
  platform::FileModel model;
  if (old) {
    model = platform::model_of(*old);
    platform::close_handle(old->handle);
  }
  platform::hold_ending_signals();
  platform::Result<platform::Temporary> created = platform::create_temporary_beside(path, model);
  if (created.refusal != platform::Refusal::none) platform::release_ending_signals();
  if (old && created.refusal == platform::Refusal::access_denied) {
    // The directory takes no new file, but the file may be written.
    platform::OpenFile again = value_or_raise(platform::open_for_writing(path),
                                              FileActivity::opening_for_writing, site, path);
    file.handle = again.handle;
    file.character_device = again.character_device;
    file.route = again.character_device ? WriteRoute::in_place : WriteRoute::overwriting;
    return;
  }
  file.handle = value_or_raise(created, FileActivity::creating, site, path).handle;
  file.temporary_path = created.value.path;
  file.signals_held = true;
  file.route = WriteRoute::replacing;
}

// Until the cut to zero length of a file written in place has been made, nothing is written:
// no new bytes ever land over an old file that was not cut. Over an old file that is not cut,
// the storage of the new bytes is reserved before the first of them goes over the old ones,
// and the ending signals are held until the file is cut to their length.
Fault write_out(TextFile& file) {
  if (file.route == WriteRoute::overwriting && file.index > 0) {
    if (!file.signals_held) {
      platform::hold_ending_signals();
      file.signals_held = true;
    }
    platform::Refusal refusal = platform::reserve_length(file.handle, file.written + file.index);
    if (refusal != platform::Refusal::none) return ending_fault(refusal, file);
  }
  if (file.truncate_pending) {
    platform::Refusal refusal = platform::cut_to_length(file.handle, 0);
    if (refusal != platform::Refusal::none) return fault_of(refusal, writing_activity(file), file);
    file.truncate_pending = false;
  }
  if (file.index == 0) return {};
  std::size_t waiting = file.index;
  file.index = 0;
  platform::Result<std::size_t> moved =
      platform::write_bytes(file.handle, file.buffer.data(), waiting);
  file.written += moved.value;
  if (moved.value < waiting) {
    // A host that takes fewer bytes without saying why has run out of room.
    return ending_fault(
        moved.refusal == platform::Refusal::none ? platform::Refusal::no_space : moved.refusal,
        file);
  }
  return {};
}

Fault finish_writing(TextFile& file) {
  if (Fault fault = write_out(file); fault.number != 0) return fault;
  platform::Refusal refusal = platform::Refusal::none;
  switch (file.route) {
    case WriteRoute::in_place: refusal = close_own_handle(file); break;
    case WriteRoute::overwriting: refusal = cut_over_written(file); break;
    case WriteRoute::replacing: refusal = put_in_place(file); break;
  }
  Fault fault = fault_of(refusal, writing_activity(file), file);
  let_go(file);
  fault.let_go = true;
  return fault;
}

void replace_file_with(const std::string& path, std::string_view bytes, bool durable,
                       const Site& site) {
  std::unique_ptr<TextFile> file;
  try {
    file.reset(new TextFile);  // the buffer's bytes are not cleared: only those written count
  } catch (const std::bad_alloc&) {
    raise_failure(failure::out_of_string_space, site, path, out_of_memory_cause);
  }
  file->mode = durable ? FileMode::for_replacing : FileMode::for_refreshing;
  file->host_path = path;
  platform::Result<platform::OpenFile> opened = platform::open_for_writing(path);
  std::optional<platform::OpenFile> old;
  if (opened.refusal == platform::Refusal::not_found) {
    if (!opened.at.empty()) file->host_path = opened.at;  // a link to a file still to be made
  } else {
    old = value_or_raise(std::move(opened), FileActivity::opening_for_writing, site, path);
    if (!old->path.empty()) file->host_path = old->path;
    if (old->character_device || old->is_pipe) {
      platform::close_handle(old->handle);
      raise_if_refused(platform::Refusal::not_a_file, FileActivity::opening_for_writing, site,
                       file->host_path);
    }
  }
  begin_replacement(*file, old, site);
  LetGoAtEnd ending{*file};
  file->buffer_size = write_block_size;
  for (std::size_t next = 0; next < bytes.size();) {
    std::size_t take = std::min(file->buffer_size - file->index, bytes.size() - next);
    std::copy_n(bytes.data() + next, take, file->buffer.data() + file->index);
    file->index += take;
    next += take;
    if (file->index == file->buffer_size) {
      if (Fault fault = write_out(*file); fault.number != 0) raise_fault(fault, site);
    }
  }
  if (Fault fault = finish_writing(*file); fault.number != 0) raise_fault(fault, site);
}
