#include "document/doc_context.h"
