#pragma once
// Report printer unit: the report stream, page compressor and page list.
#include "rpstream.h"
#include "rpcompress.h"
#include "rppagelist.h"
// Printer settings and the export filter library.
#include "rpprintersettings.h"
#include "rpexportfilter.h"
// The report printer.
#include "rpprinter.h"
// The preview control and the preview window factory.
#include "rppreview.h"
