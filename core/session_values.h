// The state every service keeps for the programs: the shared values and byte
// cells they read and write by number, and the drive map that turns a drive
// letter into a directory. The real service keeps them in its session home,
// the test and benchmark services in memory.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kp {

// One shared value: its text and its number.
struct SharedEntry {
  std::string text;
  int number = 0;
};

// The state programs read and write by number.
struct SessionValues {
  std::map<int, SharedEntry> values;
  std::map<int, int> cells;  // address (0..65535) -> byte

  const SharedEntry& Value(int n) const;
  void Set(int n, std::string text, int number) { values[n] = {std::move(text), number}; }
  // The number becomes the text's leading number, as the service stores it.
  void SetText(int n, std::string text);
  // A program's write of value n: SetText, and the period code (the first
  // four characters of value 8) follows a valid statement date.
  void Put(int n, const std::string& text);
  int Cell(int address) const;
  void SetCell(int address, int byte) { cells[address & 0xFFFF] = byte & 0xFF; }
};

// Today as MM/DD/YY.
std::string TodaysDate();

// Values as they are before anyone sets them: today's date and period, the
// menu name "MENU", white on blue, no client, the run flag not set.
SessionValues DefaultValues();

// Drive letters A to J and the directories they stand for.
struct DriveMap {
  std::map<char, std::filesystem::path> drives;
  char dataDrive = 'A';
  char programDrive = 'B';

  // The directory of a drive text ("A:", "a", "" = the data drive); empty
  // when the letter is not mapped or not A to J.
  std::optional<std::filesystem::path> Directory(std::string_view drive) const;
  // The path a "drive^name" text stands for (no caret: a name on the data
  // drive). A name without an extension on the program drive is a program:
  // its executable's name is lower case. Empty when the drive is not mapped
  // or the name would leave its directory.
  std::optional<std::filesystem::path> PathOf(std::string_view driveCaretName) const;
};

}  // namespace kp
