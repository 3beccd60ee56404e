// The texts the program shows. Each is kept in two forms: the Shift_JIS
// bytes the screen is drawn with (the compiler converts the literal) and
// its UTF-8 form, by which the message catalog knows it. tr() gives the
// text in the user's language, in the bytes the screen is drawn with.
//
// Mark a text with TR("...") where it is shown, or with MSG("...") in a
// table shown later through tr(); xgettext collects both.
#pragma once

struct Msg {
    const char* sjis;
    const char* key;
};

#define MSG(s) (Msg{s, u8##s})
#define TR(s) tr(MSG(s))

const char* tr(const Msg& m);
