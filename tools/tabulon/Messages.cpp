/*
 * Keeps the first stderr in g_host, then points stderr at /dev/null if that opens.
 */
#include "Messages.h"

namespace {
std::FILE* g_host = nullptr;
}

void SilenceLibraryMessages() {
  if (g_host != nullptr) return;
  g_host = stderr;
  if (std::FILE* sink = std::fopen("/dev/null", "we")) stderr = sink;
}

std::FILE* HostErrors() { return g_host != nullptr ? g_host : stderr; }
