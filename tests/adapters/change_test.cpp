// Changing an archive: what the adapters promise when two commands meet on
// one archive, when a run is cut short, and what a rewritten archive keeps.
// The adapters run as real processes on archives made by the real archivers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "../support/runproc.h"
#include "place.h"

using runproc::Proc;
using runproc::run;
using runproc::slurp;

using adaptertest::exists;
using adaptertest::Place;
using adaptertest::spit;
using adaptertest::tool;

namespace {

// Commands started and not waited for (runproc::start), their output
// caught in files, and their ends (runproc::finish).
using runproc::finish;
using runproc::start;
using runproc::Started;

// True once the started command is seen in its wait for the archive's lock:
// it holds the archive open and sleeps between its tries. The command's
// own state says so (/proc), whatever the machine's load; false after 10 s.
bool waitingforlock(pid_t pid, const std::string& archive) {
    std::string proc = "/proc/" + std::to_string(pid);
    char real[4096];
    std::string target = realpath(archive.c_str(), real) ? real : archive;
    for (int i = 0; i < 10000; ++i) {
        std::string wchan = slurp(proc + "/wchan");
        if (wchan.find("nanosleep") != std::string::npos) {
            for (int fd = 0; fd < 64; ++fd) {
                char link[4096];
                ssize_t n = readlink((proc + "/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
                if (n > 0 && std::string(link, static_cast<std::size_t>(n)) == target) return true;
            }
        }
        usleep(1000);
    }
    return false;
}

uint32_t crc32of(const std::string& d) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : d) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

void le(std::string& o, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) o += static_cast<char>(v >> (8 * k) & 0xFF);
}

// A member of a ZIP built byte by byte: stored data, any name bytes, the
// host, flags and extra field given.
struct ZMember {
    ZMember(std::string n, std::string d, uint16_t m = 20, uint16_t f = 0, std::string x = "")
        : name(std::move(n)), data(std::move(d)), madeby(m), flags(f), extra(std::move(x)) {}
    std::string name, data;
    uint16_t madeby, flags;
    std::string extra;
};

std::string zipof(const std::vector<ZMember>& members) {
    std::string local, central;
    for (const ZMember& m : members) {
        uint32_t off = static_cast<uint32_t>(local.size()), crc = crc32of(m.data);
        uint32_t n = static_cast<uint32_t>(m.data.size());
        local += "PK\3\4";
        le(local, 10, 2), le(local, m.flags, 2), le(local, 0, 2), le(local, 0, 2), le(local, 0x5921, 2);
        le(local, crc, 4), le(local, n, 4), le(local, n, 4);
        le(local, static_cast<uint32_t>(m.name.size()), 2), le(local, static_cast<uint32_t>(m.extra.size()), 2);
        local += m.name + m.extra + m.data;
        central += "PK\1\2";
        le(central, m.madeby, 2), le(central, 10, 2), le(central, m.flags, 2), le(central, 0, 2), le(central, 0, 2);
        le(central, 0x5921, 2), le(central, crc, 4), le(central, n, 4), le(central, n, 4);
        le(central, static_cast<uint32_t>(m.name.size()), 2), le(central, static_cast<uint32_t>(m.extra.size()), 2);
        le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0x20, 4), le(central, off, 4);
        central += m.name + m.extra;
    }
    std::string end = "PK\5\6";
    le(end, 0, 2), le(end, 0, 2), le(end, static_cast<uint32_t>(members.size()), 2);
    le(end, static_cast<uint32_t>(members.size()), 2), le(end, static_cast<uint32_t>(central.size()), 4);
    le(end, static_cast<uint32_t>(local.size()), 4), le(end, 0, 2);
    return local + central + end;
}

// An Info-ZIP Unicode Path extra field naming the stored bytes `raw`.
std::string unicodepath(const std::string& raw, const std::string& u8) {
    std::string body;
    body += '\1';
    le(body, crc32of(raw), 4);
    body += u8;
    std::string x;
    le(x, 0x7075, 2), le(x, static_cast<uint32_t>(body.size()), 2);
    return x + body;
}

// The central directory of a ZIP as written: each record's name bytes,
// host byte and flags.
struct ZRecord {
    std::string name;
    unsigned host;
    uint16_t flags;
};

std::vector<ZRecord> records(const std::string& zip) {
    std::vector<ZRecord> out;
    std::size_t e = zip.rfind("PK\5\6");
    if (e == std::string::npos) return out;
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::size_t p = u32(e + 16);
    while (p + 46 <= zip.size() && zip.compare(p, 4, "PK\1\2") == 0) {
        std::size_t nl = u16(p + 28), xl = u16(p + 30), cl = u16(p + 32);
        out.push_back(ZRecord{zip.substr(p + 46, nl), u16(p + 4) >> 8, static_cast<uint16_t>(u16(p + 8))});
        p += 46 + nl + xl + cl;
    }
    return out;
}

// A response file of Shift_JIS lines, as the program writes one.
std::string resp(const std::string& dir, const std::vector<std::string>& sjlines) {
    std::string body;
    for (const std::string& l : sjlines) body += l + "\r\n";
    std::string p = dir + "/Velsko.0";
    spit(p, body);
    return "@" + p;
}

class Change : public Place {
protected:
    Change() : Place("change") {}
};

// One archiver's words for the concurrency rounds.
struct Kind {
    const char* name;
    const char* archive;
    std::vector<std::string> make;               // the system archiver making it from seed.txt
    std::vector<std::string> move;               // the adapter moving one file in (the file follows)
    std::vector<std::string> extract;            // the adapter extracting everything to out/ (archive after [1])
};

const Kind KINDS[] = {
    {"LHA m", "t.lzh", {"lha", "a1y", "t.lzh", "seed.txt"}, {"LHA", "m", "-a1m1"}, {"LHA", "x", "-r2p1"}},
    {"PKZIP -mu", "t.zip", {"zip", "-qX", "t.zip", "seed.txt"}, {"PKZIP", "-mu"}, {"PKUNZIP", "-n"}},
    {"PAK -u /m /s", "T.ARC", {"arc", "a", "T.ARC", "SEED.TXT"}, {"PAK", "-u", "/m /s"}, {"PKUNPAK", "-n"}},
};

// Two moves into one archive at once, round after round: both commands
// succeed, both files are in the archive with their bytes, and both are
// gone from the disk; no moved file is lost.
TEST_F(Change, TwoMovesIntoOneArchiveAtOnceLoseNothing) {
    for (const Kind& k : KINDS) {
        SCOPED_TRACE(k.name);
        bool arc = std::string(k.archive) == "T.ARC";
        std::string seed = arc ? "SEED.TXT" : "seed.txt";
        spit(at(seed), "seed\n");
        make(k.make, {"LC_ALL=C.UTF-8"});
        unlink(at(seed).c_str());
        std::vector<std::string> moved;
        for (int round = 0; round < 6; ++round) {
            Started s[2];
            for (int j = 0; j < 2; ++j) {
                std::string n = std::string(arc ? "F" : "f") + std::to_string(round) + (j ? "B" : "A") + ".TXT";
                std::string body;
                for (int line = 0; line < 2000; ++line) body += n + " line " + std::to_string(line) + "\n";
                spit(at(n), body);
                moved.push_back(n);
            }
            for (int j = 0; j < 2; ++j) {
                std::vector<std::string> argv{tool(k.move[0])};
                argv.insert(argv.end(), k.move.begin() + 1, k.move.end());
                argv.push_back(at(k.archive));
                argv.push_back(at(moved[moved.size() - 2 + static_cast<std::size_t>(j)]));
                s[j] = start(argv, dir);
            }
            for (int j = 0; j < 2; ++j) {
                Proc p = finish(s[j]);
                EXPECT_EQ(p.code, 0) << p.err;
            }
        }
        std::vector<std::string> argv{tool(k.extract[0])};
        argv.insert(argv.end(), k.extract.begin() + 1, k.extract.end());
        argv.push_back(at(k.archive));
        argv.push_back(at("out/"));
        argv.push_back(" ");
        Proc x = run(argv, dir);
        EXPECT_EQ(x.code, 0) << x.err;
        for (const std::string& n : moved) {
            EXPECT_FALSE(exists(at(n))) << n << " still on the disk";
            std::string body;
            for (int line = 0; line < 2000; ++line) body += n + " line " + std::to_string(line) + "\n";
            EXPECT_TRUE(slurp(at("out/" + n)) == body) << n << " not in the archive whole";
        }
        EXPECT_EQ(slurp(at("out/" + seed)), "seed\n");
        std::string cmd = "rm -rf '" + at("out") + "' '" + at(k.archive) + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
}

// A delete beside a move: the delete is not undone, the moved file is in.
TEST_F(Change, ADeleteBesideAMoveKeepsBoth) {
    for (int round = 0; round < 6; ++round) {
        spit(at("a.txt"), "aaa\n");
        spit(at("b.txt"), "bbb\n");
        make({"zip", "-qX", "t.zip", "a.txt", "b.txt"});
        unlink(at("a.txt").c_str());
        spit(at("c.txt"), std::string(200000, 'c'));
        Started d = start({tool("PKZIP"), at("t.zip"), "-d", "a.txt"}, dir);
        Started m = start({tool("PKZIP"), "-mu", at("t.zip"), at("c.txt")}, dir);
        Proc pd = finish(d), pm = finish(m);
        EXPECT_EQ(pd.code, 0) << pd.err;
        EXPECT_EQ(pm.code, 0) << pm.err;
        Proc l = run({tool("PKUNZIP"), "-v", at("t.zip")}, dir);
        EXPECT_EQ(l.out.find("a.txt"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("b.txt"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("c.txt"), std::string::npos) << l.out;
        unlink(at("t.zip").c_str());
    }
}

// Two commands making one new archive at once: both files are in it.
TEST_F(Change, TwoCommandsMakingOneNewArchiveKeepBothFiles) {
    for (int round = 0; round < 6; ++round) {
        spit(at("a.txt"), "aaa\n");
        spit(at("b.txt"), "bbb\n");
        Started a = start({tool("LHA"), "a", at("new.lzh"), at("a.txt")}, dir);
        Started b = start({tool("LHA"), "a", at("new.lzh"), at("b.txt")}, dir);
        Proc pa = finish(a), pb = finish(b);
        EXPECT_EQ(pa.code, 0) << pa.err;
        EXPECT_EQ(pb.code, 0) << pb.err;
        Proc l = run({tool("LHA"), "l", at("new.lzh")}, dir);
        EXPECT_NE(l.out.find("a.txt"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("b.txt"), std::string::npos) << l.out;
        unlink(at("new.lzh").c_str());
    }
}

// A lock held by another command: after a short wait the command refuses
// in one line, and the archive keeps its bytes.
TEST_F(Change, ALockHeldElsewhereIsWaitedForThenRefused) {
    spit(at("a.txt"), "aaa\n");
    spit(at("b.txt"), "bbb\n");
    make({"lha", "a1y", "t.lzh", "a.txt", "b.txt"});
    std::string before = slurp(at("t.lzh"));
    int fd = open(at("t.lzh").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    time_t t0 = time(nullptr);
    Proc p = run({tool("LHA"), "d", at("t.lzh"), "a.txt"}, dir);
    EXPECT_GE(time(nullptr) - t0, 2);
    close(fd);
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.err, "LHA: " + at("t.lzh") + " is in use by another command: not changed\n");
    EXPECT_EQ(slurp(at("t.lzh")), before);
    // Let go of in time, it is waited for.
    fd = open(at("t.lzh").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Started s = start({tool("LHA"), "d", at("t.lzh"), "a.txt"}, dir);
    EXPECT_TRUE(waitingforlock(s.pid, at("t.lzh")));
    close(fd);
    p = finish(s);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out, "deleted a.txt\n");
}

// An archive replaced behind the command's back (by a program that takes
// no lock) while the archiver works: the command's copy does not replace
// it, and says so.
TEST_F(Change, AnArchiveReplacedMeanwhileIsNotOverwritten) {
    spit(at("A.TXT"), "aaa\n");
    spit(at("B.TXT"), "bbb\n");
    make({"arc", "a", "T.ARC", "A.TXT", "B.TXT"});
    make({"arc", "a", "O.ARC", "B.TXT"});
    std::string other = slurp(at("O.ARC"));
    std::string bin = top + "/bin";
    mkdir(bin.c_str(), 0755);
    spit(bin + "/arc", "#!/bin/sh\ncp \"$OTHER\" \"$ARCHIVE.x\" && mv \"$ARCHIVE.x\" \"$ARCHIVE\"\nexec /usr/bin/arc \"$@\"\n");
    chmod((bin + "/arc").c_str(), 0755);
    Proc p = run({tool("PAK"), "d", at("T.ARC"), "A.TXT"}, dir,
                 {"PATH=" + bin + ":/usr/bin:/bin", "OTHER=" + at("O.ARC"), "ARCHIVE=" + at("T.ARC")});
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.err, "PAK: " + at("T.ARC") + " was changed by another program meanwhile: not replaced\n");
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(slurp(at("T.ARC")), other);
}

// Storing back a member whose stored name is a path leading out (its
// Unicode Path field naming it notes.txt): the member is replaced under
// its stored bytes, and nothing is made anywhere but the archive.
TEST_F(Change, StoringBackThroughAHostileZipNameMakesNothingOutside) {
    std::string raw = "../../../../../../../../../.." + top + "/planted/notes.txt";
    spit(at("t.zip"), zipof({{"a.txt", "aaa\n"}, {raw, "old notes\n", 20, 0, unicodepath(raw, "notes.txt")}}));
    mkdir(at("edit").c_str(), 0755);
    spit(at("edit/notes.txt"), "new notes\n");
    Proc p = run({tool("PKZIP"), "-mu", at("t.zip"), at("edit/notes.txt")}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out, "notes.txt\n");
    EXPECT_FALSE(exists(top + "/planted"));
    EXPECT_FALSE(exists(at("edit/notes.txt")));
    std::vector<ZRecord> r = records(slurp(at("t.zip")));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].name, raw);
    std::string cmd = "unzip -p '" + at("t.zip") + "' a.txt > '" + at("a.out") + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(slurp(at("a.out")), "aaa\n");
    Proc x = run({tool("PKUNZIP"), "-n", at("t.zip"), at("out/"), " "}, dir);
    EXPECT_EQ(slurp(at("out/notes.txt")), "new notes\n");
}

// Members flagged UTF-8 (as Python and 7-Zip write them) are deleted and
// stored back; a stored-back member keeps its name bytes, flags and host;
// a new non-ASCII name goes in as UTF-8 with the flag, read back as the
// same name by this lister and by bsdtar.
TEST_F(Change, Utf8FlaggedMembersAreDeletedAndStoredBackAsTheyWere) {
    const std::string jp = "日本語.txt", gone = "消す.txt", kana = "ﾃｽ.txt";
    spit(at("t.zip"), zipof({{"a.txt", "aaa\n"}, {jp, "old\n", 0x0014, 0x0800}, {gone, "x\n", 0x0314, 0x0800}}));
    std::string sjgone = "\x8f\xc1\x82\xb7.txt";  // 消す.txt in Shift_JIS
    Proc p = run({tool("PKZIP"), at("t.zip"), "-d", resp(top, {sjgone})}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out, "deleted " + gone + "\n");
    mkdir(at("edit").c_str(), 0755);
    spit(at("edit/" + jp), "edited\n");
    spit(at("edit/" + kana), "kana\n");
    p = run({tool("PKZIP"), "-mu", at("t.zip"), at("edit/" + jp), at("edit/" + kana)}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    std::vector<ZRecord> r = records(slurp(at("t.zip")));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].name, "a.txt");
    EXPECT_EQ(r[1].name, jp);
    EXPECT_EQ(r[1].host, 0u);
    EXPECT_EQ(r[1].flags & 0x0800, 0x0800);
    EXPECT_EQ(r[2].name, kana);  // its UTF-8 bytes
    EXPECT_EQ(r[2].flags & 0x0800, 0x0800);
    Proc x = run({tool("PKUNZIP"), "-n", at("t.zip"), at("out/"), " "}, dir);
    EXPECT_EQ(x.code, 0) << x.err;
    EXPECT_EQ(slurp(at("out/" + jp)), "edited\n");
    EXPECT_EQ(slurp(at("out/" + kana)), "kana\n");
    std::string cmd = "LC_ALL=C.UTF-8 bsdtar -tf '" + at("t.zip") + "' > '" + at("names") + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(slurp(at("names")), "a.txt\n" + jp + "\n" + kana + "\n");
}

// A name given once takes one copy of a duplicated member, given twice it
// takes two; the other members stay.
TEST_F(Change, DeletingADuplicatedNameTakesOnlyTheMembersNamed) {
    std::vector<ZMember> ms;
    for (int i = 0; i < 8; ++i) ms.push_back({"m" + std::to_string(i) + ".txt", "m\n"});
    ms.push_back({"dup.txt", "first\n"});
    ms.push_back({"dup.txt", "second\n"});
    spit(at("t.zip"), zipof(ms));
    Proc p = run({tool("PKZIP"), at("t.zip"), "-d", resp(top, {"dup.txt", "m1.txt", "m2.txt"})}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    std::vector<ZRecord> r = records(slurp(at("t.zip")));
    EXPECT_EQ(r.size(), 7u);
    EXPECT_EQ(r.back().name, "dup.txt");
    p = run({tool("PKZIP"), at("t.zip"), "-d", resp(top, {"dup.txt", "m3.txt"})}, dir);
    EXPECT_EQ(records(slurp(at("t.zip"))).size(), 5u);
    spit(at("t.zip"), zipof(ms));
    p = run({tool("PKZIP"), at("t.zip"), "-d", resp(top, {"dup.txt", "dup.txt"})}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(records(slurp(at("t.zip"))).size(), 8u);
}

// Moving a large file in streams it: under an address-space limit far
// below its size the move succeeds, and no link to it is left anywhere.
TEST_F(Change, MovingALargeFileInStreamsIt) {
    spit(at("a.txt"), "aaa\n");
    make({"zip", "-qX", "t.zip", "a.txt"});
    std::string big = at("big.bin");
    int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string chunk;
    for (int i = 0; i < 65536; ++i) chunk += static_cast<char>((i * 7919) >> 3);
    for (int i = 0; i < 6 * 1024; ++i) ASSERT_EQ(write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    close(fd);  // 384 MiB
    Proc p = run({"prlimit", "--as=268435456", "--", tool("PKZIP"), "-mu", at("t.zip"), big}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_FALSE(exists(big));
    std::string cmd = "unzip -tq '" + at("t.zip") + "' > /dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::string left = "ls -A '" + dir + "' > '" + top + "/ls'";
    ASSERT_EQ(system(left.c_str()), 0);
    EXPECT_EQ(slurp(top + "/ls"), "a.txt\nt.zip\n");
}

}  // namespace

namespace {

uint16_t crc16of(const std::string& d) {
    uint16_t c = 0;
    for (unsigned char b : d) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>(c & 1 ? (c >> 1) ^ 0xA001 : c >> 1);
    }
    return c;
}

// A file that differs from its member, though its length and CRC-16 are
// the member's, is not removed as already stored.
TEST_F(Change, MovingRemovesAFileOnlyWhenItsBytesAreTheMembers) {
    std::vector<std::string> seen(65536);
    std::string one, two;
    for (int i = 0; one.empty(); ++i) {
        std::string t = "text " + std::to_string(100000 + i) + "\n";
        std::string& was = seen[crc16of(t)];
        if (!was.empty()) one = was, two = t;
        was = t;
    }
    ASSERT_EQ(one.size(), two.size());
    mkdir(at("edit").c_str(), 0755);
    spit(at("s.txt"), one);
    make({"lha", "a1y", "t.lzh", "s.txt"});
    spit(at("edit/s.txt"), two);
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, at("edit/s.txt").c_str(), old, 0);
    Proc p = run({tool("LHA"), "m", "-a1m1", at("t.lzh"), at("edit/s.txt")}, dir);
    EXPECT_EQ(p.out, "s.txt: not newer than its member: not packed\n") << p.err;
    EXPECT_EQ(slurp(at("edit/s.txt")), two);
    // The same bytes: it goes.
    spit(at("edit/s.txt"), one);
    utimensat(AT_FDCWD, at("edit/s.txt").c_str(), old, 0);
    p = run({tool("LHA"), "m", "-a1m1", at("t.lzh"), at("edit/s.txt")}, dir);
    EXPECT_EQ(p.out, "s.txt: the same as its member\n") << p.err;
    EXPECT_FALSE(exists(at("edit/s.txt")));
}

}  // namespace

namespace {

// Ended by a signal while its archiver runs, an adapter ends the archiver
// too and leaves no work copy; the archive is as it was.
TEST_F(Change, AnAdapterEndedBySignalEndsItsToolAndCleansUp) {
    // PAK runs arc; LHA packs by itself.
    spit(at("A.TXT"), "aaa\n");
    make({"arc", "a", "T.ARC", "A.TXT"});
    std::string before = slurp(at("T.ARC"));
    std::string bin = top + "/bin";
    mkdir(bin.c_str(), 0755);
    spit(bin + "/arc", "#!/bin/sh\necho $$ > '" + top + "/pid.tmp'\nmv '" + top + "/pid.tmp' '" + top +
                           "/pid'\nexec sleep 30\n");
    chmod((bin + "/arc").c_str(), 0755);
    spit(at("B.TXT"), "bbb\n");
    for (int sig : {SIGTERM, SIGHUP}) {
        unlink((top + "/pid").c_str());
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        Started s = start({tool("PAK"), "a", at("T.ARC"), at("B.TXT")}, dir);
        setenv("PATH", "/usr/bin:/bin", 1);
        for (int i = 0; i < 500 && !exists(top + "/pid"); ++i) usleep(10000);
        ASSERT_TRUE(exists(top + "/pid"));
        pid_t child = std::stoi(slurp(top + "/pid"));
        kill(s.pid, sig);
        finish(s);
        bool gone = false;
        for (int i = 0; i < 300 && !gone; ++i) {
            gone = kill(child, 0) != 0;
            if (!gone) usleep(10000);
        }
        EXPECT_TRUE(gone) << "the archiver still runs after signal " << sig;
        if (!gone) kill(child, SIGKILL);
        std::string cmd = "ls -A '" + dir + "' > '" + top + "/ls'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        EXPECT_EQ(slurp(top + "/ls"), "A.TXT\nB.TXT\nT.ARC\n");
        EXPECT_EQ(slurp(at("T.ARC")), before);
    }
}

}  // namespace

namespace {

// An archive its user may not write is refused by every command that
// changes it (run as an unprivileged user: as root, as nobody).
TEST_F(Change, AnArchiveTheUserMayNotWriteIsRefused) {
    bool root = getuid() == 0;
    std::vector<std::string> as;
    if (root) as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    chmod(top.c_str(), 0755);
    chmod(dir.c_str(), 0777);
    spit(at("a.txt"), "aaa\n");
    spit(at("B.TXT"), "bbb\n");
    make({"lha", "a1y", "t.lzh", "a.txt"});
    make({"zip", "-qX", "t.zip", "a.txt"});
    make({"arc", "a", "T.ARC", "B.TXT"});
    chmod(at("a.txt").c_str(), 0666);
    const std::vector<std::vector<std::string>> cmds = {
        {"LHA", "d", at("t.lzh"), "a.txt"},  {"LHA", "a", at("t.lzh"), at("a.txt")},
        {"PKZIP", at("t.zip"), "-d", "a.txt"}, {"PKZIP", "-mu", at("t.zip"), at("a.txt")},
        {"PAK", "d", at("T.ARC"), "B.TXT"},
    };
    for (const auto& c : cmds) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        std::string archive = c[0] == "PKZIP" ? at("t.zip") : c[0] == "PAK" ? at("T.ARC") : at("t.lzh");
        if (root && chown(archive.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give the archive to nobody";
        chmod(archive.c_str(), 0444);
        std::string before = slurp(archive);
        std::vector<std::string> argv = as;
        argv.push_back(tool(c[0]));
        argv.insert(argv.end(), c.begin() + 1, c.end());
        Proc p = run(argv, dir);
        EXPECT_EQ(p.code, 1) << p.out;
        EXPECT_EQ(p.err, c[0] + ": " + archive + ": Permission denied: not changed\n");
        EXPECT_EQ(slurp(archive), before);
        EXPECT_TRUE(exists(at("a.txt")));
    }
}

// A rewritten archive keeps its mode and its group.
TEST_F(Change, ARewrittenArchiveKeepsItsModeAndGroup) {
    spit(at("a.txt"), "aaa\n");
    spit(at("b.txt"), "bbb\n");
    make({"lha", "a1y", "t.lzh", "a.txt", "b.txt"});
    make({"zip", "-qX", "t.zip", "a.txt", "b.txt"});
    make({"arc", "a", "T.ARC", "a.txt", "b.txt"});
    gid_t group = getuid() == 0 ? 65534 : getgid();
    const std::vector<std::vector<std::string>> cmds = {
        {"LHA", "d", at("t.lzh"), "a.txt"},       {"LHA", "a", at("t.lzh"), at("a.txt")},
        {"PKZIP", at("t.zip"), "-d", "a.txt"},    {"PKZIP", "-a", at("t.zip"), at("a.txt")},
        {"PAK", "d", at("T.ARC"), "A.TXT"},       {"PAK", "-u", "/s", at("T.ARC"), at("a.txt")},
    };
    for (const auto& c : cmds) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        std::string archive = c[0] == "PKZIP" ? at("t.zip") : c[0] == "PAK" ? at("T.ARC") : at("t.lzh");
        chmod(archive.c_str(), 0664);
        if (chown(archive.c_str(), static_cast<uid_t>(-1), group) != 0) group = getgid();
        std::vector<std::string> argv{tool(c[0])};
        argv.insert(argv.end(), c.begin() + 1, c.end());
        Proc p = run(argv, dir);
        EXPECT_EQ(p.code, 0) << p.err;
        struct stat st;
        ASSERT_EQ(stat(archive.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(st.st_gid, group);
    }
}

}  // namespace

namespace {

// What a killed command left (a work directory beside the archive, a half
// file in the output directory) is removed by the next command there once
// it is a minute old and its process is gone; a live command's is kept.
TEST_F(Change, WhatADeadCommandLeftIsRemovedAndALiveOnesIsKept) {
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    std::string d = std::to_string(dead), live = std::to_string(getpid());
    struct timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    auto leave = [&](const std::string& rel, bool isdir, bool aged) {
        if (isdir) {
            mkdir(at(rel).c_str(), 0700);
            spit(at(rel + "/a.zip"), "copy");
        } else {
            spit(at(rel), "half");
        }
        if (aged) utimensat(AT_FDCWD, at(rel).c_str(), old, AT_SYMLINK_NOFOLLOW);
    };
    leave(".vsk-work-" + d + "-abc123", true, true);
    leave(".vsk-work-" + d + "-fresh1", true, false);
    leave(".vsk-work-" + live + "-mine12", true, true);
    leave(".vsk-work-oldstyle", true, true);
    mkdir(at("out").c_str(), 0755);
    leave("out/.vsk-" + d + "-0-12345", false, true);
    leave("out/.vsk-" + live + "-0-12345", false, true);
    spit(at("a.txt"), "aaa\n");
    spit(at("b.txt"), "bbb\n");
    make({"zip", "-qX", "t.zip", "a.txt", "b.txt"});
    Proc p = run({tool("PKZIP"), at("t.zip"), "-d", "a.txt"}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_FALSE(exists(at(".vsk-work-" + d + "-abc123")));
    EXPECT_TRUE(exists(at(".vsk-work-" + d + "-fresh1")));
    EXPECT_TRUE(exists(at(".vsk-work-" + live + "-mine12")));
    EXPECT_TRUE(exists(at(".vsk-work-oldstyle")));
    p = run({tool("PKUNZIP"), "-n", at("t.zip"), at("out/"), " "}, dir);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_FALSE(exists(at("out/.vsk-" + d + "-0-12345")));
    EXPECT_TRUE(exists(at("out/.vsk-" + live + "-0-12345")));
    EXPECT_EQ(slurp(at("out/b.txt")), "bbb\n");
}

}  // namespace

namespace {

// An edit a second after the member's time is newer, though DOS time
// (two-second steps) cannot tell them apart: the member's extended
// timestamp decides.
TEST_F(Change, AnEditOneSecondNewerIsStoredBack) {
    spit(at("a.txt"), "old\n");
    struct timespec t[2] = {{1000000001, 0}, {1000000001, 0}};
    utimensat(AT_FDCWD, at("a.txt").c_str(), t, 0);
    make({"zip", "-q", "t.zip", "a.txt"});
    mkdir(at("edit").c_str(), 0755);
    spit(at("edit/a.txt"), "new\n");
    t[0].tv_sec = t[1].tv_sec = 1000000002;
    utimensat(AT_FDCWD, at("edit/a.txt").c_str(), t, 0);
    Proc p = run({tool("PKZIP"), "-mu", at("t.zip"), at("edit/a.txt")}, dir);
    EXPECT_EQ(p.out, "a.txt\n") << p.err;
    EXPECT_FALSE(exists(at("edit/a.txt")));
    p = run({tool("PKUNZIP"), "-n", at("t.zip"), at("out/"), " "}, dir);
    EXPECT_EQ(slurp(at("out/a.txt")), "new\n");
}

}  // namespace
