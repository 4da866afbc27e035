/* ytd-build and ytd-print: the year-to-date files written and printed. */
#include "limit.h"

/* --- year-to-date build ------------------------------------------------------------- */

typedef struct {
  /* find_account needs these in ascending byte order of the 10-byte account number that starts
     each one; the catch-all, all Z, comes last. */
  uint8_t* index; /* 64-byte index records */
  long accounts;  /* the catch-all included */
  /* Record numbers of each account's first and last line, counted from 1, so 0 means no line yet. */
  uint32_t* first;
  uint32_t* last;
  uint8_t* lines; /* 64-byte line records */
  size_t lineCount, lineCap;
} Ytd;

/* Binary search over index records 1..accounts; 0 when absent. */
static long find_account(const Ytd* y, const uint8_t* account) {
  /* Both ends lie outside the table and are never read: with 5 accounts the search starts between
     0 and 6 and tests record 3. */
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

/* Hands out the next record, zeroed, doubling the array when it is full. The realloc can move the
   array, so a record pointer taken before a call must not be used after it. */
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

/* Splits a record number into 16-bit halves kept apart: 70000 is stored as 4464 in low and 1 in
   high. */
static void put_number(uint8_t* low, uint8_t* high, uint32_t n) {
  put16(low, n & 0xFFFF);
  put16(high, n >> 16);
}

static void ytd_line(void* ctx, const uint8_t* entry, const uint8_t* line) {
  Ytd* y = ctx;
  long account = find_account(y, line);
  /* A record number whose low half is FD FD holds an empty filler record. */
  if (((y->lineCount + 1) & 0xFFFF) == 0xFDFD) {
    /* The filler takes number 65021, FD FD in hex, and the real line becomes 65022. So no link
       puts FD FD into the first two bytes of a record, where it would read as the end marker. */
    uint8_t* f = new_line(y);
    memset(f + 2, ' ', 6);
    memset(f + 20, ' ', 20);
  }
  uint8_t* r = new_line(y);
  const uint32_t n = (uint32_t)y->lineCount;
  /* Bytes 0-1 and 41-42 stay zero for now: they hold the link to the account's next line, and zero
     ends the chain. */
  memcpy(r + 2, entry + 26, 6);
  memcpy(r + 8, line + 10, 8);
  memcpy(r + 16, entry + 2, 4);
  memcpy(r + 20, entry + 6, 20);
  r[40] = entry[1];
  if (account == 0) {
    /* A line whose account is not in the index joins the catch-all's chain; the last six bytes of
       its text give way to a dash and the first five bytes of the account. */
    account = y->accounts;
    memset(r + 34, ' ', 6);
    r[34] = '-';
    memcpy(r + 35, line, 5);
  }
  const size_t k = (size_t)(account - 1);
  /* Chains grow at the tail: if records 1 and 3 belong to one account, record 1 sets first and
     last to 1, then 3 goes into record 1's link and into last, while first stays 1. */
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

int cmd_ytd_build(int argc, char** argv) {
  if (argc < 4) return 2;
  Ytd y;
  memset(&y, 0, sizeof y);
  Bytes current = read_all(argv[0]);
  size_t records = current.size / 128;
  long chartAccounts = 0;
  /* Record 0 is skipped, and the chart ends at the first record that starts with a zero byte, even
     if others follow. */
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
    /* An account that the current chart lacks has no index record, so its opening balance is
       passed over. */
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
  printf("lines=%llu\naccounts=%ld\nrecords=%zu\nbytes=%zu\n", (unsigned long long)lines,
         y.accounts, y.lineCount, (y.lineCount + (size_t)y.accounts + 2) * 64);
  return 0;
}

/* --- year-to-date print --------------------------------------------------------------- */

/* A line file of more than 65535 records is wide: its record numbers keep
 * their high halves in bytes that narrow files leave unread. */
static uint32_t get_number(const uint8_t* low, const uint8_t* high, int wide) {
  /* Halves 4464 and 1 give 70000 when wide and 4464 when not. */
  return (uint32_t)(uint16_t)get16(low) | (wide ? (uint32_t)(uint16_t)get16(high) << 16 : 0);
}

/* Records before the end marker among the last two. */
static size_t record_count(const Bytes* b) {
  size_t n = b->size / 64;
  /* With 10 records, a marker in record 10 gives 9. A file without a marker counts in full, and an
     empty one gives 0. */
  for (size_t r = n > 2 ? n - 2 : 1; r <= n; ++r) {
    const uint8_t* p = b->data + (r - 1) * 64;
    if (p[0] == 0xFD && p[1] == 0xFD) return r - 1;
  }
  return n;
}

int cmd_ytd_print(int argc, char** argv) {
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
    /* The build stores no ending balance for the catch-all, so the sum of its lines stands in. */
    const double ending = catchAll ? total : mbf_double(x + 48);
    /* Opening balance plus entries must meet the ending balance to within half a cent: 100.00 and
       25.50 against 125.50 prints two stars, against 125.49 it prints XX. */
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
  /* Ending balances of opposite sign cancel across the accounts, so this line appears only when
     they leave half a cent or more. */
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
