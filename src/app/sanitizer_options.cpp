// Compiled into every program of a sanitizer build (-DPLOTWARD_SANITIZE=ON):
// the runtime's own defaults for the options this build always needs, so a
// test program or the program run by hand behaves as in CI. ASAN_OPTIONS
// given at run time still override them.
//
// intercept_tls_get_addr=0: GCC 12's sanitizer runtime (libasan.so.8) records
// each thread-local block a library loaded by dlopen gets (libjpeg's 8 bytes,
// through Qt's JPEG plugin) by a guess meant for glibc 2.19 to 2.24: a block
// 16 bytes past a page boundary is taken to have a {size, start} header in
// front of it. Since glibc 2.25 those blocks come from plain malloc, and when
// one lands 16 bytes past a page (one block in 128 of its size class, so it
// depends on how many small blocks were allocated before: the fonts installed,
// the tests run) the "header" is AddressSanitizer's own chunk header, and the
// leak checker at exit walks a bogus range such as 0x2c8-0x8000013ca and dies
// of SIGSEGV. Without the interception nothing is lost: under glibc 2.25 and
// later the runtime never learns a block's size anyway, and the leak checker
// counts every block the dynamic linker allocated, these included, as
// reachable and scans it. LLVM's runtime reads the block sizes from glibc
// itself since LLVM 17, so a clang build keeps the interception.
extern "C" const char* __asan_default_options() {
#if defined(__clang__) && __clang_major__ >= 17
  return "";
#else
  return "intercept_tls_get_addr=0";
#endif
}
