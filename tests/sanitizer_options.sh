# Sanitizer settings for runs of the build in build-sanitize/: any report
# fails the run; leaks inside Qt and the libraries it loads are suppressed.
# Reports and suppressions need a symbolizer: clang's own, from llvm-14.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
symbolizer=external_symbolizer_path=/usr/bin/llvm-symbolizer-14
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:$symbolizer
export LSAN_OPTIONS=suppressions=$here/sanitizer.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$symbolizer
