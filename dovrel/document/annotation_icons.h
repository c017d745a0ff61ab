#pragma once
// The icons of a widget's MK dictionary, drawn by the page interpreter
// aside from the page being read.

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_content.h>

#include "bytes/status.h"

struct DocContextTD;

// The icon object ref: a form XObject is run, anything else read as an
// image XObject; when exactly one image came of it, it becomes *icon (its
// scales 1.0). The page's order maps, sequence counter, text runs, paths,
// images and image cache are as before afterwards; whatever the icon drew
// is released. A number below 1 reads nothing. kOk or the interpreter's
// failure.
Status ReadIconXObject(DocContextTD* ctx, const ObjRefTD& ref, ImgTD* icon);
