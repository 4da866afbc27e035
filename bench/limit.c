/* kp_bench_limit: the least work each measured operation has to do on the
 * same files, so the benchmark can say how far a program is from the disk.
 * Plain C with no library of the suite; every pass reads its inputs, does
 * the decoding the operation cannot avoid, writes its output through one
 * buffer and syncs it before it exits (the programs sync what they write).
 * Amounts and balances are carried as the MBF bytes they are stored as.
 *
 *   kp_bench_limit gl2 [--checks] OUT GL2...
 *       one text line per posting of the transaction files (with --checks,
 *       only codes 1, 3, 8, 9: the check register)
 *   kp_bench_limit ytd-build CURRENT.GL1 FIRST.GL1 AA1 AA2 GL2...
 *       the year-to-date index and line files, chained per account, with
 *       their end markers: byte for byte what LEDYTD writes
 *   kp_bench_limit ytd-print AA1 AA2 OUT
 *       every account's chain walked, one text line per line record plus
 *       the beginning, total and empty lines of each account
 *   kp_bench_limit journal JOURNAL
 *       glpost's least work: every line of the journal split into its
 *       fields, account names looked up in a hash table, amounts to cents,
 *       each transaction checked to balance; nothing is written
 *   kp_bench_limit chart GL1 OUT
 *       one text line per chart account (the export)
 *   kp_bench_limit noop
 *       a process that starts and exits
 *
 * Prints "key=value" lines on stdout (lines=, bytes=, ...); exit 0 done,
 * 1 on an I/O error or bad input, 2 on wrong usage.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static void die(const char* what, const char* path) {
  fprintf(stderr, "kp_bench_limit: %s %s: %s\n", what, path, strerror(errno));
  exit(1);
}

/* --- input ------------------------------------------------------------------ */

typedef struct {
  uint8_t* data;
  size_t size;
} Bytes;

static Bytes read_all(const char* path) {
  Bytes b = {NULL, 0};
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return b; /* a missing file reads as empty */
    die("cannot open", path);
  }
  struct stat st;
  if (fstat(fd, &st) != 0) die("cannot stat", path);
  b.size = (size_t)st.st_size;
  b.data = malloc(b.size ? b.size : 1);
  if (!b.data) die("out of memory reading", path);
  size_t done = 0;
  while (done < b.size) {
    ssize_t r = read(fd, b.data + done, b.size - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) die("cannot read", path);
    done += (size_t)r;
  }
  close(fd);
  return b;
}

/* --- output: one buffer, written when full, synced at the end ----------------- */

typedef struct {
  int fd;
  const char* path;
  char* buf;
  size_t used, cap;
  uint64_t total;
} Out;

static void out_open(Out* o, const char* path) {
  o->fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (o->fd < 0) die("cannot create", path);
  o->path = path;
  o->cap = 1 << 20;
  o->buf = malloc(o->cap);
  o->used = 0;
  o->total = 0;
  if (!o->buf) die("out of memory for", path);
}

static void write_all(int fd, const void* data, size_t n, const char* path) {
  const char* p = data;
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) die("cannot write", path);
    p += w;
    n -= (size_t)w;
  }
}

static void out_flush(Out* o) {
  write_all(o->fd, o->buf, o->used, o->path);
  o->total += o->used;
  o->used = 0;
}

/* Room for n more bytes. */
static char* out_room(Out* o, size_t n) {
  if (o->used + n > o->cap) out_flush(o);
  return o->buf + o->used;
}

static void out_close(Out* o) {
  out_flush(o);
  if (fsync(o->fd) != 0) die("cannot sync", o->path);
  if (close(o->fd) != 0) die("cannot close", o->path);
  free(o->buf);
}

/* --- numbers ------------------------------------------------------------------ */

static int16_t get16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
static void put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v & 0xFF);
  p[1] = (uint8_t)((v >> 8) & 0xFF);
}

/* MBF double to IEEE: 56 significant bits to 53, to nearest, ties to even. */
static double mbf_double(const uint8_t* b) {
  if (b[7] == 0) return 0.0;
  uint64_t m = (uint64_t)1 << 55;
  m |= (uint64_t)(b[6] & 0x7F) << 48;
  for (int i = 0; i < 6; ++i) m |= (uint64_t)b[i] << (8 * i);
  uint64_t kept = m >> 3;
  unsigned dropped = (unsigned)(m & 7);
  if (dropped > 4 || (dropped == 4 && (kept & 1))) ++kept;
  double v = ldexp((double)kept, b[7] - 128 - 53);
  return (b[6] & 0x80) ? -v : v;
}

/* a - b in MBF arithmetic: exact, then rounded once to 56 mantissa bits (to
 * nearest, ties to even), as LEDYTD makes a beginning-of-year balance. */
__extension__ typedef unsigned __int128 u128;

typedef struct {
  int negative, exponent; /* exponent 0: zero */
  uint64_t mantissa;      /* 56 bits, the implied 1 at bit 55 */
} Unpacked;

static Unpacked mbf_unpack(const uint8_t* b) {
  Unpacked u = {0, b[7], 0};
  if (u.exponent == 0) return u;
  u.negative = (b[6] & 0x80) != 0;
  u.mantissa = ((uint64_t)1 << 55) | ((uint64_t)(b[6] & 0x7F) << 48);
  for (int i = 0; i < 6; ++i) u.mantissa |= (uint64_t)b[i] << (8 * i);
  return u;
}

static void mbf_pack(int negative, int exponent, uint64_t mantissa, uint8_t* b) {
  for (int i = 0; i < 6; ++i) b[i] = (uint8_t)(mantissa >> (8 * i));
  b[6] = (uint8_t)(((mantissa >> 48) & 0x7F) | (negative ? 0x80 : 0));
  b[7] = (uint8_t)exponent;
}

static void mbf_difference(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  Unpacked x = mbf_unpack(a), y = mbf_unpack(b);
  y.negative = !y.negative;
  if (y.exponent == 0) {
    memcpy(out, a, 8);
    return;
  }
  if (x.exponent == 0) {
    mbf_pack(y.negative, y.exponent, y.mantissa, out);
    return;
  }
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.mantissa < y.mantissa)) {
    Unpacked t = x;
    x = y;
    y = t;
  }
  enum { kGuard = 70 };
  const u128 big = (u128)x.mantissa << kGuard;
  const int shift = x.exponent - y.exponent;
  u128 small = 1;
  if (shift < 56 + kGuard) {
    const u128 full = (u128)y.mantissa << kGuard;
    small = full >> shift;
    if ((small << shift) != full) small |= 1;
  }
  const u128 r = x.negative == y.negative ? big + small : big - small;
  memset(out, 0, 8);
  if (r == 0) return;
  int top = 127;
  while (((r >> top) & 1) == 0) --top;
  const int drop = top - 55;
  uint64_t kept = (uint64_t)(r >> drop);
  const u128 rest = r & (((u128)1 << drop) - 1), half = (u128)1 << (drop - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  int exponent = x.exponent + top - (55 + kGuard);
  if (kept == (uint64_t)1 << 56) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent < 1 || exponent > 255) return;
  mbf_pack(x.negative, exponent, kept, out);
}

static float mbf_single(const uint8_t* b) {
  if (b[3] == 0) return 0.0f;
  uint32_t m = (1u << 23) | ((uint32_t)(b[2] & 0x7F) << 16) | ((uint32_t)b[1] << 8) | b[0];
  float v = (float)ldexp((double)m, b[3] - 128 - 24);
  return (b[2] & 0x80) ? -v : v;
}

/* `a` in decimal after the `n` characters already in `tmp` (kept in reverse),
 * with its sign, right-aligned in `width`. */
static char* put_digits(char* p, char* tmp, int n, unsigned long long a, int neg, int width) {
  do {
    tmp[n++] = (char)('0' + a % 10);
    a /= 10;
  } while (a > 0);
  if (neg) tmp[n++] = '-';
  for (int i = n; i < width; ++i) *p++ = ' ';
  while (n > 0) *p++ = tmp[--n];
  return p;
}

/* Right-justified in `width` columns: digits, a point and two decimals, a
 * minus sign in front when negative. */
static char* put_cents(char* p, double amount, int width) {
  long long c = llround(amount * 100.0);
  int neg = c < 0;
  unsigned long long a = (unsigned long long)(neg ? -c : c);
  char tmp[32];
  int n = 0;
  tmp[n++] = (char)('0' + a % 10);
  a /= 10;
  tmp[n++] = (char)('0' + a % 10);
  a /= 10;
  tmp[n++] = '.';
  return put_digits(p, tmp, n, a, neg, width);
}

static char* put_int(char* p, long v, int width) {
  char tmp[24];
  int neg = v < 0;
  return put_digits(p, tmp, 0, (unsigned long long)(neg ? -v : v), neg, width);
}

static char* put_bytes(char* p, const uint8_t* s, size_t n) {
  memcpy(p, s, n);
  return p + n;
}

/* "MM/DD/YY" from six digits. */
static char* put_date(char* p, const uint8_t* d) {
  p[0] = (char)d[0];
  p[1] = (char)d[1];
  p[2] = '/';
  p[3] = (char)d[2];
  p[4] = (char)d[3];
  p[5] = '/';
  p[6] = (char)d[4];
  p[7] = (char)d[5];
  return p + 8;
}

static int is_check(int code) { return code == 1 || code == 3 || code == 8 || code == 9; }

static int has_nul(const uint8_t* s, size_t n) { return memchr(s, 0, n) != NULL; }

/* The reference as the registers print it: a number for checks, vouchers
 * and other codes (or codes 2, 4, 5, 6 with a NUL in the description),
 * else its four characters. */
static char* put_reference(char* p, int code, const uint8_t* ref, const uint8_t* desc) {
  int number = !(code == 2 || code == 4 || code == 5 || code == 6) || has_nul(desc, 20);
  if (number) {
    memcpy(p, is_check(code) ? "Ck.#" : "Vr.#", 4);
    p = put_int(p + 4, (long)mbf_single(ref), 6);
    *p++ = ':';
  } else {
    p = put_bytes(p, ref, 4);
    *p++ = ' ';
  }
  return p;
}

/* --- transaction files ----------------------------------------------------------- */

/* Calls line(entry, line) for every line of the file, by the reading rules:
 * blocks in order, empty blocks skipped, a bad line count ends the block. */
typedef void (*LineFn)(void* ctx, const uint8_t* entry, const uint8_t* line);

static uint64_t scan_gl2(const char* path, LineFn fn, void* ctx) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    die("cannot open", path);
  }
  enum { kChunk = 4096 * 256 };
  static uint8_t chunk[kChunk];
  uint64_t lines = 0;
  for (;;) {
    size_t got = 0;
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
  t->out.used += (size_t)(p - p0);
  ++t->written;
}

static int cmd_gl2(int argc, char** argv) {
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
  for (; i < argc; ++i) lines += scan_gl2(argv[i], gl2_line, &t);
  out_close(&t.out);
  printf("lines=%llu\nwritten=%llu\nbytes=%llu\n", (unsigned long long)lines, (unsigned long long)t.written,
         (unsigned long long)t.out.total);
  return 0;
}

/* --- year-to-date build ------------------------------------------------------------- */

typedef struct {
  uint8_t* index; /* 64-byte index records */
  long accounts;  /* the catch-all included */
  uint32_t* first;
  uint32_t* last;
  uint8_t* lines; /* 64-byte line records */
  size_t lineCount, lineCap;
} Ytd;

/* Binary search over index records 1..accounts; 0 when absent. */
static long find_account(const Ytd* y, const uint8_t* account) {
  long low = 0, high = y->accounts + 1;
  while (high - low > 1) {
    long mid = (low + high) / 2;
    int c = memcmp(y->index + (size_t)(mid - 1) * 64, account, 10);
    if (c < 0) {
      low = mid;
    } else if (c > 0) {
      high = mid;
    } else {
      return mid;
    }
  }
  return 0;
}

static uint8_t* new_line(Ytd* y) {
  if (y->lineCount == y->lineCap) {
    y->lineCap = y->lineCap ? y->lineCap * 2 : 1 << 16;
    y->lines = realloc(y->lines, y->lineCap * 64);
    if (!y->lines) die("out of memory for", "the line records");
  }
  uint8_t* r = y->lines + y->lineCount * 64;
  ++y->lineCount;
  memset(r, 0, 64);
  return r;
}

static void put_number(uint8_t* low, uint8_t* high, uint32_t n) {
  put16(low, n & 0xFFFF);
  put16(high, n >> 16);
}

static void ytd_line(void* ctx, const uint8_t* entry, const uint8_t* line) {
  Ytd* y = ctx;
  long account = find_account(y, line);
  /* A record number whose low half is FD FD holds an empty filler record. */
  if (((y->lineCount + 1) & 0xFFFF) == 0xFDFD) {
    uint8_t* f = new_line(y);
    memset(f + 2, ' ', 6);
    memset(f + 20, ' ', 20);
  }
  uint8_t* r = new_line(y);
  const uint32_t n = (uint32_t)y->lineCount;
  memcpy(r + 2, entry + 26, 6);
  memcpy(r + 8, line + 10, 8);
  memcpy(r + 16, entry + 2, 4);
  memcpy(r + 20, entry + 6, 20);
  r[40] = entry[1];
  if (account == 0) {
    account = y->accounts;
    memset(r + 34, ' ', 6);
    r[34] = '-';
    memcpy(r + 35, line, 5);
  }
  const size_t k = (size_t)(account - 1);
  if (y->first[k] == 0) {
    y->first[k] = n;
  } else {
    uint8_t* prev = y->lines + (size_t)(y->last[k] - 1) * 64;
    put_number(prev, prev + 41, n);
  }
  y->last[k] = n;
}

/* Writes records and the end marker (the last record again, beginning FD FD). */
static void write_records(const char* path, const uint8_t* records, size_t count) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot create", path);
  if (count > 0) {
    write_all(fd, records, count * 64, path);
    uint8_t marker[64];
    memcpy(marker, records + (count - 1) * 64, 64);
    marker[0] = marker[1] = 0xFD;
    write_all(fd, marker, 64, path);
  }
  if (fsync(fd) != 0) die("cannot sync", path);
  if (close(fd) != 0) die("cannot close", path);
}

static int cmd_ytd_build(int argc, char** argv) {
  if (argc < 4) return 2;
  Ytd y;
  memset(&y, 0, sizeof y);
  Bytes current = read_all(argv[0]);
  size_t records = current.size / 128;
  long chartAccounts = 0;
  for (size_t r = 1; r < records && current.data[r * 128] != 0; ++r) ++chartAccounts;
  y.accounts = chartAccounts + 1;
  y.index = calloc((size_t)y.accounts, 64);
  y.first = calloc((size_t)y.accounts, sizeof(uint32_t));
  y.last = calloc((size_t)y.accounts, sizeof(uint32_t));
  if (!y.index || !y.first || !y.last) die("out of memory for", "the index");
  for (long a = 0; a < chartAccounts; ++a) {
    const uint8_t* c = current.data + (size_t)(a + 1) * 128;
    uint8_t* x = y.index + (size_t)a * 64;
    memcpy(x, c + 1, 10);
    memcpy(x + 10, c + 11, 30);
    memcpy(x + 48, c + 60, 8);
  }
  uint8_t* z = y.index + (size_t)chartAccounts * 64;
  memset(z, 'Z', 10);
  memset(z + 10, ' ', 30);
  memcpy(z + 10, "ACCOUNTS NOT FOUND", 18);
  free(current.data);

  /* Beginning balances: current balance minus period change of month 1. */
  Bytes first = read_all(argv[1]);
  for (size_t r = 1; r < first.size / 128; ++r) {
    const uint8_t* c = first.data + r * 128;
    if (c[0] == 0) continue;
    long k = find_account(&y, c + 1);
    if (k != 0) mbf_difference(c + 60, c + 52, y.index + (size_t)(k - 1) * 64 + 40);
  }
  free(first.data);

  uint64_t lines = 0;
  for (int i = 4; i < argc; ++i) lines += scan_gl2(argv[i], ytd_line, &y);
  for (long a = 0; a < y.accounts; ++a) {
    uint8_t* x = y.index + (size_t)a * 64;
    put_number(x + 56, x + 60, y.first[a]);
    put_number(x + 58, x + 62, y.last[a]);
  }
  write_records(argv[2], y.index, (size_t)y.accounts);
  write_records(argv[3], y.lines, y.lineCount);
  printf("lines=%llu\naccounts=%ld\nrecords=%zu\nbytes=%zu\n", (unsigned long long)lines, y.accounts, y.lineCount,
         (y.lineCount + (size_t)y.accounts + 2) * 64);
  return 0;
}

/* --- year-to-date print --------------------------------------------------------------- */

/* A line file of more than 65535 records is wide: its record numbers keep
 * their high halves in bytes that narrow files leave unread. */
static uint32_t get_number(const uint8_t* low, const uint8_t* high, int wide) {
  return (uint32_t)(uint16_t)get16(low) | (wide ? (uint32_t)(uint16_t)get16(high) << 16 : 0);
}

/* Records before the end marker among the last two. */
static size_t record_count(const Bytes* b) {
  size_t n = b->size / 64;
  for (size_t r = n > 2 ? n - 2 : 1; r <= n; ++r) {
    const uint8_t* p = b->data + (r - 1) * 64;
    if (p[0] == 0xFD && p[1] == 0xFD) return r - 1;
  }
  return n;
}

static int cmd_ytd_print(int argc, char** argv) {
  if (argc != 3) return 2;
  Bytes index = read_all(argv[0]);
  Bytes lines = read_all(argv[1]);
  const size_t accounts = record_count(&index), count = record_count(&lines);
  const int wide = count > 0xFFFF;
  Out o;
  out_open(&o, argv[2]);
  uint64_t printed = 0;
  double grand = 0;
  for (size_t a = 0; a < accounts; ++a) {
    const uint8_t* x = index.data + a * 64;
    const double begin = mbf_double(x + 40);
    char* p0 = out_room(&o, 256);
    char* p = p0;
    memcpy(p, "A/C #", 5);
    p = put_bytes(p + 5, x, 10);
    memcpy(p, " - ", 3);
    p = put_bytes(p + 3, x + 10, 30);
    memcpy(p, "\n********** Beginning Balance", 29);
    p = put_cents(p + 29, begin, 29);
    memcpy(p, " **\n", 4);
    o.used += (size_t)(p + 4 - p0);
    double total = 0;
    /* The chain, cut where a pointer leaves the file or after count steps. */
    uint32_t n = get_number(x + 56, x + 60, wide);
    for (size_t steps = 0; n >= 1 && n <= count && steps < count; ++steps) {
      const uint8_t* r = lines.data + (size_t)(n - 1) * 64;
      const double amount = mbf_double(r + 8);
      total += amount;
      p0 = out_room(&o, 128);
      p = put_date(p0, r + 2);
      p = put_int(p, r[40], 3);
      *p++ = ' ';
      p = put_reference(p, r[40], r + 16, r + 20);
      p = put_bytes(p, r + 20, 20);
      p = put_cents(p, amount, 16);
      memcpy(p, " \n", 2);
      o.used += (size_t)(p + 2 - p0);
      ++printed;
      n = get_number(r, r + 41, wide);
    }
    const int catchAll = memcmp(x, "ZZZZZZZZZZ", 10) == 0;
    const double ending = catchAll ? total : mbf_double(x + 48);
    const int mark = fabs(begin - ending + total) > 0.004999999888;
    p0 = out_room(&o, 256);
    p = p0;
    memcpy(p, "                                                                          *\n", 76);
    p += 76;
    memcpy(p, "********** Tot.Entries/Ending Bal.", 34);
    p = put_cents(p + 34, total, 16);
    p = put_cents(p, ending, 16);
    memcpy(p, mark ? " XX\n \n" : " **\n \n", 6);
    o.used += (size_t)(p + 6 - p0);
    grand += ending;
  }
  if (fabs(grand) > 0.004999999888) {
    char* p0 = out_room(&o, 128);
    char* p = p0;
    memcpy(p, " \n \nGrand Total :", 17);
    p = put_cents(p + 17, grand, 30);
    *p++ = '\n';
    o.used += (size_t)(p - p0);
  }
  out_close(&o);
  printf("accounts=%zu\nlines=%llu\nbytes=%llu\n", accounts, (unsigned long long)printed,
         (unsigned long long)o.total);
  return 0;
}

/* --- journal parse ---------------------------------------------------------------------- */

typedef struct {
  const char* name;
  size_t length;
  int used;
} Slot;

typedef struct {
  Slot* slots;
  size_t mask;
  size_t count;
} Names;

static uint64_t hash(const char* s, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ (uint8_t)s[i]) * 1099511628211ull;
  return h;
}

/* The slot of the name: found, or the free one where it would go. */
static Slot* names_slot(Names* t, const char* s, size_t n) {
  size_t i = (size_t)hash(s, n) & t->mask;
  while (t->slots[i].used && !(t->slots[i].length == n && memcmp(t->slots[i].name, s, n) == 0)) {
    i = (i + 1) & t->mask;
  }
  return &t->slots[i];
}

static void names_add(Names* t, const char* s, size_t n) {
  if ((t->count + 1) * 2 > t->mask + 1) {
    Names bigger = {calloc((t->mask + 1) * 2, sizeof(Slot)), (t->mask + 1) * 2 - 1, 0};
    if (!bigger.slots) die("out of memory for", "the account names");
    for (size_t i = 0; i <= t->mask; ++i) {
      if (t->slots[i].used) *names_slot(&bigger, t->slots[i].name, t->slots[i].length) = t->slots[i];
    }
    bigger.count = t->count;
    free(t->slots);
    *t = bigger;
  }
  Slot* slot = names_slot(t, s, n);
  if (!slot->used) {
    slot->name = s;
    slot->length = n;
    slot->used = 1;
    ++t->count;
  }
}

/* The account name of a posting or declaration: up to two spaces, a tab or
 * a ';'. */
static size_t name_length(const char* s, const char* end) {
  const char* p = s;
  while (p < end && *p != '\t' && *p != ';' && !(p[0] == ' ' && p + 1 < end && p[1] == ' ')) ++p;
  while (p > s && p[-1] == ' ') --p;
  return (size_t)(p - s);
}

/* "-123.45" to cents; 1 when well formed. */
static int parse_cents(const char* s, const char* end, long long* cents) {
  int neg = 0;
  if (s < end && *s == '-') {
    neg = 1;
    ++s;
  }
  long long v = 0;
  int digits = 0, decimals = -1;
  for (; s < end && *s != ' ' && *s != ';' && *s != '\t'; ++s) {
    if (*s == '.' && decimals < 0) {
      decimals = 0;
    } else if (*s >= '0' && *s <= '9') {
      v = v * 10 + (*s - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (*s != ',') {
      return 0;
    }
  }
  if (digits == 0 || decimals > 2) return 0;
  for (int d = decimals < 0 ? 0 : decimals; d < 2; ++d) v *= 10;
  *cents = neg ? -v : v;
  return 1;
}

static int cmd_journal(int argc, char** argv) {
  if (argc != 1) return 2;
  int fd = open(argv[0], O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("cannot open", argv[0]);
  struct stat st;
  if (fstat(fd, &st) != 0) die("cannot stat", argv[0]);
  const size_t size = (size_t)st.st_size;
  const char* text = size ? mmap(NULL, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : "";
  if (text == MAP_FAILED) die("cannot map", argv[0]);
  close(fd);
  const char* end = text + size;

  Names names = {calloc(1024, sizeof(Slot)), 1023, 0};
  if (!names.slots) die("out of memory for", "the account names");
  unsigned long long transactions = 0, postings = 0, errors = 0, lineNumber = 0;
  long long balance = 0;
  int open = 0;
  long checksum = 0;
  for (const char* line = text; line < end;) {
    const char* nl = memchr(line, '\n', (size_t)(end - line));
    const char* stop = nl ? nl : end;
    ++lineNumber;
    if (line == stop) {
      if (open && balance != 0) ++errors;
      open = 0;
    } else if (*line == ';') {
      /* a comment */
    } else if (*line == ' ' || *line == '\t') {
      const char* p = line;
      while (p < stop && (*p == ' ' || *p == '\t')) ++p;
      if (p < stop && *p != ';') {
        const size_t n = name_length(p, stop);
        const Slot* slot = names_slot(&names, p, n);
        if (!slot->used) ++errors;
        const char* a = p + n;
        while (a < stop && *a == ' ') ++a;
        long long cents = 0;
        if (!parse_cents(a, stop, &cents)) ++errors;
        balance += cents;
        ++postings;
      }
    } else if (stop - line > 8 && memcmp(line, "account ", 8) == 0) {
      const char* p = line + 8;
      names_add(&names, p, name_length(p, stop));
    } else if (line[0] >= '0' && line[0] <= '9') {
      /* YYYY-MM-DD, an optional (code), the description, "; code: XX". */
      if (open && balance != 0) ++errors;
      if (stop - line < 10 || line[4] != '-' || line[7] != '-') ++errors;
      const int month = (line[5] - '0') * 10 + (line[6] - '0');
      const int day = (line[8] - '0') * 10 + (line[9] - '0');
      if (month < 1 || month > 12 || day < 1 || day > 31) ++errors;
      const char* p = line + 10;
      while (p < stop && *p == ' ') ++p;
      if (p < stop && *p == '(') {
        const char* close = memchr(p, ')', (size_t)(stop - p));
        if (!close) ++errors;
        p = close ? close + 1 : stop;
      }
      const char* semi = memchr(p, ';', (size_t)(stop - p));
      checksum += (semi ? semi : stop) - p;
      open = 1;
      balance = 0;
      ++transactions;
    }
    line = stop + 1;
  }
  if (open && balance != 0) ++errors;
  printf("accounts=%zu\ntransactions=%llu\npostings=%llu\nerrors=%llu\nlines=%llu\ndescription_bytes=%ld\n",
         names.count, transactions, postings, errors, lineNumber, checksum);
  return errors == 0 ? 0 : 1;
}

/* --- chart (export) --------------------------------------------------------------------- */

static int cmd_chart(int argc, char** argv) {
  if (argc != 2) return 2;
  Bytes chart = read_all(argv[0]);
  Out o;
  out_open(&o, argv[1]);
  size_t accounts = 0;
  for (size_t r = 1; r < chart.size / 128 && chart.data[r * 128] != 0; ++r) {
    const uint8_t* c = chart.data + r * 128;
    char* p0 = out_room(&o, 128);
    char* p = p0;
    *p++ = '"';
    p = put_bytes(p, c + 1, 10);
    memcpy(p, "\",\"", 3);
    p = put_bytes(p + 3, c + 11, 30);
    *p++ = '"';
    *p++ = ',';
    p = put_cents(p, mbf_double(c + 60), 16);
    memcpy(p, "\r\n", 2);
    o.used += (size_t)(p + 2 - p0);
    ++accounts;
  }
  out_close(&o);
  printf("accounts=%zu\nbytes=%llu\n", accounts, (unsigned long long)o.total);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: kp_bench_limit gl2|ytd-build|ytd-print|journal|chart|noop ARGS...\n");
    return 2;
  }
  const char* cmd = argv[1];
  int rc = 2;
  if (strcmp(cmd, "gl2") == 0) rc = cmd_gl2(argc - 2, argv + 2);
  else if (strcmp(cmd, "ytd-build") == 0) rc = cmd_ytd_build(argc - 2, argv + 2);
  else if (strcmp(cmd, "ytd-print") == 0) rc = cmd_ytd_print(argc - 2, argv + 2);
  else if (strcmp(cmd, "journal") == 0) rc = cmd_journal(argc - 2, argv + 2);
  else if (strcmp(cmd, "chart") == 0) rc = cmd_chart(argc - 2, argv + 2);
  else if (strcmp(cmd, "noop") == 0) rc = 0;
  if (rc == 2) fprintf(stderr, "kp_bench_limit %s: wrong arguments\n", cmd);
  return rc;
}
