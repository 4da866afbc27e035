/* The limit programs' input, output and number forms. */
#include "limit.h"

void die(const char* what, const char* path) {
  fprintf(stderr, "kp_bench_limit: %s %s: %s\n", what, path, strerror(errno));
  exit(1);
}

/* --- input ------------------------------------------------------------------ */


Bytes read_all(const char* path) {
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


void out_open(Out* o, const char* path) {
  o->fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (o->fd < 0) die("cannot create", path);
  o->path = path;
  o->cap = 1 << 20;
  o->buf = malloc(o->cap);
  o->used = 0;
  o->total = 0;
  if (!o->buf) die("out of memory for", path);
}

void write_all(int fd, const void* data, size_t n, const char* path) {
  const char* p = data;
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) die("cannot write", path);
    p += w;
    n -= (size_t)w;
  }
}

void out_flush(Out* o) {
  write_all(o->fd, o->buf, o->used, o->path);
  o->total += o->used;
  o->used = 0;
}

/* Room for n more bytes. */
char* out_room(Out* o, size_t n) {
  if (o->used + n > o->cap) out_flush(o);
  return o->buf + o->used;
}

void out_close(Out* o) {
  out_flush(o);
  if (fsync(o->fd) != 0) die("cannot sync", o->path);
  if (close(o->fd) != 0) die("cannot close", o->path);
  free(o->buf);
}

/* --- numbers ------------------------------------------------------------------ */

int16_t get16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v & 0xFF);
  p[1] = (uint8_t)((v >> 8) & 0xFF);
}

/* MBF double to IEEE: 56 significant bits to 53, to nearest, ties to even. */
double mbf_double(const uint8_t* b) {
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

void mbf_difference(const uint8_t* a, const uint8_t* b, uint8_t* out) {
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

float mbf_single(const uint8_t* b) {
  if (b[3] == 0) return 0.0f;
  uint32_t m = (1u << 23) | ((uint32_t)(b[2] & 0x7F) << 16) | ((uint32_t)b[1] << 8) | b[0];
  float v = (float)ldexp((double)m, b[3] - 128 - 24);
  return (b[2] & 0x80) ? -v : v;
}

/* `a` in decimal after the `n` characters already in `tmp` (kept in reverse),
 * with its sign, right-aligned in `width`. */
char* put_digits(char* p, char* tmp, int n, unsigned long long a, int neg, int width) {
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
char* put_cents(char* p, double amount, int width) {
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

char* put_int(char* p, long v, int width) {
  char tmp[24];
  int neg = v < 0;
  return put_digits(p, tmp, 0, (unsigned long long)(neg ? -v : v), neg, width);
}

char* put_bytes(char* p, const uint8_t* s, size_t n) {
  memcpy(p, s, n);
  return p + n;
}

/* "MM/DD/YY" from six digits. */
char* put_date(char* p, const uint8_t* d) {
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

int is_check(int code) { return code == 1 || code == 3 || code == 8 || code == 9; }

int has_nul(const uint8_t* s, size_t n) { return memchr(s, 0, n) != NULL; }

/* The reference as the registers print it: a number for checks, vouchers
 * and other codes (or codes 2, 4, 5, 6 with a NUL in the description),
 * else its four characters. */
char* put_reference(char* p, int code, const uint8_t* ref, const uint8_t* desc) {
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
