// The file table's small strings: what they hold reads back as given on
// both sides of the in-place limit, through copies, moves and assignment
// from their own bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../../src/core/filelist/files.h"
#include "../../src/core/filelist/packedstr.h"

namespace {

template <class S>
void roundtrips() {
    // 13 bytes is the last length an InlineStr<15> holds in place.
    for (std::size_t n : {0, 1, 12, 13, 14, 15, 40, 300}) {
        SCOPED_TRACE(n);
        std::string v;
        for (std::size_t i = 0; i < n; ++i) v += static_cast<char>('A' + i % 26);
        v += std::string(n > 5 ? 1 : 0, '\0');  // a NUL inside is kept: the length is stored
        S s;
        s = v;
        EXPECT_EQ(s.size(), v.size());
        EXPECT_EQ(s.str(), v);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
        EXPECT_EQ(s.empty(), v.empty());
        S c(s);
        EXPECT_EQ(c, s);
        S m(std::move(c));
        EXPECT_EQ(m.str(), v);
        EXPECT_TRUE(c.empty());
        c = std::move(m);
        EXPECT_EQ(c.str(), v);
        // From its own bytes, whole and a part of them.
        c = c;
        EXPECT_EQ(c.str(), v);
        c.assign(c.data() + n / 2, n - n / 2);
        EXPECT_EQ(c.str(), v.substr(n / 2, n - n / 2));
        // Long to short and back over the same object.
        s = "SHORT.TXT";
        EXPECT_EQ(s, "SHORT.TXT");
        s = v;
        EXPECT_EQ(s.str(), v);
        s.clear();
        EXPECT_EQ(s, "");
    }
}

TEST(PackedStr, HoldsWhatItIsGivenAtEveryLength) {
    roundtrips<InlineStr<15>>();
    roundtrips<RareStr>();
}

TEST(PackedStr, FileEntryCopiesKeepTheirOwnNames) {
    FileEntry a{};
    a.whole = std::string(50, 'w');
    a.text = "TEXT";
    FileEntry b = a;
    a.whole = "A.TXT";
    a.text.clear();
    EXPECT_EQ(b.whole, std::string(50, 'w'));
    EXPECT_EQ(b.text, "TEXT");
    EXPECT_EQ("dir/" + b.text, "dir/TEXT");
    EXPECT_EQ(a.whole + "!", "A.TXT!");
}

}  // namespace
