// The texts in the user's language, as the platform has them.
#include "msg.h"

#include "../dos/dos.h"

const char* tr(const Msg& m) {
    if (!dos::services) return m.sjis;
    const char* t = dos::services->translate(m.key);
    return t ? t : m.sjis;
}
