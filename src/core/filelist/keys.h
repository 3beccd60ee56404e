// The command keys of the directory list, the archive list and the sort
// panel: one table of key bytes, each screen comparing the key read with
// fixed slots of it; and the one table of the commands that both lists
// give to the same keys.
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

// The commands both lists give to the same keys; each list does its own
// part of the command (V shows the directories in one, the archiver's
// listing in the other).
enum ListCmd : uint8_t {
    CMD_NONE,      // a key the lists do not share
    CMD_MARKNEXT,  // SPACE: the mark turned over, on to the next entry
    CMD_MARK,      // TAB: the mark turned over
    CMD_OPEN,      // RET
    CMD_NEXTPAGE,  // C
    CMD_PREVPAGE,  // R
    CMD_EXTRACT,   // E and X
    CMD_FORMAT,    // F: five names per row or one entry per row
    CMD_SHOWDIR,   // V
    CMD_WILD,      // L
    CMD_MARKALL,   // W
    CMD_HELP,      // H and ?
    CMD_RESP,      // P: a response file of the marked entries
    CMD_SORT,      // S
    CMD_QUIT,      // Q
    CMD_ESC,       // ESC
    CMD_SHELL,     // !: the command interpreter
};
struct KeyCommand {
    KeySlot slot;
    ListCmd cmd;
};
constexpr int SHAREDKEYS = 18;
extern const KeyCommand sharedkeys[SHAREDKEYS];
// What a key (upper-cased) means in both lists; CMD_NONE for the others.
ListCmd listcommand(uint16_t key);
