// The archive listers: each walks an archive's headers without
// decompressing anything and hands every member to a sink. Damaged,
// truncated or hostile data end the walk quietly with the members read so
// far. Each returns true when the sink's room() ended the listing, false
// when the headers did.
//
// `sizes64`: the 64-bit sizes that archives keep for large members are read
// (ZIP64, LZH's extended header 0x42); else the 32-bit fields, as DOS read
// them.
#pragma once

#include "member.h"
#include "bytesrc.h"

// LZH (header levels 0, 1 and 2) and LHA self-extracting executables;
// with `sizes64` (the platform's reach) self-extractors of other makers
// too, their first header searched for.
bool lzh_list(ByteSource& src, MemberSink& sink, bool sizes64);
// ARC/PAK.
bool pak_list(ByteSource& src, MemberSink& sink);
// ZIP, through its central directory.
bool zip_list(ByteSource& src, MemberSink& sink, bool sizes64);
