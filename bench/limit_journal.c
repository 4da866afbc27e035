/* journal: glpost's least work, a parse that writes nothing. */
#include "limit.h"

/* --- journal parse ---------------------------------------------------------------------- */

typedef struct {
  /* Points into the mapped journal text and has no terminator, so length must go with it and the
     mapping must outlive the table. */
  const char* name;
  size_t length;
  int used;
} Slot;

/* Open-addressing hash table. The slot count is a power of two and mask is that count less one, so
   "& mask" wraps an index. */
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
  /* Linear probing ends only at a match or a free slot, so the table must never be full; names_add
     keeps at least half of it free. */
  while (t->slots[i].used && !(t->slots[i].length == n && memcmp(t->slots[i].name, s, n) == 0)) {
    i = (i + 1) & t->mask;
  }
  return &t->slots[i];
}

static void names_add(Names* t, const char* s, size_t n) {
  /* Doubles before the load would pass one half: with 1024 slots the 513th name gives 1026 > 1024
     and moves to 2048. Every name is placed again because its slot depends on the mask. */
  if ((t->count + 1) * 2 > t->mask + 1) {
    Names bigger = {calloc((t->mask + 1) * 2, sizeof(Slot)), (t->mask + 1) * 2 - 1, 0};
    if (!bigger.slots) die("out of memory for", "the account names");
    for (size_t i = 0; i <= t->mask; ++i) {
      if (t->slots[i].used)
        *names_slot(&bigger, t->slots[i].name, t->slots[i].length) = t->slots[i];
    }
    bigger.count = t->count;
    free(t->slots);
    *t = bigger;
  }
  Slot* slot = names_slot(t, s, n);
  /* A name declared twice keeps its first slot and is counted once. */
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
  /* Single spaces belong to the name: "Petty cash  12.00" gives 10. Trailing spaces are trimmed
     afterwards. */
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
  /* decimals stays -1 until a point is seen, then counts the digits after it. "-1,234.5" collects
     12345 with one decimal, is scaled once to 123450 and returns -123450. Commas are skipped
     wherever they stand. */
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

int cmd_journal(int argc, char** argv) {
  if (argc != 1) return 2;
  int fd = open(argv[0], O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("cannot open", argv[0]);
  struct stat st;
  if (fstat(fd, &st) != 0) die("cannot stat", argv[0]);
  const size_t size = (size_t)st.st_size;
  /* mmap refuses a length of zero, so an empty journal uses an empty literal and the loop never
     runs. */
  const char* text = size ? mmap(NULL, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : "";
  if (text == MAP_FAILED) die("cannot map", argv[0]);
  /* The mapping stays valid after the descriptor is closed. */
  close(fd);
  const char* end = text + size;

  Names names = {calloc(1024, sizeof(Slot)), 1023, 0};
  if (!names.slots) die("out of memory for", "the account names");
  unsigned long long transactions = 0, postings = 0, errors = 0, lineNumber = 0;
  long long balance = 0;
  /* Set while a transaction is being read. The name hides the open() function from here on. */
  int open = 0;
  long checksum = 0;
  for (const char* line = text; line < end;) {
    const char* nl = memchr(line, '\n', (size_t)(end - line));
    const char* stop = nl ? nl : end;
    ++lineNumber;
    if (line == stop) {
      /* An empty line, a new date line or the end of the text closes a transaction, whose postings
         must then sum to zero. */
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
        /* One pass means an account must be declared above its first posting. An unknown name is
           not added, so each use counts as another error. */
        if (!slot->used) ++errors;
        const char* a = p + n;
        while (a < stop && *a == ' ') ++a;
        /* parse_cents leaves cents alone on failure, so a bad or absent amount adds zero to the
           balance and one error. */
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
  /* The last transaction may end without an empty line after it. */
  if (open && balance != 0) ++errors;
  printf(
      "accounts=%zu\ntransactions=%llu\npostings=%llu\nerrors=%llu\nlines=%llu\ndescription_bytes=%ld\n",
      names.count, transactions, postings, errors, lineNumber, checksum);
  return errors == 0 ? 0 : 1;
}
