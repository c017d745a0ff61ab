#pragma once
// The host's own messages and the libraries' chatter. libxlsxwriter prints
// its complaints on stderr and cannot be told not to; the host reports
// every failure in one line of its own. So the stream the libraries print
// on goes nowhere, and the host writes through a stream of its own on the
// same descriptor. Sanitizer reports, written to the descriptor, still show.

#include <cstdio>

// Points stderr at /dev/null; the host's stream stays on descriptor 2.
void SilenceLibraryMessages();

// The stream the host's messages and progress bar go to.
std::FILE* HostErrors();
