#pragma once
// The MK dictionary of a Screen annotation and its icons: an icon is a form
// XObject run, or an image XObject read, without touching the page's items.

#include <dovrel/pdf_annotation.h>

#include "bytes/status.h"
#include <dovrel/pdf_basic_types.h>

struct InteractiveReadTD;
class ResolvedValue;

// MK, resolved (one whose reference led nowhere answers its code): R, BC,
// BG, CA, RC and AC (UTF-16), the I, RI and IX icons, IF and TP (0 to 7).
Status ReadAppearanceChar(const InteractiveReadTD* ctx, const ResolvedValue& dict, AppearanceCharTD* mk);
