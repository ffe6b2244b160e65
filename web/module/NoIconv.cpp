// The page reads its language files in UTF-8 and UTF-16, which the core converts itself. The C
// library's iconv would bring its multi-byte tables (most of the module's data) for code pages the
// page never reads, so the module has none: a code page other than those and the single-byte ones
// the core converts by its own tables reads as ISO-8859-1 with a remark in the load notes, as on a
// system whose C library lacks it.

#include <iconv.h>

#include <cerrno>

extern "C" {

iconv_t iconv_open(const char*, const char*) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}

size_t iconv(iconv_t, char**, size_t*, char**, size_t*) {
    errno = EBADF;
    return static_cast<size_t>(-1);
}

int iconv_close(iconv_t) { return 0; }

} // extern "C"
