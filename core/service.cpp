/*
 * Packs each call into a block, passes it to the service and keeps the reply until the next call
 * overwrites it; a separate test tells which calls wait for the user.
 */
#include "core/service.h"

#include "core/text.h"

namespace kp {

int ServiceClient::Invoke(std::uint8_t code, std::uint8_t sub, int n, const std::string* text) {
  ServiceBlock block;
  block.SetN(n);
  block.SetFunction(code, sub);
  std::string t;
  if (text != nullptr) {
    // 254 is the longest length that still means text, as 255 stands for none; 300 bytes travel as
    // 254.
    t = text->size() < 255 ? *text : text->substr(0, 254);
    block.word[2] = static_cast<std::uint16_t>(t.size());
  } else {
    block.word[2] = 255;
  }
  block.word[5] = static_cast<std::uint16_t>(column_);
  block.word[6] = static_cast<std::uint16_t>(row_);
  service_.Call(block, t);
  number_ = block.N();
  // word[5] carried the column in, so it holds the escape state only after Call.
  escape_ = block.Escape();
  text_ = std::move(t);
  return number_;
}

namespace {
bool EndsInColon(std::string_view text) {
  text = text::TrimRight(text);
  return !text.empty() && text.back() == ':';
}
}  // namespace

bool IsInputCall(std::uint8_t code, std::uint8_t sub, int n, std::string_view text) {
  switch (code) {
    case kReadMenuChoice:
    case kClientDateDialog:
    case kReadClientCode:
    case kReadLine:
    case kReadField:
    case kAskValidate:
    case kShowRunError:
    case kChooseOutput: return true;
    case kSubMenuBox: return n == 66;
    case kEscapeMode: return n == 1;
    case kMessageBox: return sub == 3 || (sub == 4 && EndsInColon(text));
    default: return false;
  }
}

}  // namespace kp
