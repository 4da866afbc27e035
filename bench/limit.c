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
#include "limit.h"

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
