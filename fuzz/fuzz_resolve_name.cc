// Resolves arbitrary names: a device, or a complete name of at most 129 characters whose own
// components are upper-case 8.3 names without refused characters; otherwise 52, 64 or 68.

#include <string>
#include <vector>

#include "files/name_rules.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Text name(reinterpret_cast<const char*>(data), size);
  try {
    char letter = drive_of(name, 'C');
    // drive_of sits inside the try as well, so a failure it throws is held to the same three
    // numbers.
    ResolvedName resolved =
        resolve_name(name, Drive{letter, letter == 'C', {"home", "sysop", "board"}});
    if (resolved.device != nullptr) return 0;
    require(resolved.complete.size() <= 129, "complete name over 129 characters");
    // Only C: passes here, so a name given another drive letter must end as a device or a failure.
    require(resolved.complete.rfind("C:\\", 0) == 0, "complete name without its drive");
    for (const NameComponent& component : resolved.components) {
      // A lower-case component such as "home" would fail the upper-case check below.
      if (component.from_host) continue;
      require(!component.text.empty(), "empty component");
      // Shortening a finished component again must change nothing.
      require(short_component(component.text) == component.text, "component not in 8.3 form");
      require(upper_case(component.text) == component.text, "component not upper case");
      for (char byte : component.text) {
        // Without the cast, a byte such as 0xE9 would be negative where char is signed and fail as
        // a control character.
        require(static_cast<unsigned char>(byte) >= 0x20 &&
                    Text("\"+,:;<=>[]|*?\\/").find(byte) == Text::npos,
                "refused character in a component");
      }
    }
  } catch (const Failure& failure) {
    require_number(failure, {52, 64, 68});
  }
  return 0;
}
