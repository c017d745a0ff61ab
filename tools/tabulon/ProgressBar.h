#pragma once
// A progress bar on standard error driven by the converter's callback:
// redrawn in place, ended with a newline, silent when switched off.

namespace tabulon {
class CGRDXConverter;
}

class ProgressBar {
 public:
  ProgressBar(tabulon::CGRDXConverter& converter, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // Ends the bar's line when anything was drawn.
  void Finish();

 private:
  static void Report(int done, int selected);
  tabulon::CGRDXConverter& converter_;
  bool enabled_;
};
