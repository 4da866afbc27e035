// The YTD writer: chains, whole images, wide record numbers and streaming.
#include "ledger/ytd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/ledger/ytd_fixture.h"

namespace kp::test {
namespace {

TEST(YtdWriter, ChainsAndImages) {
  const YtdWriter w = SmallLedger();
  struct Want {
    std::uint32_t first, last;
  };
  const Want want[] = {{1, 5}, {2, 6}, {0, 0}, {4, 4}};
  for (long r = 1; r <= 4; ++r) {
    EXPECT_EQ(w.account(r).firstLine, want[r - 1].first) << r;
    EXPECT_EQ(w.account(r).lastLine, want[r - 1].last) << r;
  }
  const std::uint32_t next[] = {3, 6, 5, 0, 0, 0};
  for (long n = 1; n <= 6; ++n) EXPECT_EQ(w.line(n).next, next[n - 1]) << n;

  // Images: the records, then the end marker repeating the last one.
  const Bytes index = w.IndexImage();
  const Bytes lines = w.LineImage();
  ASSERT_EQ(index.size(), 5u * 64);
  ASSERT_EQ(lines.size(), 7u * 64);
  for (const Bytes* f : {&index, &lines}) {
    const std::size_t n = f->size() / 64 - 1;
    EXPECT_EQ((*f)[n * 64], 0xFD);
    EXPECT_EQ((*f)[n * 64 + 1], 0xFD);
    EXPECT_TRUE(std::equal(f->begin() + static_cast<long>(n * 64 + 2), f->end(),
                           f->begin() + static_cast<long>((n - 1) * 64 + 2)));
  }
  const YtdFiles f = YtdFiles::FromBytes(index, lines);
  EXPECT_EQ(f.accountCount(), 4);
  EXPECT_EQ(f.lineCount(), 6);
  const YtdRecordBytes last = EncodeYtdLine(w.line(6));
  EXPECT_TRUE(std::equal(last.begin(), last.end(), lines.begin() + 5 * 64));

  EXPECT_TRUE(YtdWriter().IndexImage().empty());
  YtdWriter bad;
  EXPECT_THROW(bad.AppendLine(1, LineOf(1)), std::out_of_range);
  EXPECT_THROW(bad.AddAccount(Account("\xFD\xFD"
                                      "12",
                                      "X")),
               LedgerFormatError);
}


TEST(YtdWriter, LineFilesBeyondSixteenBits) {
  YtdWriter w;
  w.AddAccount(Account("1000", "CASH"));
  w.AddCatchAll();
  const long lines = 140000;  // past two FD FD low halves
  for (long i = 0; i < lines; ++i) w.AppendLine(1 + (i % 2), LineOf(1));
  const Bytes image = w.LineImage();
  // Below 65536 the records keep the old layout: the high half is zero.
  const auto at = [&](long record) { return image.data() + (record - 1) * kYtdRecordSize; };
  EXPECT_EQ(at(1000)[41], 0);
  EXPECT_EQ(at(1000)[42], 0);
  // Above it the high halves are written: the last record of account 2
  // before 65536 points past it.
  bool highHalf = false;
  for (long r = 65000; r <= 65535 && !highHalf; ++r) highHalf = at(r)[41] == 1 && at(r)[42] == 0;
  EXPECT_TRUE(highHalf);
  // No record before the end marker begins with the marker bytes.
  const long records = static_cast<long>(image.size() / kYtdRecordSize) - 1;
  for (long r = 1; r <= records; ++r) {
    ASSERT_FALSE(at(r)[0] == 0xFD && at(r)[1] == 0xFD) << "record " << r;
  }
  const YtdFiles f = YtdFiles::FromBytes(w.IndexImage(), image);
  EXPECT_EQ(f.lineCount(), records);
  EXPECT_TRUE(f.wide());
  EXPECT_TRUE(f.CheckChains().empty());
  const YtdFiles::Chain a = f.WalkChain(1);
  const YtdFiles::Chain b = f.WalkChain(2);
  EXPECT_FALSE(a.problem);
  EXPECT_EQ(a.records.size() + b.records.size(), static_cast<std::size_t>(lines));
  EXPECT_EQ(f.account(2).lastLine, static_cast<std::uint32_t>(records));
  for (std::uint32_t r : a.records)
    ASSERT_NE(r & 0xFFFF, static_cast<std::uint32_t>(kSkippedLowHalf));
}

// A sink that keeps what a streaming writer writes, and counts the stores
// over bytes already written.

class MemorySink : public YtdLineSink {
 public:
  void Append(std::span<const std::uint8_t> bytes) override {
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  void WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) override {
    ASSERT_LE(offset + bytes.size(), file.size());
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    ++stores;
  }
  void ReadAt(std::span<std::uint8_t> bytes, std::uint64_t offset) override {
    ASSERT_LE(offset + bytes.size(), file.size());
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
  }
  Bytes file;
  int stores = 0;
};

TEST(YtdWriter, StreamingWritesTheSameBytesAsTheWholeImage) {
  // A busy account on every other line, a rare one every 90,000 lines (its
  // links reach back past the window, once above 65535), the catch-all
  // now and then; long enough to pass the FD FD fillers and go wide.
  for (const long lines : {5L, 200000L}) {
    YtdWriter whole;
    YtdWriter streamed;
    MemorySink sink;
    streamed.StreamLinesTo(&sink);
    for (YtdWriter* w : {&whole, &streamed}) {
      w->AddAccount(Account("1000", "CASH"));
      w->AddAccount(Account("2000", "RARE"));
      w->AddAccount(Account("3000", "OTHER"));
      w->AddCatchAll();
      for (long i = 0; i < lines; ++i) {
        const long account = i % 90000 == 7 ? 2 : (i % 2 == 0 ? 1 : (i % 1000 == 1 ? 4 : 3));
        w->AppendLine(account, LineOf(static_cast<double>(i % 977), "L" + std::to_string(i)));
      }
    }
    streamed.FinishLines();
    EXPECT_EQ(sink.file, whole.LineImage()) << lines;
    EXPECT_EQ(streamed.IndexImage(), whole.IndexImage()) << lines;
    if (lines > 100000) {
      EXPECT_GE(sink.stores, 2);  // the rare account's links
    }
  }
}

// The entire ledger's way through a line file on disk (the lines sorted by
// account through a temporary file) gives every chain exactly as the
// chain walk of the same bytes does, and a damaged file falls back to it.
}  // namespace
}  // namespace kp::test
