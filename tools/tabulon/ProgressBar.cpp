/*
 * Draws the converter's page progress on one line that each callback overwrites. The constructor
 * registers Report, which is static and has no object to reach, so g_drawn tells Finish whether a
 * line needs ending.
 */
#include "ProgressBar.h"

#include <cstdio>

#include <cellark/CGRDXConverter.h>

#include "Messages.h"

namespace {
bool g_drawn = false;
}

ProgressBar::ProgressBar(tabulon::CGRDXConverter& converter, bool enabled) : converter_(converter), enabled_(enabled) {
  if (!enabled_) return;
  long address = reinterpret_cast<long>(&ProgressBar::Report);
  converter_.GRDX_SetCallBack(&address);
}

ProgressBar::~ProgressBar() { Finish(); }

// Clearing enabled_ makes a second call, such as the destructor's, do nothing.
void ProgressBar::Finish() {
  if (!enabled_) return;
  long none = 0;
  converter_.GRDX_SetCallBack(&none);
  if (g_drawn) std::fputc('\n', HostErrors());
  g_drawn = false;
  enabled_ = false;
}

void ProgressBar::Report(int done, int selected) {
  if (selected <= 0 || done < 0) return;
  if (done > selected) done = selected;
  constexpr int kWidth = 40;
  // 3 of 8 pages fills 3 * 40 / 8 = 15 cells; long long keeps the product from overflowing.
  const int filled = static_cast<int>(static_cast<long long>(done) * kWidth / selected);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[kWidth] = '\0';
  std::fprintf(HostErrors(), "\r[%s] %d/%d pages", bar, done, selected);
  std::fflush(HostErrors());
  g_drawn = true;
}
