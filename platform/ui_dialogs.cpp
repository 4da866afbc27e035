// The run-time error box, the choice of report output, the notice and the
// report viewer.
#include "platform/ui.h"

#include <algorithm>

#include "platform/report_viewer.h"
#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::Len;
using ui_text::StartsWithNoCase;

// Returns 1 to continue, 2 to retry, 3 for the menu, or kCtrlCChoice when Ctrl+C ends the choice;
// the numbers are places in `items` counted from 1, so reordering them changes what callers get.
int Ui::ShowRunError(int number, std::string_view meaning, std::string_view fileName) {
  std::string first = "Error " + std::to_string(number);
  if (!meaning.empty()) first += ": " + std::string(meaning);
  const std::string file = fileName.empty() ? std::string() : "File: " + std::string(fileName);
  const std::vector<Choice> items = {
      {"Continue", true}, {"Retry", true}, {"Return to the Menu", true}};
  // The texts below may fill width - 6 cells; CentredBox can narrow the box, so both are also cut
  // to that room.
  const int width = std::max({Len(first), Len(file), 30}) + 8;
  const int textRows = file.empty() ? 1 : 2;
  // The 9 rows besides the text are two borders, two blank rows, three options, the separator and
  // the prompt.
  const Rect box = CentredBox(textRows + 9, width);
  const Covered covered = Cover(box);
  DrawBox(box, true, "Run-time error", true);
  PutText(box.top + 2, box.left + 3, first, colours_.highlight, box.right - box.left - 5);
  if (!file.empty())
    PutText(box.top + 3, box.left + 3, file, colours_.normal, box.right - box.left - 5);
  DrawSeparator(box, box.bottom - 2);
  // Retry is offered first; Esc returns to the menu.
  const int result = PickOption(items, 1, box, box.top + 3 + textRows, 3);
  Uncover(covered);
  return result;
}

int Ui::ChooseOutput(bool printerAvailable, std::string_view printerNote) {
  // A note that names the printer itself stands for the whole label.
  std::string printer = "Printer";
  // A note "offline" gives "Printer (offline)"; an empty note leaves "Printer".
  if (StartsWithNoCase(printerNote, "Printer")) printer = std::string(printerNote);
  else if (!printerNote.empty()) printer += " (" + std::string(printerNote) + ")";
  // An unavailable printer stays in the list greyed out, so the PDF file keeps number 4.
  const std::vector<Choice> items = {{"Screen (view and scroll)", true},
                                     {"Text file", true},
                                     {printer, printerAvailable},
                                     {"PDF file", true}};
  int widest = 0;
  for (const auto& it : items) widest = std::max(widest, Len(it.label));
  const Rect box = CentredBox(11, std::max(widest + 14, 40));
  const Covered covered = Cover(box);
  DrawBox(box, true, "Report Output", true);
  PutText(box.top + 2, box.left + 3, "Send the report to:", colours_.highlight);
  DrawSeparator(box, box.bottom - 2);
  // Esc gives 0, which is no option's number.
  const int result = PickOption(items, 0, box, box.top + 4, 0);
  Uncover(covered);
  return result;
}

void Ui::Notice(std::string_view text) {
  const std::vector<std::string> lines = Wrap(text, 66);
  const Rect box = BoxFor(lines);
  const Covered covered = Cover(box);
  DrawBox(box, true, "", true);
  PutLines(box, lines);
  // Drawn after DrawBox because it overwrites part of the bottom border.
  PutCentred(box.bottom, box.left, box.right, " Press any key ", colours_.Frame());
  console_.SetCursor(box.bottom, box.left, false);
  WaitForKey();
  Uncover(covered);
}

void Ui::ViewReport(std::string_view title, const std::vector<std::string>& lines) {
  // Ctrl+C asked for before: the report is not shown, the program stops.
  if (stopAsked_) return;
  // Keys come from ReadKeyOrStop and not NextKey, so resize events reach the viewer too.
  ReportViewer viewer(console_, colours_, [this] { return ReadKeyOrStop(); });
  if (viewer.Show(title, lines, lastSearch_)) stopAsked_ = true;
}

}  // namespace kp::platform
