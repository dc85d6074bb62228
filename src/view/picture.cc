#include "view/picture.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "files/replacement.h"
#include "platform/platform.h"
#include "shared/shown_line.h"
#include "view/output.h"

#if defined(TAVOK_VIEW_PNG)
#include <ansilove.h>
#endif

namespace {

#if defined(TAVOK_VIEW_PNG)
// A font of the drawer's, by the name that a SAUCE record gives it.
struct DrawerFont {
  std::string_view name;
  std::uint8_t number;  ///< The drawer's number for it.
  int height;           ///< The pixels of a row.
};

constexpr DrawerFont drawer_fonts[] = {
    {"IBM VGA", ANSILOVE_FONT_CP437, 16},
    {"IBM VGA 437", ANSILOVE_FONT_CP437, 16},
    {"IBM VGA50", ANSILOVE_FONT_CP437_80x50, 8},
    {"IBM VGA50 437", ANSILOVE_FONT_CP437_80x50, 8},
    {"IBM EGA43", ANSILOVE_FONT_CP437_80x50, 8},
    {"IBM EGA43 437", ANSILOVE_FONT_CP437_80x50, 8},
    {"IBM VGA 737", ANSILOVE_FONT_CP737, 16},
    {"IBM VGA 775", ANSILOVE_FONT_CP775, 16},
    {"IBM VGA 850", ANSILOVE_FONT_CP850, 16},
    {"IBM VGA 852", ANSILOVE_FONT_CP852, 16},
    {"IBM VGA 855", ANSILOVE_FONT_CP855, 16},
    {"IBM VGA 857", ANSILOVE_FONT_CP857, 16},
    {"IBM VGA 860", ANSILOVE_FONT_CP860, 16},
    {"IBM VGA 861", ANSILOVE_FONT_CP861, 16},
    {"IBM VGA 862", ANSILOVE_FONT_CP862, 16},
    {"IBM VGA 863", ANSILOVE_FONT_CP863, 16},
    {"IBM VGA 865", ANSILOVE_FONT_CP865, 16},
    {"IBM VGA 866", ANSILOVE_FONT_CP866, 16},
    {"IBM VGA 869", ANSILOVE_FONT_CP869, 16},
    {"Amiga Topaz 1", ANSILOVE_FONT_TOPAZ500, 16},
    {"Amiga Topaz 1+", ANSILOVE_FONT_TOPAZ500_PLUS, 16},
    {"Amiga Topaz 2", ANSILOVE_FONT_TOPAZ, 16},
    {"Amiga Topaz 2+", ANSILOVE_FONT_TOPAZ_PLUS, 16},
    {"Amiga P0T-NOoDLE", ANSILOVE_FONT_POT_NOODLE, 16},
    {"Amiga MicroKnight", ANSILOVE_FONT_MICROKNIGHT, 16},
    {"Amiga MicroKnight+", ANSILOVE_FONT_MICROKNIGHT_PLUS, 16},
    {"Amiga mOsOul", ANSILOVE_FONT_MOSOUL, 16},
};

// What every PNG file begins with.
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

// The tallest picture the drawer's PNG library writes (libpng's limit), and the most memory
// that the drawer's image of it may take (a byte a pixel, or four in 24-bit colours).
constexpr long long tallest_picture = 1000000;
constexpr long long most_image_bytes = 256LL << 20;

// The font the form asks for, or the VGA font where the drawer lacks it (said on stderr).
const DrawerFont& font_for(const AnsiForm& form, const std::string& path) {
  for (const DrawerFont& font : drawer_fonts) {
    if (font.name == form.font) return font;
  }
  if (!form.font.empty()) {
    std::string note = "tavok-view: " + path + ": drawn in the IBM VGA font: the drawer has no " +
                       "font \"" + form.font + "\"";
    platform::write_diagnostic(shown_on_one_line(note));
  }
  return drawer_fonts[0];
}

/// True for a font of the PC's (the SAUCE names of those begin "IBM "), which VGA spaces by 9
/// pixels where asked.
bool is_pc_font(const DrawerFont& font) { return font.name.starts_with("IBM "); }

std::string kept(const std::string& path) { return "; " + path + " was left as it was"; }

// Refuses a picture taller than the drawer can make, or one whose image would take more
// memory than a picture may.
void check_size(const AnsiForm& form, const DrawerFont& font, int bits, const std::string& path) {
  long long width = static_cast<long long>(form.columns) * bits;
  long long bytes_per_row = width * font.height * (form.true_colours ? 4 : 1);
  long long most_rows =
      std::min(tallest_picture / font.height, most_image_bytes / std::max(bytes_per_row, 1LL));
  if (form.rows <= most_rows) return;
  throw Failed{path + ": the screens are " + std::to_string(form.rows) +
               " rows, and a picture of " + std::to_string(form.columns) + " columns" +
               (form.true_colours ? " in 24-bit colours" : "") + " holds at most " +
               std::to_string(most_rows) + "; nothing was drawn" + kept(path) +
               "; draw fewer files, or a shorter one"};
}

// Refuses, in the picture's own words, a place where no picture can go: a directory, a FIFO,
// a socket, a device, or one that the file layer will not open (a link of another user's).
// The replacement checks the old picture again on its own descriptor as it opens it.
void check_place(const std::string& path) {
  platform::Result<platform::OpenFile> old = platform::open_for_reading(path);
  bool device =
      old.refusal == platform::Refusal::none && (old.value.character_device || old.value.is_pipe);
  if (old.refusal == platform::Refusal::none) platform::close_handle(old.value.handle);
  if (old.refusal == platform::Refusal::is_directory) {
    throw Failed{path + ": a directory; give the path of the PNG file to write"};
  }
  if (old.refusal == platform::Refusal::not_a_file || device) {
    throw Failed{path + ": not a plain file; give the path of the PNG file to write"};
  }
  // A picture that may be written but not read is the replacement's to judge.
  if (old.refusal != platform::Refusal::none && old.refusal != platform::Refusal::not_found &&
      old.refusal != platform::Refusal::access_denied) {
    throw Failed{path + ": " + reason_of(old.refusal)};
  }
}

// Puts the picture in the place of the file at `path` as tavok puts its files (the one
// replacement of the file layer: a new file beside it, flushed, renamed over it; or where it
// must, the old one written over), and words a failure of it as tavok-view's.
void replace_with(const std::string& path, const std::string& png) {
  check_place(path);
  try {
    replace_file_with(path, png, true);
  } catch (const Failure& failure) {
    // Said as tavok says it on standard error.
    std::string said = failure.subject.empty() ? path : failure.subject;
    said += ": " + std::string(failure_text(failure.number));
    if (!failure.cause.empty()) said += ": " + failure.cause;
    throw Failed{said + kept(path)};
  }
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
  const DrawerFont& font = font_for(form, path);
  settings.icecolors = form.ice;
  settings.columns = static_cast<std::int16_t>(form.columns);
  settings.font = font.number;
  settings.bits = static_cast<std::uint8_t>(is_pc_font(font) && form.nine_pixel ? 9 : 8);
  check_size(form, font, settings.bits, path);
  // The drawer reads the ANSI form where it lies in memory: no file of it is ever made.
  context.buffer = reinterpret_cast<std::uint8_t*>(const_cast<char*>(form.bytes.data()));
  context.length = form.bytes.size();
  context.maplen = 0;
  int drawn = ansilove_ansi(&context, &settings);
  std::string png;
  std::string error;
  if (drawn == 0) {
    png.assign(reinterpret_cast<const char*>(context.png.buffer),
               static_cast<std::size_t>(std::max(context.png.length, 0)));
  } else {
    error = ansilove_error(&context);
  }
  context.buffer = nullptr;  // the form's, not the drawer's to give back
  context.length = context.maplen = 0;
  ansilove_clean(&context);
  if (drawn != 0) throw Failed{path + ": the picture could not be drawn: " + error + kept(path)};
  if (png.rfind(png_signature, 0) != 0) {
    throw Failed{path + ": the picture could not be drawn: the drawer gave no picture" +
                 kept(path)};
  }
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
