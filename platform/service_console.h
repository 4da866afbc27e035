// The console as the KV service uses it: keys read while a report prints
// that are not for the service go back in front of the queue, and the real
// terminal is taken over only when the first thing is drawn (so a program
// that stops at the presence check leaves the terminal alone).
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/console.h"

namespace kp::platform {

class ServiceConsole : public Console {
 public:
  // Draws on `console`.
  explicit ServiceConsole(Console& console) : console_(&console) {}
  // Creates its console with `make` on first use.
  explicit ServiceConsole(std::function<std::unique_ptr<Console>()> make)
      : make_(std::move(make)) {}

  bool Started() const { return console_ != nullptr; }
  // Whether it made its console (the real terminal).
  bool Owned() const { return owned_ != nullptr; }
  // Gives the terminal back (the console it made is destroyed).
  void Close() {
    if (owned_) {
      owned_.reset();
      console_ = nullptr;
    }
  }

  // A key polled without waiting; kNone when none is typed.
  Key Poll() { return Get().ReadKey(0); }
  // Keeps a polled key that was not for the caller: ReadKey gives the kept
  // keys first, in the order they were typed.
  void KeepAhead(Key key) { ahead_.push_back(key); }

  void Put(int row, int col, std::string_view cp437, int fg, int bg) override {
    Get().Put(row, col, cp437, fg, bg);
  }
  void Fill(int top, int left, int bottom, int right, int fg, int bg) override {
    Get().Fill(top, left, bottom, right, fg, bg);
  }
  Cell At(int row, int col) const override {
    return console_ != nullptr ? console_->At(row, col) : Cell{};
  }
  void SetCursor(int row, int col, bool visible) override { Get().SetCursor(row, col, visible); }
  void Refresh() override { Get().Refresh(); }
  Key ReadKey(int timeoutMs = -1) override;
  void Beep() override { Get().Beep(); }
  void Suspend() override {
    if (console_ != nullptr) console_->Suspend();
  }
  void Resume() override {
    if (console_ != nullptr) console_->Resume();
  }
  std::pair<int, int> WholeSize() const override {
    return console_ != nullptr ? console_->WholeSize() : Console::WholeSize();
  }
  void BeginWhole() override { Get().BeginWhole(); }
  void PutWhole(int row, int col, std::string_view cp437, int fg, int bg) override {
    Get().PutWhole(row, col, cp437, fg, bg);
  }
  void EndWhole() override { Get().EndWhole(); }

 private:
  Console& Get();

  Console* console_ = nullptr;
  std::function<std::unique_ptr<Console>()> make_;
  std::unique_ptr<Console> owned_;
  std::deque<Key> ahead_;
};

}  // namespace kp::platform
