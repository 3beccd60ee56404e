// Archives read through the DOS services, by the program and by the batch
// lister alike: a byte source over a file, the kind of a file, and the
// members of the kinds the platform reads, handed to a lister's sink.
#pragma once

#include <cstdint>

#include "../formats/member.h"
#include "../formats/bytesrc.h"
#include "../formats/detect.h"
#include "dos.h"

// A file opened through the DOS services, read with positional reads.
class DosFileSource : public WindowSource {
public:
    // Opens `path` for reading; ok() tells whether that worked.
    explicit DosFileSource(const char* path);
    ~DosFileSource() override;
    DosFileSource(const DosFileSource&) = delete;
    DosFileSource& operator=(const DosFileSource&) = delete;

    bool ok() const { return handle_ >= 0; }
    uint64_t size() override;

protected:
    std::size_t rawread(uint64_t off, void* buf, std::size_t n) override;

private:
    int handle_;
};

// The kind of the file at a DOS path, by the extension, by the
// self-extracting signature, by the first bytes (the rules are in
// formats/detect.h); each reads the file through the DOS services.
int arctype_by_ext(const char* path);
int arctype_by_sfx(const char* path);
// The kind by the content of the file, where the platform reads archives:
// every kind read here (formats/detect.h), a compressed stream that the
// platform finds a tar (or cpio) archive in among them.
int arctype_by_content(const char* path);
// By the content where the platform reads archives, then the extension,
// then the self-extracting signature.
int arctype_of(const char* path);
// A single compressed file that holds no archive (notes.txt.gz), where the
// platform reads archives (its UNPACK writes it decompressed); the program
// lists no members of it, and RET shows it through the pager.
bool compressedfile(const char* path);
// The name of an archive kind that nothing here reads (ARJ, ACE, ...),
// when the first bytes of the file say it is one and the platform reads
// archives beyond the program's own kinds; else null.
const char* unreadablekind(const char* path);

// The members of an archive of a kind the platform reads
// (dos::Services::list_archive), at most `limit` of them, in the archive's
// order: a directory's path without its closing "/", and with no size.
dos::ListResult list_platform_archive(const char* path, uint32_t limit, MemberSink& sink);
