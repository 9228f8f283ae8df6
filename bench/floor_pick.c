/* The floor of a pick from a binary quote file: only the steps a pick cannot
 * do without, in C, linked static, with no checks beyond what keeps it from
 * writing garbage. It reads the pointer file beside itself, the count and one
 * index entry of the collection it names, reads and unscrambles that line,
 * and replaces quote.out through a temporary file and a rename. `make bench`
 * times it beside `velmora /F` as the cost no pick can go below.
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define PATH_CAPACITY 4096
#define LINE_CAPACITY 32767

static char directory[PATH_CAPACITY];
static char path[PATH_CAPACITY];
static char temporary[PATH_CAPACITY];
static unsigned char line[LINE_CAPACITY + 2];

static int Fail(void) {
  static const char message[] = "floor_pick: failed\n";
  (void)!write(2, message, sizeof message - 1);
  return 255;
}

static int Join(char* out, const char* name) {
  size_t length = strlen(directory);
  size_t name_length = strlen(name);
  if (length + name_length + 1 > PATH_CAPACITY) {
    return -1;
  }
  memcpy(out, directory, length);
  memcpy(out + length, name, name_length + 1);
  return 0;
}

/* SplitMix64 of the time of day in nanoseconds, as 53 bits in [0, 1). */
static double Draw(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t z = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  return (double)(z >> 11) * 0x1.0p-53;
}

int main(void) {
  ssize_t length = readlink("/proc/self/exe", directory, sizeof directory - 1);
  if (length <= 0) {
    return Fail();
  }
  directory[length] = '\0';
  *(strrchr(directory, '/') + 1) = '\0';

  /* The pointer file's first line names the collection. */
  char name[256];
  if (Join(path, "QUOTE.FIL") != 0) {
    return Fail();
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Fail();
  }
  ssize_t got = read(fd, name, sizeof name - 1);
  close(fd);
  if (got <= 0) {
    return Fail();
  }
  name[got] = '\0';
  name[strcspn(name, "\r\n")] = '\0';
  if (Join(path, name) != 0) {
    return Fail();
  }

  /* The count, one index entry past the title, and its line. */
  fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Fail();
  }
  unsigned char field[6];
  if (pread(fd, field, 2, 22) != 2) {
    return Fail();
  }
  int count = (int16_t)(field[0] | field[1] << 8);
  if (count < 2) {
    return Fail();
  }
  int q = 1 + (int)(Draw() * (count - 1));
  if (pread(fd, field, 6, 24 + 6 * q) != 6) {
    return Fail();
  }
  int32_t position = (int32_t)((uint32_t)field[0] | (uint32_t)field[1] << 8 |
                               (uint32_t)field[2] << 16 | (uint32_t)field[3] << 24);
  int size = (int16_t)(field[4] | field[5] << 8);
  if (position <= 0 || size < 0) {
    return Fail();
  }
  memset(line, 0, (size_t)size);
  if (pread(fd, line, (size_t)size, position - 1) < 0) {
    return Fail();
  }
  close(fd);
  unsigned char chain = 90;
  for (int i = 0; i < size; ++i) {
    line[i] = (unsigned char)(line[i] - chain);
    chain = line[i];
  }
  line[size] = '\r';
  line[size + 1] = '\n';

  /* quote.out is replaced whole: a temporary file beside it, then a rename. */
  if (Join(path, "quote.out") != 0 || Join(temporary, ".floor-pick.tmp") != 0) {
    return Fail();
  }
  fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return Fail();
  }
  if (write(fd, line, (size_t)size + 2) != (ssize_t)size + 2 || close(fd) != 0 ||
      rename(temporary, path) != 0) {
    return Fail();
  }
  return 0;
}
