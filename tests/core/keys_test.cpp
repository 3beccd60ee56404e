// The table of the keys both lists share.
#include <set>

#include "../../src/core/filelist/keys.h"
#include "../sim/fixture.h"

TEST(SharedKeys, EachKeyOneCommandAndTheOthersNone) {
    std::set<uint8_t> bytes;
    for (const KeyCommand& k : sharedkeys) {
        EXPECT_TRUE(bytes.insert(keytab[k.slot]).second) << "key twice: " << int(keytab[k.slot]);
        EXPECT_EQ(listcommand(keytab[k.slot]), k.cmd) << int(keytab[k.slot]);
        EXPECT_NE(k.cmd, CMD_NONE);
    }
    // The keys of one list only, the cursor keys and the extended codes.
    for (KeySlot s : {K_PACK_A, K_ARCHIVER, K_DELETE, K_ARC_M, K_ARC_T, K_REDRAW, K_CTRLE, K_CTRLX})
        EXPECT_EQ(listcommand(keytab[s]), CMD_NONE) << int(keytab[s]);
    EXPECT_EQ(listcommand(0x148), CMD_NONE);
    EXPECT_EQ(listcommand('e'), CMD_NONE);  // the lists upper-case first
    EXPECT_EQ(listcommand('E'), CMD_EXTRACT);
    EXPECT_EQ(listcommand('?'), CMD_HELP);
}
