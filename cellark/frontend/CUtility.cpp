/*
 * Raises the exception, which keeps unit as a bare pointer: pass static-lifetime text such as
 * __FILE__.
 */
#include "frontend/CUtility.h"

void ThrowErr(int code, const char* unit, int line) { throw CErrException(code, unit, line); }
