#pragma once

// The grid widgets for the viewer's windows. Their mark codes
// (GridMarkNone ... GridMarkHidden) have the values of the viewer core's
// cell marks, so a core mark is passed to a grid as it is.
#include "viewer/resultgrid.h"
#include "widgets/markstore.h"
#include "widgets/tpaintboxg.h"
#include "widgets/tstringgridplus.h"

static_assert(int(tickmeter::GridMarkNone) == int(tickmeter::MarkNone));
static_assert(int(tickmeter::GridMarkFaster) == int(tickmeter::MarkFaster));
static_assert(int(tickmeter::GridMarkSlower) == int(tickmeter::MarkSlower));
static_assert(int(tickmeter::GridMarkShare) == int(tickmeter::MarkPercent));
static_assert(int(tickmeter::GridMarkHidden) == int(tickmeter::MarkHidden));
