// "Change G/L Account Codes": the account code file. Records 1 to 5 are the
// fixed codes (gross pay, FICA, F.I.T., S.I.T., L.I.T.), whose description
// stays; 6 to 20 are the client's own. The file is created here, with its
// defaults, the first time the option runs.
#include "core/text.h"
#include "payroll/entry_rules.h"
#include "programs/payset/payset.h"

namespace kp::payroll {

// Fills accountCodes_ and leaves file 6 open, because AccountCodes goes on to lock and write
// records in it; each caller closes it.
void Payset::LoadAccountCodes() {
  OpenFile(PayrollFile::kAccountCode);
  if (files().Count(6) == 0) {
    int record = 1;
    for (const AccountCode& a : DefaultAccountCodes()) {
      // Buffer(6) is the transfer area for file 6: Write sends what was put there, and Read leaves
      // the record there.
      files().Buffer(6).assign(a.bytes.begin(), a.bytes.end());
      files().Write(6, record++);
    }
  }
  // Records past kAccountCodes are ignored. A shorter file gives a shorter list, and the list's
  // size later bounds the numbers accepted for change.
  const long count = std::min<long>(files().Count(6), kAccountCodes);
  accountCodes_.assign(static_cast<std::size_t>(count), AccountCode{});
  for (long r = 1; r <= count; ++r) {
    files().Read(6, r);
    accountCodes_[static_cast<std::size_t>(r - 1)] =
        AccountCode{AccountCode::From(files().Buffer(6).data())};
  }
}

// Needs LoadCodes to have run: with codes_ empty, every letter is refused. Type 'N' marks a letter
// that has no code behind it.
bool Payset::CodeLetterInUse(char letter) const {
  const int record = CodeRecordOf(letter);
  return record > 0 && record <= static_cast<int>(codes_.size()) &&
         codes_[static_cast<std::size_t>(record - 1)].type() != 'N';
}

// The fields keep a reference to a, so the page must not outlive it. A setter that returns false
// has refused the text and left a as it was.
FormPage Payset::AccountCodePage(int record, AccountCode& a) {
  FormPage page;
  page.title = "G/L Account Code " + std::to_string(record);
  page.labelWidth = 34;
  auto letter = [&a] {
    const char c = a.codeLetter();
    return IsCodeLetter(c) ? std::string(1, c) : std::string("(none)");
  };
  FormField account{"G/L account", 10, [&a] { return TrimRight(a.account()); },
                    [this, &a](const std::string& t) {
                      if (!AccountAllowed(t)) return false;
                      a.setAccount(t);
                      return true;
                    }};
  FormField code{"Linked code letter (NONE for none)", 4, letter, [this, &a](const std::string& t) {
                   const std::string u = text::Upper(t);
                   // Tested before the single-letter rule, so "NONE" clears the link while "N"
                   // alone means code letter N. The word is also why the field is four wide.
                   if (u == "NONE") {
                     a.setCodeLetter('\0');
                     return true;
                   }
                   if (u.size() != 1 || !CodeLetterInUse(u[0])) return false;
                   a.setCodeLetter(u[0]);
                   return true;
                 }};
  // The fixed codes offer only the account and the linked letter; their description and in-use
  // mark cannot be reached from the screen.
  if (record <= kFixedAccountCodes) {
    page.fields = {account, code};
    return page;
  }
  page.fields = {
      {"In use (Y/N)", 1, [&a] { return std::string(a.inUse() ? "Y" : "N"); },
       [&a](const std::string& t) {
         const std::optional<char> c = ParseLetter(t, "YN");
         if (c) a.setInUse(*c == 'Y');
         return c.has_value();
       }},
      {"Description", 20, [&a] { return TrimRight(a.description()); },
       [&a](const std::string& t) {
         a.setDescription(t);
         return true;
       }},
      account,
      code,
  };
  return page;
}

// The codes must be loaded before a page is shown, since the linked letter is checked against
// them. Both files stay open until the list is left.
void Payset::AccountCodes() {
  EnsurePayroll();
  LoadCodes();
  LoadAccountCodes();
  for (;;) {
    ScreenTitle("G/L Account Codes");
    PrintAt(0, 2, "No. Description          G/L Account Code");
    for (std::size_t i = 0; i < accountCodes_.size(); ++i) {
      const AccountCode& a = accountCodes_[i];
      std::string n = std::to_string(i + 1) + ".";
      // Pads "1." and "12." alike to four columns so the descriptions line up. Twenty codes fill
      // rows 3 to 22, just above the prompt on 23.
      n.resize(4, ' ');
      const char c = a.codeLetter();
      PrintAt(0, 3 + static_cast<int>(i),
              n + a.description() + " " + Field(a.account(), 11) +
                  (IsCodeLetter(c) ? std::string(1, c) : " ") +
                  (a.inUse() ? "" : "  (not in use)"));
    }
    PrintAt(0, 23, "Number of the account code to change, ENTER when done :");
    const std::string typed = TrimRight(ReadField(57, 23, 2));
    if (typed.empty()) break;
    const std::optional<int> record =
        ParseWholeIn(typed, 1, static_cast<int>(accountCodes_.size()));
    if (!record) {
      SignalInvalid();
      continue;
    }
    // Held against the other stations while it is changed; read fresh.
    files().LockRecord(6, *record);
    files().Read(6, *record);
    accountCodes_[static_cast<std::size_t>(*record - 1)] =
        AccountCode{AccountCode::From(files().Buffer(6).data())};
    // The entry changes a copy; the list keeps the record as just read, which is how a change is
    // noticed below.
    AccountCode a = accountCodes_[static_cast<std::size_t>(*record - 1)];
    for (;;) {
      const FormPage page = AccountCodePage(*record, a);
      ShowPage(page);
      CorrectPage(page);
      // Nothing changed means no question and no write. If Validate says no, the same copy is
      // shown again with its changes.
      if (a == accountCodes_[static_cast<std::size_t>(*record - 1)]) break;
      if (!Validate()) continue;
      WriteAccountCode(*record, a);
      break;
    }
    // Reached from both ways out of the loop above, so the record is released whether or not it
    // was written.
    files().UnlockRecord(6);
  }
  files().Close(6);
  files().Close(4);
}

// Called with the record locked. The list entry is replaced too, so the screen drawn next shows
// the new values.
void Payset::WriteAccountCode(int record, const AccountCode& a) {
  files().Buffer(6).assign(a.bytes.begin(), a.bytes.end());
  files().Write(6, record);
  accountCodes_[static_cast<std::size_t>(record - 1)] = a;
}

}  // namespace kp::payroll
