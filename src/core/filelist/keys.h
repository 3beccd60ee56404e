// The command keys of the directory list, the archive list and the sort
// panel: one table of key bytes, each screen comparing the key read with
// fixed slots of it.
#pragma once

#include <cstdint>

enum KeySlot {
    K_SPACE, K_TAB, K_RET, K_CTRLE, K_CTRLX, K_CTRLS, K_CTRLD,
    K_SORTUP_E, K_SORTDOWN_X, K_SORTUP_S, K_SORTDOWN_D,
    K_NEXTPAGE, K_PREVPAGE, K_EXTRACT_E, K_EXTRACT_X,
    K_PACK_A, K_PACK_U, K_PACK_M, K_PACK_T, K_PACK_B,
    K_FORMAT, K_SHOWDIR, K_WILD, K_ARCHIVER, K_PACK_Z,
    K_MARKALL, K_HELP, K_RESP, K_SORT, K_DELETE, K_QUIT, K_ESC,
    K_HELP2, K_SHELL, K_REDRAW, K_ARC_M, K_ARC_T,
    KEYSLOTS
};

extern const uint8_t keytab[KEYSLOTS];
static_assert(KEYSLOTS == 37, "the key table has 37 slots");
