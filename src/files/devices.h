#ifndef TAVOK_FILES_DEVICES_H
#define TAVOK_FILES_DEVICES_H

#include <array>
#include <string_view>

/// How the file layer reaches a device.
enum class DeviceRoute {
  standard_input,   ///< The keyboard: the process's standard input.
  standard_output,  ///< The screen: the process's standard output.
  printer_port,     ///< A parallel printer port of the host.
  serial_port,      ///< A serial port of the host.
  unavailable,      ///< Named, but never to be had.
};

/// One device that a name reaches instead of a file ("SCRN:", "COM1:9600").
struct DeviceRow {
  std::string_view name;  ///< The four characters before the colon, upper case.
  DeviceRoute route;      ///< How it is reached.
  int port;               ///< The port's number, counted from 1, for a port; else 0.
  bool reads;             ///< May be opened for reading.
  bool writes;            ///< May be opened for writing.
};

/// Every device a name can reach; the file layer reads nothing else about them.
inline constexpr auto devices = std::to_array<DeviceRow>({
    // clang-format off
    {"KYBD", DeviceRoute::standard_input,  0, true,  false},
    {"SCRN", DeviceRoute::standard_output, 0, false, true},
    {"CONS", DeviceRoute::standard_output, 0, false, true},
    {"COM1", DeviceRoute::serial_port,     1, true,  true},
    {"COM2", DeviceRoute::serial_port,     2, true,  true},
    {"LPT1", DeviceRoute::printer_port,    1, false, true},
    {"LPT2", DeviceRoute::printer_port,    2, false, true},
    {"LPT3", DeviceRoute::printer_port,    3, false, true},
    {"PIPE", DeviceRoute::unavailable,     0, false, false},
    // clang-format on
});

#endif
