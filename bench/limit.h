/* What the limit programs share: whole-file input, one buffered output
 * synced at the end, the MBF numbers and the fields of a report line, and the
 * reading of a transaction file. */
#pragma once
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

typedef struct {
  uint8_t* data;
  size_t size;
} Bytes;

typedef struct {
  int fd;
  const char* path;
  char* buf;
  size_t used, cap;
  uint64_t total;
} Out;

/* Calls line(entry, line) for every line of the file, by the reading rules:
 * blocks in order, empty blocks skipped, a bad line count ends the block. */
typedef void (*LineFn)(void* ctx, const uint8_t* entry, const uint8_t* line);

void die(const char* what, const char* path);
Bytes read_all(const char* path);
void out_open(Out* o, const char* path);
void write_all(int fd, const void* data, size_t n, const char* path);
void out_flush(Out* o);
char* out_room(Out* o, size_t n);
void out_close(Out* o);
int16_t get16(const uint8_t* p);
void put16(uint8_t* p, uint32_t v);
double mbf_double(const uint8_t* b);
void mbf_difference(const uint8_t* a, const uint8_t* b, uint8_t* out);
float mbf_single(const uint8_t* b);
char* put_digits(char* p, char* tmp, int n, unsigned long long a, int neg, int width);
char* put_cents(char* p, double amount, int width);
char* put_int(char* p, long v, int width);
char* put_bytes(char* p, const uint8_t* s, size_t n);
char* put_date(char* p, const uint8_t* d);
int is_check(int code);
int has_nul(const uint8_t* s, size_t n);
char* put_reference(char* p, int code, const uint8_t* ref, const uint8_t* desc);
uint64_t scan_gl2(const char* path, LineFn fn, void* ctx);

int cmd_gl2(int argc, char** argv);
int cmd_ytd_build(int argc, char** argv);
int cmd_ytd_print(int argc, char** argv);
int cmd_journal(int argc, char** argv);
