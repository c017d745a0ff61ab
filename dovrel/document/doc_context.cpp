#include "document/doc_context.h"

#include "text/text_strings.h"

DocContextTD::DocContextTD() { services.convertTextString = &ConvertFileTextString; }
