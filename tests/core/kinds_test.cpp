// The table of archive kinds: every row whole, every number found once.
#include <set>

#include "../../src/core/archive/archive.h"
#include "../../src/formats/kinds.h"
#include "../sim/fixture.h"

TEST(Kinds, EveryRowIsWholeAndFoundByItsNumbers) {
    std::set<int> archivers, arctypes;
    for (std::size_t i = 0; i < ARCKINDCOUNT; ++i) {
        const ArcKind& k = ARCKINDS[i];
        SCOPED_TRACE(k.name);
        ASSERT_NE(k.name, nullptr);
        EXPECT_NE(k.name[0], 0);
        if (k.archiver < 0) {
            // Known by its bytes only: nothing lists or runs it.
            EXPECT_NE(k.signature, nullptr);
            EXPECT_FALSE(listable(k));
            EXPECT_EQ(k.list.tool, nullptr);
            EXPECT_EQ(k.get.tool, nullptr);
            continue;
        }
        EXPECT_TRUE(archivers.insert(k.archiver).second) << "archiver kind twice: " << k.archiver;
        EXPECT_EQ(kindof(k.archiver), &k);
        if (k.arctype) {
            EXPECT_TRUE(arctypes.insert(k.arctype).second) << "archive kind twice: " << k.arctype;
            EXPECT_EQ(kindbytype(k.arctype), &k);
            EXPECT_EQ(archiver_for_arctype(k.arctype), k.archiver);
            // What detection finds can be browsed.
            EXPECT_TRUE(listable(k));
        }
        // A kind that lists its members can list, extract and take one out.
        if (listable(k)) {
            EXPECT_NE(k.list.tool, nullptr);
            EXPECT_NE(k.extract_e.tool, nullptr);
            EXPECT_NE(k.extract_x.tool, nullptr);
            EXPECT_NE(k.get.tool, nullptr);
        }
        // A read-only kind is never written to.
        // The platform's kinds are the read-only ones.
        EXPECT_EQ(k.platform, k.readonly && listable(k));
        if (k.readonly) {
            EXPECT_EQ(k.del.tool, nullptr);
            EXPECT_EQ(k.store.tool, nullptr);
            EXPECT_EQ(k.pack, PACK_NONE);
            EXPECT_FALSE(k.cycled);
        }
        EXPECT_EQ(readonlykind(k.archiver), k.readonly);
    }
    EXPECT_EQ(kindbytype(ARC_NONE), nullptr);
    EXPECT_EQ(kindof(5), nullptr);
}

TEST(Kinds, TheArchiverKeyCyclesLhaToPakAndTheOptionLettersChoose) {
    int k = 0;
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) seen.push_back(k = nextarchiver(k));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(archiverbyletter('L'), 0);
    EXPECT_EQ(archiverbyletter('A'), 1);
    EXPECT_EQ(archiverbyletter('P'), 2);
    EXPECT_EQ(archiverbyletter('Z'), 3);
    EXPECT_EQ(archiverbyletter('V'), -1);
    EXPECT_EQ(archiverbyletter(0), -1);
}
