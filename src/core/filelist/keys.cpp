#include "keys.h"

const uint8_t keytab[KEYSLOTS] = {
    ' ', '\t', '\r', 0x05, 0x18, 0x13, 0x04,
    'E', 'X', 'S', 'D',
    'C', 'R', 'E', 'X',
    'A', 'U', 'M', 'T', 'B',
    'F', 'V', 'L', '@', 'Z',
    'W', 'H', 'P', 'S', 'D', 'Q', 0x1B,
    '?', '!', '/', 'M', 'T',
};

const KeyCommand sharedkeys[SHAREDKEYS] = {
    {K_SPACE, CMD_MARKNEXT}, {K_TAB, CMD_MARK},         {K_RET, CMD_OPEN},       {K_NEXTPAGE, CMD_NEXTPAGE},
    {K_PREVPAGE, CMD_PREVPAGE}, {K_EXTRACT_E, CMD_EXTRACT}, {K_EXTRACT_X, CMD_EXTRACT}, {K_FORMAT, CMD_FORMAT},
    {K_SHOWDIR, CMD_SHOWDIR}, {K_WILD, CMD_WILD},       {K_MARKALL, CMD_MARKALL}, {K_HELP, CMD_HELP},
    {K_HELP2, CMD_HELP},     {K_RESP, CMD_RESP},        {K_SORT, CMD_SORT},       {K_QUIT, CMD_QUIT},
    {K_ESC, CMD_ESC},        {K_SHELL, CMD_SHELL},
};

ListCmd listcommand(uint16_t key) {
    for (const KeyCommand& k : sharedkeys)
        if (key == keytab[k.slot]) return k.cmd;
    return CMD_NONE;
}
