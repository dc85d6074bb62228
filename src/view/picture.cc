#include "view/picture.h"

#include <cstdint>

#include "platform/platform.h"
#include "view/output.h"

#if defined(TAVOK_VIEW_PNG)
#include <ansilove.h>
#endif

namespace {

#if defined(TAVOK_VIEW_PNG)
// Puts the bytes in place of the file at `path` as tavok puts its own files: a new file beside
// the one the path leads to (a link of the runner's or root's followed), written, then renamed
// over it; the catchable signals held meanwhile, so that no way out leaves the new file behind.
void replace_with(const std::string& path, const std::string& bytes) {
  // The old picture is opened as tavok opens its files (links of the runner's or root's
  // followed, any other refused; a FIFO never waited on), to learn where it lies and whose it is.
  std::string target = path;
  platform::FileModel model;
  platform::Result<platform::OpenFile> old = platform::open_for_reading(path);
  if (old.refusal == platform::Refusal::is_directory) {
    throw Failed{path + ": a directory; give the path of the PNG file to write"};
  }
  if (old.refusal == platform::Refusal::not_a_file) {
    throw Failed{path + ": not a plain file; give the path of the PNG file to write"};
  }
  if (old.refusal == platform::Refusal::none) {
    bool device = old.value.character_device || old.value.is_pipe;
    if (!device) model = platform::model_of(old.value);
    if (!old.value.path.empty()) target = old.value.path;
    platform::close_handle(old.value.handle);
    if (device) {  // a device or a pipe is never replaced by a file
      throw Failed{path + ": not a plain file; give the path of the PNG file to write"};
    }
  } else if (old.refusal != platform::Refusal::not_found) {
    throw Failed{path + ": " + reason_of(old.refusal)};
  }
  // From here to the rename the run is not to be broken off: the break key is turned off
  // (SIGINT ignored) and the other catchable signals are held.
  platform::begin_run();
  platform::hold_ending_signals();
  platform::Result<platform::Temporary> made = platform::create_temporary_beside(target, model);
  platform::Refusal refused = made.refusal;
  if (refused == platform::Refusal::none) {
    std::size_t sent = 0;
    while (refused == platform::Refusal::none && sent < bytes.size()) {
      platform::Result<std::size_t> wrote =
          platform::write_bytes(made.value.handle, bytes.data() + sent, bytes.size() - sent);
      refused = wrote.refusal != platform::Refusal::none ? wrote.refusal
                : wrote.value == 0                       ? platform::Refusal::no_space
                                                         : platform::Refusal::none;
      sent += wrote.value;
    }
    platform::Refusal closed = platform::close_handle(made.value.handle);
    if (refused == platform::Refusal::none) refused = closed;
    if (refused == platform::Refusal::none) {
      refused = platform::replace_file(made.value.path, target);
    }
    if (refused != platform::Refusal::none) platform::remove_file(made.value.path);
  }
  platform::release_ending_signals();
  if (refused != platform::Refusal::none) throw Failed{path + ": " + reason_of(refused)};
}
#endif

}  // namespace

void draw_picture(const AnsiForm& form, const std::string& path) {
#if defined(TAVOK_VIEW_PNG)
  struct ansilove_ctx context {};
  struct ansilove_options settings {};
  if (ansilove_init(&context, &settings) != 0) {
    throw Failed{path + ": the picture drawer could not start"};
  }
  settings.icecolors = form.ice;
  settings.columns = static_cast<std::int16_t>(form.columns);
  // The drawer reads the ANSI form where it lies in memory: no file of it is ever made.
  context.buffer = reinterpret_cast<std::uint8_t*>(const_cast<char*>(form.bytes.data()));
  context.length = form.bytes.size();
  context.maplen = 0;
  int drawn = ansilove_ansi(&context, &settings);
  std::string png;
  std::string error;
  if (drawn == 0) {
    png.assign(reinterpret_cast<const char*>(context.png.buffer),
               static_cast<std::size_t>(context.png.length));
  } else {
    error = ansilove_error(&context);
  }
  context.buffer = nullptr;  // the form's, not the drawer's to give back
  context.length = context.maplen = 0;
  ansilove_clean(&context);
  if (drawn != 0) throw Failed{path + ": the picture could not be drawn: " + error};
  replace_with(path, png);
#else
  (void)form;
#if defined(_WIN32)
  throw Failed{path +
               ": this build draws no pictures: they are drawn by tavok-view on Linux, "
               "with libansilove"};
#else
  throw Failed{path +
               ": this build draws no pictures: install libansilove (Debian: apt-get install "
               "libansilove-dev), then configure and build tavok-view again"};
#endif
#endif
}
