#include "app/qzlocalserverdlg.h"

// First-level handlers of the posted events; each owns what it is given.

// The recognition link's events (codes 8 to 10) are handled with the rest of
// the exchange in qzlocalserverdlg_recg.cpp.
