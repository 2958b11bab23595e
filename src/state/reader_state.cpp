// The single instance of the reader state, zero-filled static storage, so
// that the 4 MiB line table costs no allocation.
#include "state/reader_state.h"

reader_state reader;
