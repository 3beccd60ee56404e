#include "dos.h"

// The one services pointer, set by the host entry point or by a test.
namespace dos {
Services* services = nullptr;
}
