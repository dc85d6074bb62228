// Reads tavok.txt twice in 512-byte blocks, as a run of tavok does at the least, and does
// nothing with the bytes: the floor that a run's time is compared with.

#include <fcntl.h>
#include <unistd.h>

int main() {
  char block[512];
  for (int pass = 0; pass < 2; ++pass) {
    int file = ::open("tavok.txt", O_RDONLY);
    if (file < 0) return 1;
    while (::read(file, block, sizeof block) > 0) {
    }
    ::close(file);
  }
  return 0;
}
