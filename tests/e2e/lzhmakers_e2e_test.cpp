// vskls over other makers' LZH archives: behind another maker's
// self-extracting stub, a PMarc member, a level-3 one and a LArc one are
// listed with their methods.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "../formats/lzh_makers.h"
#include "../support/runproc.h"

using namespace lzhmakers;

TEST(LzhMakersE2e, VsklsListsMembersOfEveryMaker) {
    std::string dir = "/tmp/vsk-lzhmakers-XXXXXX";
    ASSERT_TRUE(mkdtemp(&dir[0]));
    const std::string d = "abc";
    std::ofstream(dir + "/mix.lzh", std::ios::binary)
        << stub(5000) + lzh1("PM0.TXT", d, "-pm0-") + lzh3("L3.TXT", "", d) +
               lzh1("LZS.TXT", d, "-lzs-", lzs_literals(d)) + '\0';
    runproc::Proc p = runproc::run({VSK_BUILD_DIR "/src/vskls/vskls", "-1", "mix.lzh"}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out, "PM0.TXT\nL3.TXT\nLZS.TXT\n");
    runproc::run({"rm", "-rf", dir}, "/");
}
