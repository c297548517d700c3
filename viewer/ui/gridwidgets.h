#pragma once

// The grid widgets for files that also use the viewer's result tables.
// Both name their mark codes MarkNone to MarkHidden in the same namespace
// (with the same values); the widgets' names are renamed here so that the
// two headers can be included together.
#define MarkNone GridMarkNone
#define MarkFaster GridMarkFaster
#define MarkSlower GridMarkSlower
#define MarkShare GridMarkShare
#define MarkHidden GridMarkHidden
#include "widgets/markstore.h"
#undef MarkNone
#undef MarkFaster
#undef MarkSlower
#undef MarkShare
#undef MarkHidden

#include "widgets/tpaintboxg.h"
#include "widgets/tstringgridplus.h"
