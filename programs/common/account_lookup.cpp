/*
 * Lists accounts near a number that was not found and lets the user page through them until the
 * window is closed. The pager keeps just the next record due: each listing moves it on, and paging
 * back first moves it back. ShowAccountLookup turns keys into pager calls, and ListAccounts prints
 * the records they return.
 */
#include "programs/common/account_lookup.h"

#include <string>

#include "core/errors.h"

namespace kp {

AccountLookupPager::AccountLookupPager(long lowerBound, long lastRecord)
    : next_(lowerBound - 2), last_(lastRecord) {}

// Needs last_ above 0 to end, which List makes sure of. With 50 as the last record, -1 becomes 49
// and 51 becomes 2.
long AccountLookupPager::Wrap(long record) const {
  while (record < 2) record += last_;
  if (record > last_) record = 2;
  return record;
}

std::vector<long> AccountLookupPager::List(int count) {
  std::vector<long> records;
  if (last_ < 2) return records;  // a chart without accounts lists nothing
  records.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const long r = Wrap(next_);
    records.push_back(r);
    next_ = r + 1;
  }
  return records;
}

std::vector<long> AccountLookupPager::First() { return List(kFirstCount); }
std::vector<long> AccountLookupPager::Forward() { return List(kForwardCount); }

std::vector<long> AccountLookupPager::Backward() {
  // 21 is the first listing's 9 plus the 12 shown now. After 30 to 38, record 39 is due, so this
  // lists 18 to 29, just before them.
  next_ -= kBackwardStep;
  return List(kBackwardCount);
}

namespace {

void ListAccounts(ServiceClient& kv, const Chart& chart, const std::vector<long>& records) {
  for (long r : records) {
    // Records start at 2 and the vector at 0; that is also why the last record passed to the pager
    // is the account count plus 1.
    const ChartAccount& a = chart.accounts[static_cast<std::size_t>(r - 2)];
    kv.NewLine();
    std::string line(a.number.view());
    line += "  ";
    line += a.name.view();
    kv.service().Print(line);
  }
}

}  // namespace

void ShowAccountLookup(ServiceClient& kv, const Chart& chart, std::string_view typed,
                       long lowerBound, const std::function<void()>& normalColours) {
  kv.MessageBox(1, 15, kLookupTitle);
  Service& out = kv.service();
  out.Print("The account number entered *" + std::string(typed) + "*   ");
  kv.NewLine();
  out.Print("   is invalid.  You may PageUp/Down       ");
  kv.NewLine();
  out.Print("   for near matches." + std::string(22, ' '));

  AccountLookupPager pager(lowerBound, static_cast<long>(chart.accounts.size()) + 1);
  ListAccounts(kv, chart, pager.First());
  for (;;) {
    const int key = kv.EscapeMode(1);
    // Tested before the closing keys; the throw skips both the closing call and normalColours.
    if (kv.text().size() == 1 && kv.text()[0] == kCtrlC) throw EmergencyStop{};
    // Esc may come as its key code or only as the escape state.
    if (key == kKeyF1 || key == kKeyEsc || key == kKeyEnter || kv.escape() == kEscapePressed) break;
    if (key == kKeyPageUp || key > 20) {
      kv.MessageBox(2, 1, "");
      ListAccounts(kv, chart, pager.Backward());
    } else if (key == kKeyPageDown || (key >= 16 && key <= 19)) {
      ListAccounts(kv, chart, pager.Forward());
    }
  }
  kv.MessageBox(1, 0, "");
  if (normalColours) normalColours();
}

}  // namespace kp
