/* gl2: one text line per posting of the transaction files. */
#include "limit.h"

/* --- transaction files ----------------------------------------------------------- */


uint64_t scan_gl2(const char* path, LineFn fn, void* ctx) {
  /* A missing file counts as zero lines, so the remaining files still get scanned. */
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    die("cannot open", path);
  }
  /* The chunk size is a multiple of the 256-byte block, so a block never straddles two reads. The
     buffer is static: the entry and line pointers passed to fn are overwritten by later reads, and
     fn must not start another scan. */
  enum { kChunk = 4096 * 256 };
  static uint8_t chunk[kChunk];
  uint64_t lines = 0;
  for (;;) {
    size_t got = 0;
    /* Short reads are topped up, so a chunk that is still not full means end of file. */
    while (got < kChunk) {
      ssize_t r = read(fd, chunk + got, kChunk - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) die("cannot read", path);
      if (r == 0) break;
      got += (size_t)r;
    }
    for (size_t b = 0; b + 256 <= got; b += 256) {
      const uint8_t* block = chunk + b;
      int count = get16(block + 2);
      int off = 4;
      for (int e = 0; e < count; ++e) {
        if (off + 36 > 256) break;
        const uint8_t* entry = block + off;
        int n = entry[0];
        /* The room test is stricter than the limit of 16: after the 4-byte header, n = 12 gives 4
           + 36 + 216 = 256 and just fits, while 13 ends the block. */
        if (n < 1 || n > 16 || off + 36 + 18 * n > 256) break;
        for (int k = 0; k < n; ++k) fn(ctx, entry, entry + 36 + 18 * k);
        lines += (uint64_t)n;
        off += 36 + 18 * n;
      }
    }
    if (got < kChunk) break;
  }
  close(fd);
  return lines;
}

typedef struct {
  Out out;
  int checksOnly;
  uint64_t written;
} Gl2Text;

static void gl2_line(void* ctx, const uint8_t* entry, const uint8_t* line) {
  Gl2Text* t = ctx;
  int code = entry[1];
  if (t->checksOnly && !is_check(code)) return;
  char* p0 = out_room(&t->out, 128);
  char* p = put_date(p0, entry + 26);
  *p++ = ' ';
  p = put_int(p, code, 3);
  *p++ = ' ';
  p = put_reference(p, code, entry + 2, entry + 6);
  p = put_bytes(p, entry + 6, 20);
  *p++ = ' ';
  p = put_bytes(p, line, 10);
  p = put_cents(p, mbf_double(line + 10), 16);
  *p++ = '\n';
  /* The line counts as output only here, so out_room must come before each line. */
  t->out.used += (size_t)(p - p0);
  ++t->written;
}

int cmd_gl2(int argc, char** argv) {
  int i = 0;
  Gl2Text t;
  memset(&t, 0, sizeof t);
  if (i < argc && strcmp(argv[i], "--checks") == 0) {
    t.checksOnly = 1;
    ++i;
  }
  if (argc - i < 2) return 2;
  out_open(&t.out, argv[i++]);
  uint64_t lines = 0;
  /* lines counts the postings scanned, written those that passed the filter. */
  for (; i < argc; ++i) lines += scan_gl2(argv[i], gl2_line, &t);
  out_close(&t.out);
  printf("lines=%llu\nwritten=%llu\nbytes=%llu\n", (unsigned long long)lines,
         (unsigned long long)t.written, (unsigned long long)t.out.total);
  return 0;
}
