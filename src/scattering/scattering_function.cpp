// The forms of f(t^1/2) are inline in the header; this unit makes sure the
// header stands on its own.
#include "scattering/scattering_function.h"
