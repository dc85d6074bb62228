// The POSIX process: its command line, its standard streams at the start, the signals that
// end it (held back while a file is replaced), pauses, and what its processor runs.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#if defined(__GLIBC__) && !defined(__clang__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <sys/platform/x86.h>
#endif
#endif

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix_host.h"

namespace platform {

using posix::retrying;

namespace {

// The catchable signals whose default action ends the process. The key wait restores the
// terminal before any of them ends it; replacing a file holds back those that another process
// can send, so that no run dies between creating its new file and renaming or removing it.
// (SIGXFSZ is not among them: begin_run ignores it.)
struct EndingSignal {
  int number;
  bool can_be_held;  ///< False for the faults that the process raises itself.
};

// clang-format off
const EndingSignal ending_signals[] = {
    {SIGHUP, true},    {SIGQUIT, true},   {SIGTERM, true},   {SIGUSR1, true},
    {SIGUSR2, true},   {SIGALRM, true},   {SIGVTALRM, true}, {SIGPROF, true},
    {SIGXCPU, true},   {SIGIO, true},     {SIGSYS, true},
    {SIGTRAP, true},   {SIGABRT, true},
#ifdef SIGPWR
    {SIGPWR, true},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, true},
#endif
    {SIGSEGV, false},  {SIGBUS, false},   {SIGILL, false},   {SIGFPE, false},
};
// clang-format on

// The set of ending signals that can be held, the real-time ones included.
sigset_t holdable_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const EndingSignal& signal : ending_signals) {
    if (signal.can_be_held) sigaddset(&set, signal.number);
  }
  // The interrupt key, which tavok ignores and a companion run from the shell does not: it
  // waits as the others do while a file is replaced.
  sigaddset(&set, SIGINT);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    sigaddset(&set, number);
#endif
  return set;
}

int held_count = 0;
sigset_t mask_before_holding;

}  // namespace

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

ClosedStreams open_closed_standard_streams() {
  // A standard stream that was closed gets the null device, so that no file the program opens
  // can take its number and receive what is meant for the stream.
  ClosedStreams closed;
  bool* noted[] = {&closed.input, &closed.output, &closed.error};
  // One look at all three: a descriptor that is not open comes back marked POLLNVAL.
  struct pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  bool looked = retrying([&] { return ::poll(streams, 3, 0); }) >= 0;
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    bool is_closed = looked ? (streams[stream].revents & POLLNVAL) != 0
                            : ::fcntl(stream, F_GETFD) == -1 && errno == EBADF;
    if (is_closed) {
      *noted[stream] = true;
      int null = retrying([&] { return ::open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY); });
      if (null >= 0 && null != stream) {
        ::dup2(null, stream);
        ::close(null);
      }
    }
  }
  return closed;
}

void begin_run() {
  open_closed_standard_streams();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  // A write past the file size limit then fails with EFBIG, reported as a full disk.
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void fail_writes_past_size_limit() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void end_process(int status) { std::exit(status); }

void hold_ending_signals() {
  if (held_count++ > 0) return;
  static const sigset_t held = holdable_signals();
  ::sigprocmask(SIG_BLOCK, &held, &mask_before_holding);
}

void release_ending_signals() {
  if (held_count == 0 || --held_count > 0) return;
  ::sigprocmask(SIG_SETMASK, &mask_before_holding, nullptr);
}

void posix::catch_ending_signals(void (*handler)(int)) {
  struct sigaction catching {};
  catching.sa_handler = handler;
  sigemptyset(&catching.sa_mask);
  for (const EndingSignal& signal : ending_signals)
    ::sigaction(signal.number, &catching, nullptr);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    ::sigaction(number, &catching, nullptr);
#endif
}

void posix::sleep_milliseconds(unsigned milliseconds) {
  struct timespec pause {
    static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L
  };
  retrying([&] { return ::nanosleep(&pause, &pause); });
}

bool processor_runs_avx2() {
// (glibc's header is C to clang, which builds the fuzz targets; they take the cpuid path.)
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  return CPU_FEATURE_ACTIVE(AVX2);  // from what the C library learnt at start
#elif defined(__x86_64__)
  unsigned eax, ebx, ecx, edx;
  __cpuid(0, eax, ebx, ecx, edx);
  if (eax < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  if (!(ecx & bit_OSXSAVE) || !(ecx & bit_AVX)) return false;
  unsigned saved_low, saved_high;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  if ((saved_low & 0x6) != 0x6) return false;  // the SSE and AVX register states
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0;
#else
  return false;
#endif
}

}  // namespace platform
